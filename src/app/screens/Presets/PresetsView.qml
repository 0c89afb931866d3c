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

    ScrollView {
        id: scroll
        objectName: "presetsScroll"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: Math.min(scroll.availableWidth - 2 * Theme.paddingCard, Theme.pageMaximumWidth)
            x: Math.round((scroll.availableWidth - width) / 2)
            spacing: Theme.spacingSection

            Item { Layout.preferredHeight: Theme.paddingCard - column.spacing; Layout.fillWidth: true }

            ListGroup {
                objectName: "builtInProfiles"
                header: Texts.t("profile.builtIn", Texts.revision)
                Repeater {
                    id: builtInRows
                    model: PresetsModel.builtIns(Texts.revision)
                    ProfileRow {
                        required property int index
                        required property var modelData
                        objectName: "profile." + modelData.id
                        list: rows
                        place: index
                        text: modelData.label
                        detail: modelData.summary
                        onClicked: PresetsModel.applyBuiltIn(modelData.id)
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

            Item { Layout.preferredHeight: Theme.paddingCard - column.spacing; Layout.fillWidth: true }
        }
    }

    FocusScroller {
        flickable: scroll.contentItem as Flickable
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

    Dialog {
        id: prompt
        objectName: "renameDialog"

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.dialogMargin, Theme.alertMaximumWidth)
        modal: true
        visible: presets.renaming !== ""
        title: Texts.t("rename", Texts.revision)
        closePolicy: Popup.CloseOnEscape
        focus: true

        background: Rectangle {
            radius: Theme.radiusDialog
            color: Theme.surface
            border.width: Theme.outlineWidth
            border.color: Theme.outline
        }
        header: Heading {
            padding: Theme.paddingDialog
            bottomPadding: 0
            text: prompt.title
        }
        Overlay.modal: Rectangle { color: Theme.scrim }

        TextField {
            id: field
            objectName: "renameField"
            width: parent.width
            placeholderText: Texts.t("name", Texts.revision)
            text: presets.name
            focus: true
            onTextEdited: presets.name = text
            onAccepted: prompt.accept()
        }

        footer: DialogButtonBox {
            background: null
            Button {
                objectName: "renameCancel"
                text: Texts.t("cancel", Texts.revision)
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: prompt.reject()
            }
            Button {
                objectName: "renameSave"
                text: Texts.t("save", Texts.revision)
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: prompt.accept()
            }
        }

        onOpened: field.forceActiveFocus()
        onAccepted: {
            if (presets.renaming !== "")
                PresetsModel.rename(presets.renaming, presets.name)
        }
        // Saving, cancelling and every other way out end the prompt.
        onClosed: presets.renaming = ""
    }
}
