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

    // The layouts make rows only while they show.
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

            ToolButton {
                objectName: "selectButton"
                text: library.selecting ? Texts.t("done", Texts.revision)
                                        : Texts.t("select", Texts.revision)
                font.capitalization: Font.MixedCase
                font.pixelSize: Theme.body
                Material.foreground: Theme.accent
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

    ListView {
        id: list
        objectName: "libraryList"
        anchors.fill: parent
        visible: page.showsList
        model: page.showsList ? library.items : null
        clip: true
        reuseItems: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: SwipeDelegate {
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
            onPressAndHold: itemMenu.show(row.itemId, row, Qt.point(row.pressX, row.pressY))
            Keys.onMenuPressed: itemMenu.show(row.itemId, row, Qt.point(0, row.height))
            Keys.onDeletePressed: library.beginDelete(row.itemId)
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: mouse => itemMenu.show(row.itemId, row, Qt.point(mouse.x, mouse.y))
            }

            // The trailing edge's full swipe asks to delete, as the button it uncovers does.
            swipe.left: row.mirrored ? swipeDelete : null
            swipe.right: row.mirrored ? null : swipeDelete
            swipe.onCompleted: {
                library.beginDelete(row.itemId)
                row.swipe.close()
            }
            Component {
                id: swipeDelete
                Rectangle {
                    objectName: "swipeDelete"
                    ItemOwner.owner: row
                    width: row.width
                    height: row.height
                    color: Theme.destructive
                    Label {
                        anchors.fill: parent
                        anchors.leftMargin: Theme.paddingCard
                        anchors.rightMargin: Theme.paddingCard
                        text: Texts.t("delete", Texts.revision)
                        color: Theme.buttonTitle
                        font.pixelSize: Theme.headline
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                    }
                    TapHandler {
                        onTapped: {
                            library.beginDelete(row.itemId)
                            row.swipe.close()
                        }
                    }
                }
            }
        }
    }

    // Rows of cards, as many columns as fit at the narrowest column width; each row is as tall as
    // its tallest card, so no title is cut.
    ListView {
        id: grid
        objectName: "libraryGrid"

        readonly property real cellSpacing: Theme.spacingInline
        readonly property real rowWidth: width - leftMargin - rightMargin
        readonly property int columns: Math.max(1, Math.floor((rowWidth + cellSpacing)
                                                              / (Theme.gridColumnMinimum + cellSpacing)))
        readonly property real cellWidth: (rowWidth - (columns - 1) * cellSpacing) / columns

        anchors.fill: parent
        visible: page.showsGrid
        model: page.showsGrid ? Math.ceil(library.items.count / columns) : 0
        spacing: Theme.gridRowSpacing
        topMargin: Theme.paddingControlSide
        bottomMargin: Theme.paddingControlSide
        leftMargin: Theme.paddingControlSide
        rightMargin: Theme.paddingControlSide
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: RowLayout {
            id: gridRow
            required property int index
            width: grid.rowWidth
            spacing: grid.cellSpacing

            Repeater {
                model: grid.columns
                Card {
                    id: card
                    required property int index
                    readonly property int position: gridRow.index * grid.columns + index
                    readonly property var entry: library.items.entry(position, library.items.changes)

                    objectName: "libraryCard" + position
                    visible: entry.itemId !== undefined
                    Layout.fillWidth: false
                    Layout.fillHeight: true
                    Layout.preferredWidth: grid.cellWidth
                    padding: 0

                    ItemDelegate {
                        id: cell
                        width: parent.width
                        height: parent.height
                        padding: Theme.spacingGroup
                        topPadding: Theme.spacingGroup + Theme.itemPadding
                        bottomPadding: Theme.spacingGroup + Theme.itemPadding
                        text: card.entry.title ?? ""
                        contentItem: LibraryRow {
                            symbol: card.entry.symbol ?? ""
                            title: card.entry.title ?? ""
                            detail: card.entry.detail ?? ""
                        }
                        background: Rectangle {
                            radius: Theme.radiusCard
                            color: cell.down ? Theme.tintPressed : "transparent"
                            FocusRing {
                                visible: cell.visualFocus
                                innerRadius: Theme.radiusCard
                            }
                        }

                        onClicked: library.activate(card.entry.itemId)
                        onPressAndHold: itemMenu.show(card.entry.itemId, cell,
                                                      Qt.point(pressX, pressY))
                        Keys.onMenuPressed: itemMenu.show(card.entry.itemId, cell,
                                                          Qt.point(0, height))
                        Keys.onDeletePressed: library.beginDelete(card.entry.itemId)
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.RightButton
                            onClicked: mouse => itemMenu.show(card.entry.itemId, cell,
                                                              Qt.point(mouse.x, mouse.y))
                        }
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
        objectName: "renameDialog"
        visible: library.renaming
        title: Texts.t("rename", Texts.revision)
        onOpened: contentItem.forceActiveFocus()
        onClosed: library.cancelRename()

        contentItem: TextField {
            objectName: "renameField"
            placeholderText: Texts.t("name", Texts.revision)
            text: library.title
            selectByMouse: true
            onTextEdited: library.title = text
            onAccepted: library.saveRename()
        }

        footer: DialogButtonBox {
            background: null
            Button {
                objectName: "renameCancel"
                text: Texts.t("cancel", Texts.revision)
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: renameDialog.reject()
            }
            Button {
                objectName: "renameSave"
                text: Texts.t("save", Texts.revision)
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: library.saveRename()
            }
        }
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

        footer: DialogButtonBox {
            background: null
            Button {
                objectName: "deleteCancel"
                text: Texts.t("cancel", Texts.revision)
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: deleteDialog.reject()
            }
            Button {
                objectName: "deleteConfirm"
                text: Texts.t("delete", Texts.revision)
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.destructive
                onClicked: library.confirmDelete()
            }
        }
    }

    Sheet {
        objectName: "resultSheet"
        shown: library.openItemId !== ""
        onDismissed: library.openItemId = ""
        page: Page {
            title: (result.item as Page)?.title ?? ""
            background: null
            Loader {
                id: result
                readonly property string shown: library.openItemId
                anchors.fill: parent
                // A result screen of its own for each item opened, gone as the sheet closes.
                onShownChanged: {
                    if (shown === "")
                        setSource("")
                    else
                        setSource("ResultView.qml", { itemId: shown })
                }
            }
        }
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

    component SortItem: MenuItem {
        required property string key
        objectName: "sort." + key
        text: Texts.t("sort." + key, Texts.revision)
        checkable: true
        checked: Settings.librarySort === key
        onTriggered: Settings.librarySort = key
    }
}
