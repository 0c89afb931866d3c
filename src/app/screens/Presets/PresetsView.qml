pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brevanta

// The built-in profiles and the user's saved presets. Choosing one puts its recipe into the
// editor; a saved preset's menu (right click, press and hold, or the menu key) edits, renames,
// marks, duplicates or deletes it.
Page {
    id: presets
    objectName: "presetsView"

    // The id of the saved preset whose name is being changed; empty while no prompt shows.
    property string renaming
    // The text of the rename prompt's field.
    property string name

    title: Texts.t("profiles", Texts.revision)
    background: Rectangle { color: Theme.background }

    PageColumn {
        objectName: "presetsScroll"
        anchors.fill: parent

        ColumnLayout {
            spacing: Theme.spacingSection

            ListGroup {
                objectName: "builtInProfiles"
                header: Texts.t("profile.builtIn", Texts.revision)
                Repeater {
                    id: builtInRows
                    model: PresetsModel.builtIns
                    ProfileRow {
                        required property int index
                        required property string presetId
                        required property string name
                        required property string summary
                        objectName: "profile." + presetId
                        list: rows
                        place: index
                        text: name
                        detail: summary
                        onClicked: PresetsModel.applyBuiltIn(presetId)
                    }
                }
            }

            ListGroup {
                objectName: "savedPresets"
                header: Texts.t("profiles", Texts.revision)
                Caption {
                    objectName: "presetsEmpty"
                    visible: PresetsModel.empty
                    Layout.margins: Theme.paddingControlSide
                    font.pixelSize: Theme.body
                    text: Texts.t("profiles.empty", Texts.revision)
                }
                Repeater {
                    id: savedRows
                    model: PresetsModel.saved
                    SavedPresetRow {
                        id: saved
                        required property int index
                        list: rows
                        place: builtInRows.count + index
                        onClicked: PresetsModel.apply(presetId)
                        onMenuRequested: (x, y) => presets.openMenu(saved, x, y, null)
                        onRemoveRequested: presets.openMenu(saved, saved.width / 2,
                                                            saved.height / 2, deleteEntry)
                        onRenameRequested: presets.beginRename(presetId, name)
                    }
                }
            }
        }
    }

    // Both groups' rows as one list for the keyboard, as the screen is one list in two sections.
    QtObject {
        id: rows
        property int currentIndex: 0
        readonly property int count: builtInRows.count + savedRows.count
        function itemAtIndex(index: int): Item {
            return index < builtInRows.count ? builtInRows.itemAt(index)
                                             : savedRows.itemAt(index - builtInRows.count)
        }
    }

    function beginRename(presetId: string, presetName: string) {
        presets.name = presetName
        presets.renaming = presetId
    }

    // Opens a saved preset's menu; with `entry`, that entry is the chosen one once it shows.
    function openMenu(row: SavedPresetRow, x: real, y: real, entry: MenuItem) {
        menu.presetId = row.presetId
        menu.presetName = row.name
        menu.chosen = entry
        menu.popup(row, x, y)
    }

    Menu {
        id: menu
        objectName: "presetMenu"

        // The preset the menu was opened on, and its name then.
        property string presetId
        property string presetName
        property MenuItem chosen

        onOpened: {
            for (let index = 0; index < count; ++index) {
                if (itemAt(index) === chosen)
                    currentIndex = index
            }
        }

        // Outlined, so that it stands out over the rows in the dark appearance too.
        background: Rectangle {
            implicitWidth: Theme.menuWidth
            implicitHeight: Theme.controlHeight
            radius: Theme.radiusDialog
            color: Theme.surface
            border.width: Theme.outlineWidth
            border.color: Theme.outline
        }

        MenuItem {
            objectName: "presetMenu.edit"
            text: Texts.t("profile.edit", Texts.revision)
            onTriggered: PresetsModel.edit(menu.presetId)
        }
        MenuItem {
            objectName: "presetMenu.rename"
            text: Texts.t("rename", Texts.revision)
            onTriggered: presets.beginRename(menu.presetId, menu.presetName)
        }
        MenuItem {
            objectName: "presetMenu.favorite"
            text: Texts.t("profile.favorite", Texts.revision)
            onTriggered: PresetsModel.favorite(menu.presetId)
        }
        MenuItem {
            objectName: "presetMenu.duplicate"
            text: Texts.t("duplicate", Texts.revision)
            onTriggered: PresetsModel.duplicate(menu.presetId)
        }
        MenuItem {
            id: deleteEntry
            objectName: "presetMenu.delete"
            text: Texts.t("delete", Texts.revision)
            Material.foreground: Theme.destructive
            onTriggered: PresetsModel.remove(menu.presetId)
        }
    }

    AlertDialog {
        id: prompt
        objectName: "renameDialog"

        visible: presets.renaming !== ""
        title: Texts.t("rename", Texts.revision)

        TextField {
            objectName: "renameField"
            width: parent.width
            placeholderText: Texts.t("name", Texts.revision)
            text: presets.name
            onTextEdited: presets.name = text
            onAccepted: prompt.accept()
        }

        buttons: [
            TextButton {
                objectName: "renameCancel"
                text: Texts.t("cancel", Texts.revision)
                onClicked: prompt.reject()
            },
            TextButton {
                objectName: "renameSave"
                text: Texts.t("save", Texts.revision)
                onClicked: prompt.accept()
            }
        ]

        onAccepted: {
            if (presets.renaming !== "")
                PresetsModel.rename(presets.renaming, presets.name)
        }
        // Saving, cancelling and every other way out end the prompt.
        onClosed: presets.renaming = ""
    }
}
