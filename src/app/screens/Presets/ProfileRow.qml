import QtQuick
import QtQuick.Layouts
import Brevanta

// A row of the presets screen: the name over its one-line summary and, when marked as a
// favourite, a star at the end.
ListRow {
    id: row

    property string detail
    property bool marked: false

    contentItem: RowLayout {
        spacing: Theme.spacingCard
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingHairline
            Body { text: row.text }
            Caption { text: row.detail }
        }
        Icon {
            objectName: "favoriteStar"
            visible: row.marked
            name: "star.fill"
            size: Theme.iconSmall
            color: Theme.accent
        }
    }
}
