import QtQuick
import QtQuick.Controls
import Brevanta

// Asks for a preset's name; shown while the editor's `savingPreset` is set.
Dialog {
    id: dialog
    objectName: "savePresetDialog"

    required property EditorModel editor

    signal save()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 2 * Theme.dialogMargin, Theme.alertMaximumWidth)
    modal: true
    visible: editor.savingPreset
    title: Texts.t("profile.save", Texts.revision)
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: Theme.radiusDialog
        color: Theme.surface
        border.width: Theme.outlineWidth
        border.color: Theme.outline
    }
    header: Heading {
        padding: Theme.paddingDialog
        bottomPadding: 0
        text: dialog.title
    }
    Overlay.modal: Rectangle { color: Theme.scrim }

    TextField {
        objectName: "presetNameField"
        width: parent.width
        text: dialog.editor.presetName
        placeholderText: Texts.t("name", Texts.revision)
        Accessible.name: Texts.t("name", Texts.revision)
        onTextEdited: dialog.editor.presetName = text
        onAccepted: dialog.accept()
    }

    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "presetCancel"
            text: Texts.t("cancel", Texts.revision)
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: dialog.reject()
        }
        Button {
            objectName: "presetSave"
            text: Texts.t("save", Texts.revision)
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: dialog.accept()
        }
    }

    onAccepted: save()
    onClosed: editor.savingPreset = false
}
