pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brevanta

// The finished files: searched, sorted, as a list or a grid of cards; each opens its result, and
// can be renamed, converted again or deleted; chosen ones are saved out or packed into a ZIP.
Page {
    id: page
    objectName: "libraryView"

    readonly property bool showsList: !library.empty && !Settings.libraryGrid
    readonly property bool showsGrid: !library.empty && Settings.libraryGrid

    title: Texts.t("library", Texts.revision)
    background: Rectangle { color: Theme.background }

    Action {
        objectName: "findAction"
        shortcut: StandardKey.Find // qmllint disable unqualified
        // A hidden screen leaves the keys to the one showing.
        enabled: page.visible
        onTriggered: {
            search.forceActiveFocus(Qt.ShortcutFocusReason)
            search.selectAll()
        }
    }

    // From the search field into the first row of the shown layout; false while it has none.
    function enterRows(): bool {
        const rows = page.showsGrid ? grid : list
        if (!rows.visible || rows.count === 0)
            return false
        rows.currentIndex = 0
        rows.forceActiveFocus()
        return true
    }

    // A row's own keys, in the list and the grid alike: Enter and Space do what a click does (so
    // Space chooses the row in select mode), F2 renames, Delete asks first, and the Menu key or
    // Shift+F10 opens the row's menu at the row. A key held down acts once.
    function rowKey(event: KeyEvent, id: string, row: Item) {
        let action
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            action = () => library.activate(id)
            break
        case Qt.Key_Delete:
            action = () => library.beginDelete(id)
            break
        case Qt.Key_F2:
            action = () => library.beginRename(id)
            break
        case Qt.Key_F10:
        case Qt.Key_Menu:
            if (event.key === Qt.Key_F10 && event.modifiers !== Qt.ShiftModifier)
                return
            // Under the row, from its leading edge: the menu itself opens rightwards in any
            // language.
            action = () => itemMenu.show(id, row, Qt.point(
                                             row.LayoutMirroring.enabled ? row.width - itemMenu.width : 0,
                                             row.height))
            break
        default:
            return
        }
        event.accepted = true
        if (!event.isAutoRepeat)
            action()
    }

    // Where Home, End, Page Up and Page Down take the keyboard in a layout of `count` rows that
    // shows `step` of them at once; any other key leaves it at `current`.
    function rowAfter(event: KeyEvent, current: int, count: int, step: int): int {
        switch (event.key) {
        case Qt.Key_Home:
            event.accepted = true
            return 0
        case Qt.Key_End:
            event.accepted = true
            return count - 1
        case Qt.Key_PageUp:
            event.accepted = true
            return Math.max(0, current - step)
        case Qt.Key_PageDown:
            event.accepted = true
            return Math.min(count - 1, current + step)
        default:
            return current
        }
    }

    LibraryModel {
        id: library
        objectName: "libraryModel"
        app: AppModel
        query: search.text
        sort: Settings.librarySort
        revision: Texts.revision
    }

    header: ToolBar {
        Material.background: Theme.background
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingInline
            anchors.rightMargin: Theme.spacingInline
            spacing: Theme.spacingInline

            BarButton {
                objectName: "selectButton"
                text: library.selecting ? Texts.t("done", Texts.revision)
                                        : Texts.t("select", Texts.revision)
                onClicked: library.toggleSelecting()
            }
            TextField {
                id: search
                objectName: "librarySearch"
                Layout.fillWidth: true
                placeholderText: Texts.t("search", Texts.revision)
                selectByMouse: true
                Accessible.name: placeholderText
                Keys.onDownPressed: event => event.accepted = page.enterRows()
            }
            ToolButton {
                id: actions
                objectName: "libraryActions"
                Accessible.name: Texts.t("library.actions", Texts.revision)
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                onClicked: actionMenu.open()
                contentItem: Item {
                    implicitWidth: Theme.iconMedium
                    implicitHeight: Theme.iconMedium
                    Icon {
                        anchors.centerIn: parent
                        visible: !library.makingArchive
                        name: "ellipsis.circle"
                        color: Theme.accent
                    }
                    BusyIndicator {
                        objectName: "archiveBusy"
                        anchors.centerIn: parent
                        implicitWidth: Theme.busyIndicatorSize
                        implicitHeight: Theme.busyIndicatorSize
                        visible: running
                        running: library.makingArchive
                    }
                }

                Menu {
                    id: actionMenu
                    objectName: "libraryMenu"
                    y: actions.height

                    MenuItem {
                        objectName: "gridToggle"
                        text: Texts.t("library.grid", Texts.revision)
                        checkable: true
                        checked: Settings.libraryGrid
                        onToggled: Settings.libraryGrid = checked
                    }
                    Menu {
                        objectName: "sortMenu"
                        title: Texts.t("sort", Texts.revision)

                        SortItem { key: "date" }
                        SortItem { key: "name" }
                        SortItem { key: "duration" }
                        SortItem { key: "size" }
                    }
                    MenuItem {
                        objectName: "saveSelected"
                        text: Texts.t("save.selected", Texts.revision)
                        enabled: library.canSaveSelected
                        onTriggered: library.saveSelected()
                    }
                    MenuItem {
                        objectName: "zipExport"
                        text: Texts.t("zip.export", Texts.revision)
                        enabled: library.canMakeArchive
                        onTriggered: library.makeArchive()
                    }
                }
            }
        }
    }

    ColumnLayout {
        objectName: "libraryEmpty"
        visible: library.empty
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.paddingCard, Theme.pageMaximumWidth)
        spacing: Theme.spacingGroup

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "waveform.path"
            size: Theme.emptyStateSymbol
            color: Theme.secondary
        }
        Heading {
            text: Texts.t("library.empty", Texts.revision)
            font.pixelSize: Theme.title3
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
        }
        Body {
            text: Texts.t("library.empty.note", Texts.revision)
            color: Theme.secondary
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // Each layout makes rows only while it shows.
    ListView {
        id: list
        objectName: "libraryList"
        anchors.fill: parent
        visible: page.showsList
        model: page.showsList ? library.items : null
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        // One Tab stop for all rows, landing on the current one; the arrows move between them.
        activeFocusOnTab: count > 0
        readonly property int pageRows: Math.max(1, Math.floor(height / (currentItem?.height ?? height)))
        Keys.onPressed: event => currentIndex = page.rowAfter(event, currentIndex, count, pageRows)
        // With no row left to hold it, the focus goes back to the search.
        onActiveFocusChanged: if (activeFocus && count === 0) search.forceActiveFocus()

        delegate: SwipeDeleteRow {
            id: row
            required property int index
            required property string itemId
            required property string title
            required property string detail
            required property string symbol

            objectName: "libraryRow" + index
            width: ListView.view.width
            topPadding: Theme.itemPadding
            bottomPadding: Theme.itemPadding
            leftPadding: Theme.paddingCard
            rightPadding: Theme.paddingCard
            text: title
            contentItem: LibraryRow {
                symbol: row.symbol
                title: row.title
                detail: row.detail
            }
            background: Rectangle {
                color: row.down ? Theme.tintPressed : Theme.surface
                // Rows take the focus from the keyboard only, through their list, so the ring
                // follows the focus itself: it stays when a closing menu hands the focus back.
                FocusRing {
                    visible: row.activeFocus
                    anchors.margins: Theme.focusRingGap
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: Theme.paddingCard + Theme.itemSymbolFrame + Theme.spacingCard
                    height: Theme.outlineWidth
                    color: Theme.outline
                }
            }

            onClicked: library.activate(row.itemId)
            onDeleteRequested: library.beginDelete(row.itemId)
            onPressAndHold: itemMenu.show(row.itemId, row, Qt.point(row.pressX, row.pressY))
            Keys.onPressed: event => page.rowKey(event, row.itemId, row)
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: mouse => itemMenu.show(row.itemId, row, Qt.point(mouse.x, mouse.y))
            }
        }
    }

    // Cards in as many columns as fit at the narrowest column width, all as tall as the longest
    // detail line needs beside a title of at most two lines.
    GridView {
        id: grid
        objectName: "libraryGrid"
        anchors.fill: parent
        visible: page.showsGrid

        readonly property real cellSpacing: Theme.spacingInline
        readonly property int columns: Math.max(1, Math.floor((width - leftMargin - rightMargin)
                                                              / (Theme.gridColumnMinimum + cellSpacing)))

        model: page.showsGrid ? library.items : null
        // Half the spacing lies around each card, so the margins give the rest.
        leftMargin: Theme.paddingControlSide - cellSpacing / 2
        rightMargin: leftMargin
        topMargin: Theme.paddingControlSide - Theme.gridRowSpacing / 2
        bottomMargin: topMargin
        cellWidth: (width - leftMargin - rightMargin) / columns
        cellHeight: measure.implicitHeight + Theme.gridRowSpacing
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        // As the list: one Tab stop; the arrows move in all four directions, mirrored right to
        // left.
        activeFocusOnTab: count > 0
        readonly property int pageRows: columns * Math.max(1, Math.floor(height / cellHeight))
        Keys.onPressed: event => currentIndex = page.rowAfter(event, currentIndex, count, pageRows)
        onActiveFocusChanged: if (activeFocus && count === 0) search.forceActiveFocus()

        // Never shown: as wide as a card, holding the widest detail line of the rows.
        CardContent {
            id: measure
            visible: false
            width: grid.cellWidth - grid.cellSpacing
            title: "\n"
            detail: library.items.widestDetail
        }

        delegate: Item {
            id: cell
            required property int index
            required property string itemId
            required property string title
            required property string detail
            required property string symbol

            objectName: "libraryCell" + index
            width: grid.cellWidth
            height: grid.cellHeight
            Keys.onPressed: event => page.rowKey(event, cell.itemId, content)

            Card {
                objectName: "libraryCard" + cell.index
                x: grid.cellSpacing / 2
                y: Theme.gridRowSpacing / 2
                width: parent.width - grid.cellSpacing
                height: parent.height - Theme.gridRowSpacing
                padding: 0

                CardContent {
                    id: content
                    width: parent.width
                    height: parent.height
                    symbol: cell.symbol
                    title: cell.title
                    detail: cell.detail
                    background: Rectangle {
                        radius: Theme.radiusCard
                        color: content.down ? Theme.tintPressed : "transparent"
                        // As the list's rows: the cell holds the focus its grid gives it.
                        FocusRing {
                            visible: cell.activeFocus
                            innerRadius: Theme.radiusCard
                        }
                    }

                    onClicked: library.activate(cell.itemId)
                    onPressAndHold: itemMenu.show(cell.itemId, content,
                                                  Qt.point(content.pressX, content.pressY))
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.RightButton
                        onClicked: mouse => itemMenu.show(cell.itemId, content,
                                                          Qt.point(mouse.x, mouse.y))
                    }
                }
            }
        }
    }

    // The menu of one item, where the pointer was or under the item.
    Menu {
        id: itemMenu
        objectName: "itemMenu"

        property string itemId

        function show(item: string, over: Item, at: point) {
            itemMenu.itemId = item
            popup(over, at.x, at.y)
        }

        MenuItem {
            objectName: "renameItem"
            text: Texts.t("rename", Texts.revision)
            onTriggered: library.beginRename(itemMenu.itemId)
        }
        MenuItem {
            objectName: "convertAgainItem"
            text: Texts.t("convert.again", Texts.revision)
            onTriggered: library.convertAgain(itemMenu.itemId)
        }
        MenuItem {
            objectName: "deleteItem"
            text: Texts.t("delete", Texts.revision)
            Material.foreground: Theme.destructive
            onTriggered: library.beginDelete(itemMenu.itemId)
        }
    }

    AlertDialog {
        id: renameDialog
        objectName: "itemRenameDialog"
        visible: library.renaming
        title: Texts.t("rename", Texts.revision)
        onClosed: library.cancelRename()

        contentItem: TextField {
            objectName: "itemRenameField"
            placeholderText: Texts.t("name", Texts.revision)
            text: library.title
            selectByMouse: true
            onTextEdited: library.title = text
            onAccepted: library.saveRename()
        }

        buttons: [
            TextButton {
                objectName: "itemRenameCancel"
                text: Texts.t("cancel", Texts.revision)
                onClicked: renameDialog.reject()
            },
            TextButton {
                objectName: "itemRenameSave"
                text: Texts.t("save", Texts.revision)
                onClicked: library.saveRename()
            }
        ]
    }

    AlertDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        visible: library.deleting
        title: Texts.t("delete.confirm", Texts.revision)
        onClosed: library.cancelDelete()

        contentItem: Body {
            objectName: "deleteNote"
            font.pixelSize: Theme.subheadline
            text: Texts.t("delete.note", Texts.revision)
        }

        buttons: [
            TextButton {
                objectName: "deleteCancel"
                text: Texts.t("cancel", Texts.revision)
                onClicked: deleteDialog.reject()
            },
            TextButton {
                objectName: "deleteConfirm"
                text: Texts.t("delete", Texts.revision)
                Material.foreground: Theme.destructive
                onClicked: library.confirmDelete()
            }
        ]
    }

    ResultSheet {
        objectName: "libraryResultSheet"
        itemId: library.openItemId
        onDismissed: library.openItemId = ""
    }

    ExportPicker {
        id: savePicker
        objectName: "savePicker"
        urls: library.saveURLs
        onCompleted: exported => library.saved(exported)
    }

    ExportPicker {
        id: archivePicker
        objectName: "archivePicker"
        urls: [library.archiveURL]
    }

    Connections {
        target: library
        function onSaveRequested() { savePicker.open() }
        function onArchiveMade() { archivePicker.open() }
    }

    // One card's button: an item's row whose title takes at most two lines.
    component CardContent: ItemDelegate {
        id: card
        property string symbol
        property string title
        property string detail
        padding: Theme.spacingGroup
        topPadding: Theme.spacingGroup + Theme.itemPadding
        bottomPadding: Theme.spacingGroup + Theme.itemPadding
        text: title
        contentItem: LibraryRow {
            symbol: card.symbol
            title: card.title
            detail: card.detail
            titleLines: 2
        }
    }

    component SortItem: MenuItem {
        required property string key
        objectName: "sort." + key
        text: Texts.t("sort." + key, Texts.revision)
        checkable: true
        checked: Settings.librarySort === key
        onTriggered: Settings.librarySort = key
    }
}
