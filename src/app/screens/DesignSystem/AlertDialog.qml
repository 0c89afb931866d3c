import QtQuick
import QtQuick.Controls
import Brevanta

// A small modal dialog centred over the window, in the look of the app's alert: its title above
// the caller's content and `buttons`. It opens with the keyboard in its first field, or on its
// first button when it has no field, so that nothing typed while it opens is lost; Escape
// closes it.
Dialog {
    id: dialog

    property alias buttons: box.contentData

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 2 * Theme.dialogMargin, Theme.alertMaximumWidth)
    modal: true
    focus: true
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
    footer: DialogButtonBox {
        id: box
        background: null
    }
    Overlay.modal: Rectangle { color: Theme.scrim }

    // Before the dialog shows, so that the keyboard is there from its first frame.
    onAboutToShow: (firstControl(contentItem) ?? firstControl(box))?.forceActiveFocus()

    // The first item below `item`, itself included, that the Tab key would reach.
    function firstControl(item: Item): Item {
        if (item.activeFocusOnTab && item.enabled)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = firstControl(item.children[i])
            if (found)
                return found
        }
        return null
    }
}
