import QtQuick
import QtQuick.Layouts
import Brevanta

// A row of the presets screen: the name over its one-line summary and, when marked as a
// favourite, a star at the end. The screen's rows make one list for the keyboard: `list` holds
// its current row and `place` is this row's place in it; Enter chooses the row as a click does.
ListRow {
    id: row

    property string detail
    property bool marked: false
    property var list
    property int place: -1
    readonly property alias keys: rowKeys

    // Tab reaches the current row only; a click still focuses its row, which Qt's menus need to
    // open over it, and makes it the current one.
    focusPolicy: (list?.currentIndex ?? -1) === place || activeFocus ? Qt.StrongFocus
                                                                    : Qt.ClickFocus
    onActiveFocusChanged: {
        if (activeFocus && list)
            list.currentIndex = place
    }
    Keys.forwardTo: [rowKeys]

    RowKeys {
        id: rowKeys
        view: row.list
        onOpenAsked: row.clicked()
    }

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
