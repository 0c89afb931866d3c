import QtQuick
import QtQuick.Layouts
import Brevanta

// One section of the editor's form: an optional header over a card whose rows stack down.
ColumnLayout {
    id: section

    property string header
    default property alias rows: content.data

    Layout.fillWidth: true
    spacing: Theme.spacingInline

    Caption {
        visible: section.header !== ""
        text: section.header
        font.weight: Font.DemiBold
        leftPadding: Theme.paddingCard
        rightPadding: Theme.paddingCard
    }
    Card {
        ColumnLayout {
            id: content
            width: parent.width
            spacing: Theme.spacingGroup
        }
    }
}
