import QtQuick
import QtQuick.Controls
import Brevanta

// A small modal dialog centred over the window, in the look of the app's alert: its title above
// the caller's content and buttons.
Dialog {
    id: dialog

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 2 * Theme.dialogMargin, Theme.alertMaximumWidth)
    modal: true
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
}
