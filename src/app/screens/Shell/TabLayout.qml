import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brevanta
import "Tabs.js" as Tabs

// The narrow layout: a navigation stack per tab above a bar of tabs.
ColumnLayout {
    id: tabs
    objectName: "tabLayout"
    spacing: 0

    required property TabScreens screens

    // Gives the screens back at once, for the next layout to take.
    function release() {
        for (let tab = 0; tab < stacks.count; ++tab)
            (stacks.itemAt(tab) as NavigationStack).release()
    }

    StackLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        currentIndex: Tabs.shown(AppModel.tab)

        Repeater {
            id: stacks
            model: tabs.screens.all
            NavigationStack {
                required property int index
                required property Item modelData
                objectName: "tabStack" + index
                initialItem: modelData
            }
        }
    }

    TabBar {
        objectName: "tabBar"
        Layout.fillWidth: true
        position: TabBar.Footer
        currentIndex: Tabs.shown(AppModel.tab)
        Material.background: Theme.surface

        Repeater {
            model: Tabs.table
            TabButton {
                id: tab
                required property int index
                required property var modelData
                readonly property color tint: checked ? Theme.accent : Theme.secondary
                objectName: "tab" + index
                text: Texts.t(modelData.key, Texts.revision)
                onClicked: AppModel.tab = index
                contentItem: Column {
                    spacing: Theme.spacingHairline
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tab.modelData.symbol
                        color: tab.tint
                    }
                    Caption {
                        objectName: "tabTitle" + tab.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.text
                        font.pixelSize: Theme.caption
                        wrapMode: Text.NoWrap
                        color: tab.tint
                    }
                }
                // Inside the tab: the bar clips what lies beyond it.
                FocusRing {
                    visible: tab.visualFocus
                    anchors.margins: Theme.focusRingGap
                }
            }
        }
    }
}
