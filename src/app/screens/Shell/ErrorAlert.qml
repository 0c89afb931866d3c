import QtQuick
import QtQuick.Controls
import Brevanta

// The one alert for AppModel.error: shown while a text is present, and every way of closing it
// clears the text. It never grows past the window: a long message scrolls above the button. A
// sheet with errors of its own gives its own `message` and clears it on `dismissed`.
Dialog {
    id: alert
    objectName: "errorAlert"

    property var message: AppModel.error
    property bool clearsAppError: true

    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 2 * Theme.dialogMargin, Theme.alertMaximumWidth)
    height: Math.min(implicitHeight, parent.height - 2 * Theme.dialogMargin)
    modal: true
    z: 100
    visible: message !== undefined
    title: Texts.t("attention", Texts.revision)
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: Theme.radiusDialog
        color: Theme.surface
        border.width: Theme.outlineWidth
        border.color: Theme.outline
    }
    header: Heading {
        objectName: "errorTitle"
        padding: Theme.paddingDialog
        bottomPadding: 0
        text: alert.title
    }
    Overlay.modal: Rectangle { color: Theme.scrim }

    ScrollView {
        id: scroll
        objectName: "errorScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        // Tells that there is more to read before anyone scrolls.
        ScrollBar.vertical.policy: contentHeight > height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

        Body {
            objectName: "errorMessage"
            width: scroll.availableWidth
            font.pixelSize: Theme.subheadline
            text: alert.message !== undefined ? alert.message : ""
        }
    }

    // The one button has the cancel role: it rejects.
    footer: DialogButtonBox {
        background: null
        Button {
            objectName: "errorAlertOK"
            text: Texts.t("ok", Texts.revision)
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: alert.reject()
        }
    }

    onClosed: {
        if (clearsAppError)
            AppModel.error = undefined
        dismissed()
    }
}
