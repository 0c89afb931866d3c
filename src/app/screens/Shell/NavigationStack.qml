import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Brevanta

// A stack of pages under a bar with the top page's title, a way back and the page's own controls.
ColumnLayout {
    id: navigation

    property alias initialItem: stack.initialItem
    readonly property alias stack: stack
    readonly property NavigationPage actions: stack.currentItem instanceof NavigationPage ? stack.currentItem : null

    spacing: 0

    // Gives the pages it did not make back at once, before the stack goes.
    function release() {
        stack.clear(StackView.Immediate)
    }

    ToolBar {
        Layout.fillWidth: true
        // Above the page, so that the focus ring of a bar button shows whole where it reaches
        // below the bar.
        z: 1
        Material.background: Theme.background
        Material.elevation: 0

        Item {
            anchors.fill: parent
            implicitHeight: Math.max(start.implicitHeight, title.implicitHeight, end.implicitHeight)

        RowLayout {
            id: start
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingInline
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            ToolButton {
                id: back
                objectName: "backButton"
                visible: stack.depth > 1
                text: back.LayoutMirroring.enabled ? "\u2192" : "\u2190"
                onClicked: navigation.goBack()
                FocusRing {
                    visible: back.visualFocus
                    anchors.margins: 0
                    radius: height / 2
                }
            }
            Row {
                id: leadingSlot
            }
        }
        // Centred on the bar whatever stands at either end, as long as it fits between them.
        Label {
            id: title
            anchors.centerIn: parent
            width: parent.width - 2 * (Theme.spacingInline + Math.max(start.width, end.width))
            text: (stack.currentItem as Page)?.title ?? ""
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: Theme.text
        }
        RowLayout {
            id: end
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingInline
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Row {
                id: trailingSlot
            }
        }
        }
    }

    // The bar holds the controls of the page on top only.
    onActionsChanged: {
        for (const slot of [leadingSlot, trailingSlot]) {
            for (const shown of Array.from(slot.children))
                shown.parent = null
        }
        if (actions?.leading)
            actions.leading.parent = leadingSlot
        if (actions?.trailing)
            actions.trailing.parent = trailingSlot
    }

    // The desktop's back keys do what the arrow does, on the one stack that shows; one under an
    // open sheet or dialog waits for it to close. A text field keeps Backspace for itself. Where
    // the platform's own back keys include one of the others, the key is listed twice, which Qt
    // reports as ambiguous: both entries are this one, so it goes back all the same.
    Shortcut {
        sequences: [StandardKey.Back, "Escape", "Alt+Left", "Backspace"] // qmllint disable unqualified
        enabled: navigation.visible && stack.depth > 1
        onActivated: navigation.goBack()
        onActivatedAmbiguously: navigation.goBack()
    }

    function goBack() {
        stack.pop()
    }

    StackView {
        id: stack
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
    }
}
