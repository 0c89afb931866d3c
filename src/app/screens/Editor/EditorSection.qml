import QtQuick
import QtQuick.Layouts
import Brevanta

// One section of the editor's form: a header, when it has one, over a card with the section's
// rows stacked in it.
ColumnLayout {
    id: section

    property string header
    default property alias rows: column.data

    Layout.fillWidth: true
    spacing: Theme.spacingInline

    Caption {
        visible: section.header !== ""
        Layout.leftMargin: Theme.paddingCard
        Layout.rightMargin: Theme.paddingCard
        text: section.header
        font.capitalization: Font.AllUppercase
        Accessible.role: Accessible.Heading
    }
    Card {
        ColumnLayout {
            id: column
            width: parent.width
            spacing: Theme.spacingGroup
        }
    }
}
