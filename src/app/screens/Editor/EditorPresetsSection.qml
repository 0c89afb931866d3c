pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The saved presets: a tap applies one (undoable), a swipe or the context menu deletes it; and
// the way to save the current settings as a preset, or into the preset being edited. By keyboard
// a row applies with Space, deletes with Delete and opens its menu with the menu key or
// Shift+F10.
EditorSection {
    id: section
    objectName: "presetsSection"

    required property EditorModel editor

    header: Texts.t("profiles", Texts.revision)

    EditorPresetsModel {
        id: presets
        editor: section.editor
    }

    Repeater {
        model: presets.presets
        SwipeDeleteRow {
            id: row
            required property string presetId
            required property string name
            objectName: "preset." + name
            deleteName: "presetDelete." + name
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            text: name
            font.pixelSize: Theme.body
            leftPadding: 0
            rightPadding: 0
            background: Rectangle {
                color: Theme.surface
                FocusRing {
                    visible: row.visualFocus
                    innerRadius: Theme.focusRingGap
                }
            }
            contentItem: Body {
                text: row.text
                color: Theme.accent
            }
            onClicked: presets.apply(row.presetId)
            Keys.forwardTo: [rowKeys]
            RowKeys {
                id: rowKeys
                opens: false
                removable: true
                hasMenu: true
                onRemoveAsked: presets.remove(row.presetId)
                onMenuAsked: menu.popup(row, 0, row.height)
            }
            // A full swipe deletes at once.
            onDeleteRequested: presets.remove(row.presetId)

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: menu.popup()
            }
            Menu {
                id: menu
                objectName: "presetMenu." + row.name
                MenuItem {
                    objectName: "presetMenuDelete." + row.name
                    text: Texts.t("delete", Texts.revision)
                    onTriggered: presets.remove(row.presetId)
                }
            }
        }
    }
    TextButton {
        objectName: "savePreset"
        text: Texts.t("profile.save", Texts.revision)
        onClicked: section.editor.savingPreset = true
    }

    SavePresetDialog {
        editor: section.editor
        onSave: presets.save()
    }
}
