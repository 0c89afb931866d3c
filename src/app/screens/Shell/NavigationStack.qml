import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Brevanta

// A stack of pages under a bar with the top page's title and a way back. A NavigationPage adds
// buttons of its own at the bar's ends.
ColumnLayout {
    id: navigation

    property alias initialItem: stack.initialItem
    readonly property alias stack: stack
    // The top page's own buttons, when it has any. Untyped: Qt 6.4's compiler of QML cannot cast
    // to a type written in QML.
    readonly property var page: stack.currentItem
    readonly property Item leading: stack.depth > 1 ? null : navigation.page?.leading ?? null
    readonly property Item trailing: navigation.page?.trailing ?? null

    spacing: 0

    ToolBar {
        id: bar
        Layout.fillWidth: true
        Material.background: Theme.background
        Material.elevation: 0

        // Both sides as wide as the wider one, so that the title stays centred.
        readonly property real side: Math.min(Math.max(start.implicitWidth, end.implicitWidth),
                                              width * Theme.barSideFraction)

        RowLayout {
            anchors.fill: parent
            RowLayout {
                id: start
                // Not filled: a page's button that fills its side would make the side fill the bar.
                Layout.fillWidth: false
                Layout.preferredWidth: bar.side
                Layout.fillHeight: true
                ToolButton {
                    id: back
                    visible: stack.depth > 1
                    text: back.LayoutMirroring.enabled ? "\u2192" : "\u2190"
                    onClicked: stack.pop()
                }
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
            // From the end inwards.
            RowLayout {
                id: end
                Layout.fillWidth: false
                Layout.preferredWidth: bar.side
                Layout.fillHeight: true
                layoutDirection: Qt.RightToLeft
            }
        }
    }

    Binding {
        when: navigation.leading !== null
        target: navigation.leading
        property: "parent"
        value: start
    }
    Binding {
        when: navigation.trailing !== null
        target: navigation.trailing
        property: "parent"
        value: end
    }

    StackView {
        id: stack
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
    }
}
