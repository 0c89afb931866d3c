import QtQuick
import QtQuick.Controls
import Brevanta

// An alert for AppModel.error: shown while a text is present and the alert is `active`, and every
// way the user closes it clears the text. One is active at a time: the editor's while the editor
// is open, the root's otherwise; an alert made inactive hands the text on to the other. It never
// grows past the window: a long message scrolls above the button. A sheet with errors of its own
// gives its own `message`, leaves the app's text alone and clears its own on `dismissed`.
AlertDialog {
    id: alert
    objectName: "errorAlert"

    property bool active: true
    property var message: AppModel.error
    property bool clearsAppError: true

    signal dismissed()

    height: Math.min(implicitHeight, parent.height - 2 * Theme.dialogMargin)
    z: 100
    visible: active && message !== undefined
    title: Texts.t("attention", Texts.revision)
    header.objectName: "errorTitle"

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
    buttons: TextButton {
        objectName: "errorAlertOK"
        text: Texts.t("ok", Texts.revision)
        onClicked: alert.reject()
    }

    // The desktop's keys for closing do what the button does.
    Shortcut {
        sequences: [StandardKey.Close] // qmllint disable unqualified
        enabled: alert.opened
        onActivated: alert.reject()
    }

    onClosed: {
        if (active && clearsAppError)
            AppModel.error = undefined
        dismissed()
    }
}
