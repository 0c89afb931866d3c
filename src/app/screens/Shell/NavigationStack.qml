import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Brevanta

// A stack of pages under a bar with the top page's title and a way back.
ColumnLayout {
    id: navigation

    property alias initialItem: stack.initialItem
    readonly property alias stack: stack

    spacing: 0

    ToolBar {
        Layout.fillWidth: true
        Material.background: Theme.background
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            ToolButton {
                id: back
                visible: stack.depth > 1
                text: back.LayoutMirroring.enabled ? "\u2192" : "\u2190"
                onClicked: stack.pop()
            }
            Label {
                Layout.fillWidth: true
                text: (stack.currentItem as Page)?.title ?? ""
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                color: Theme.text
            }
            // The top page's own action; otherwise room that balances the back button, so that
            // the title stays centred.
            ToolButton {
                id: action
                objectName: "toolbarAction"
                // Any page; a SheetPage names an action.
                readonly property var page: stack.currentItem
                text: page?.actionTitle ?? ""
                visible: text !== ""
                font.capitalization: Font.MixedCase
                onClicked: page.actionTriggered()
            }
            Item {
                visible: !action.visible && stack.depth > 1
                implicitWidth: Theme.toolButtonWidth
            }
        }
    }

    StackView {
        id: stack
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
    }
}
