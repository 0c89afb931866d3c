pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The saved presets: a tap applies one (undoable), a swipe or the context menu deletes it; and
// the way to save the current settings as a preset, or into the preset being edited.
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
        SwipeDelegate {
            id: row
            required property string presetId
            required property string name
            objectName: "preset." + name
            Layout.fillWidth: true
            text: name
            font.pixelSize: Theme.body
            leftPadding: 0
            rightPadding: 0
            background: Rectangle { color: Theme.surface }
            contentItem: Body {
                text: row.text
                color: Theme.accent
            }
            onClicked: presets.apply(row.presetId)
            // The trailing edge uncovers the delete button.
            swipe.left: row.mirrored ? presetDelete : null
            swipe.right: row.mirrored ? null : presetDelete
            Component {
                id: presetDelete
                Button {
                    objectName: "presetDelete." + row.name
                    // Qt gives what a swipe makes only a visual parent: the row frees it.
                    ItemOwner.owner: row
                    height: row.height
                    anchors.right: parent.right
                    text: Texts.t("delete", Texts.revision)
                    font.capitalization: Font.MixedCase
                    palette.button: Theme.destructive
                    palette.buttonText: Theme.buttonTitle
                    onClicked: presets.remove(row.presetId)
                }
            }
            // A full swipe deletes at once.
            swipe.onCompleted: presets.remove(row.presetId)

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
    Button {
        objectName: "savePreset"
        text: Texts.t("profile.save", Texts.revision)
        flat: true
        font.capitalization: Font.MixedCase
        onClicked: section.editor.savingPreset = true
    }

    SavePresetDialog {
        editor: section.editor
        onSave: presets.save()
    }
}
