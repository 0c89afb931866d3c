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
        objectName: "libraryList"
        anchors.fill: parent
        visible: page.showsList
        model: page.showsList ? library.items : null
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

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
                FocusRing {
                    visible: row.visualFocus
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
            Keys.onMenuPressed: itemMenu.show(row.itemId, row, Qt.point(0, row.height))
            Keys.onDeletePressed: library.beginDelete(row.itemId)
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

            width: grid.cellWidth
            height: grid.cellHeight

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
                        FocusRing {
                            visible: content.visualFocus
                            innerRadius: Theme.radiusCard
                        }
                    }

                    onClicked: library.activate(cell.itemId)
                    onPressAndHold: itemMenu.show(cell.itemId, content,
                                                  Qt.point(content.pressX, content.pressY))
                    Keys.onMenuPressed: itemMenu.show(cell.itemId, content,
                                                      Qt.point(0, content.height))
                    Keys.onDeletePressed: library.beginDelete(cell.itemId)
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
