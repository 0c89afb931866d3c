import QtQuick
import QtQuick.Controls
import Brevanta

// The one alert for AppModel.error: shown while a text is present, and every way of closing it
// clears the text.
Dialog {
    id: alert
    objectName: "errorAlert"

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 48, 420)
    modal: true
    z: 100
    visible: AppModel.error !== undefined
    title: Texts.t("attention", Texts.revision)
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: 14
        color: Theme.surface
    }
    header: Label {
        padding: 24
        bottomPadding: 0
        text: alert.title
        font.pixelSize: Theme.headline
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        color: Theme.text
    }
    Overlay.modal: Rectangle { color: "#80000000" }

    Label {
        objectName: "errorMessage"
        width: alert.availableWidth
        text: AppModel.error !== undefined ? AppModel.error : ""
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        color: Theme.text
    }

    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "errorAlertOK"
            text: Texts.t("ok", Texts.revision)
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    onClosed: AppModel.error = undefined
}
