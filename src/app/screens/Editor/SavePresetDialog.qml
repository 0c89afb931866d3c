import QtQuick
import QtQuick.Controls
import Brevanta

// Asks for a preset's name; shown while the editor's `savingPreset` is set.
AlertDialog {
    id: dialog
    objectName: "savePresetDialog"

    required property EditorModel editor

    signal save()

    visible: editor.savingPreset
    title: Texts.t("profile.save", Texts.revision)

    TextField {
        objectName: "presetNameField"
        width: parent.width
        text: dialog.editor.presetName
        placeholderText: Texts.t("name", Texts.revision)
        Accessible.name: Texts.t("name", Texts.revision)
        onTextEdited: dialog.editor.presetName = text
        onAccepted: dialog.accept()
    }

    buttons: [
        TextButton {
            objectName: "presetCancel"
            text: Texts.t("cancel", Texts.revision)
            onClicked: dialog.reject()
        },
        TextButton {
            objectName: "presetSave"
            text: Texts.t("save", Texts.revision)
            onClicked: dialog.accept()
        }
    ]

    // The desktop's keys for closing do what Cancel does.
    Shortcut {
        sequences: [StandardKey.Close] // qmllint disable unqualified
        enabled: dialog.opened
        onActivated: dialog.reject()
    }

    onAccepted: save()
    onClosed: editor.savingPreset = false
}
