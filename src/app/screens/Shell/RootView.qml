import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brevanta

// The four main screens: a sidebar beside the current one when the window is wide, tabs with one
// navigation stack each when it is narrow. The current tab is the model's, so it survives a switch.
Item {
    id: root
    objectName: "rootView"

    readonly property bool wide: width >= 720
    readonly property var tabs: [
        { key: "convert", symbol: "waveform" },
        { key: "tools", symbol: "slider.horizontal.3" },
        { key: "library", symbol: "square.stack" },
        { key: "settings", symbol: "gearshape" }
    ]
    // Any tab value past the table shows the settings screen.
    readonly property int shownTab: AppModel.tab >= 0 && AppModel.tab <= 2 ? AppModel.tab : 3

    // Called with shownTab, which is always an index of this list.
    function screen(index) {
        return [homeScreen, toolsScreen, libraryScreen, settingsScreen][index]
    }

    Component { id: homeScreen; HomeView {} }
    Component { id: toolsScreen; ScreenPlaceholder { objectName: "toolsView"; titleKey: "tools" } }
    Component { id: libraryScreen; ScreenPlaceholder { objectName: "libraryView"; titleKey: "library" } }
    Component { id: settingsScreen; ScreenPlaceholder { objectName: "settingsView"; titleKey: "settings" } }

    Loader {
        anchors.fill: parent
        sourceComponent: root.wide ? splitLayout : tabLayout
    }

    Component {
        id: splitLayout

        RowLayout {
            objectName: "splitLayout"
            spacing: 0

            Pane {
                objectName: "sidebar"
                Layout.fillHeight: true
                Layout.preferredWidth: 250
                padding: 0
                background: Rectangle { color: Theme.surface }

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    Label {
                        Layout.margins: 20
                        text: Texts.t("Brevanta", Texts.revision)
                        font.pixelSize: Theme.title2
                        font.bold: true
                        color: Theme.text
                    }
                    Repeater {
                        model: root.tabs
                        ItemDelegate {
                            required property int index
                            required property var modelData
                            objectName: "sidebarRow" + index
                            Layout.fillWidth: true
                            Layout.leftMargin: 8
                            Layout.rightMargin: 8
                            highlighted: root.shownTab === index
                            onClicked: AppModel.tab = index
                            contentItem: RowLayout {
                                spacing: 14
                                Icon {
                                    name: modelData.symbol
                                    size: 22
                                    color: Theme.accent
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: Texts.t(modelData.key, Texts.revision)
                                    font.pixelSize: Theme.body
                                    color: Theme.text
                                }
                            }
                        }
                    }
                    Item { Layout.fillHeight: true }
                }
            }

            NavigationStack {
                id: detail
                objectName: "detail"
                Layout.fillWidth: true
                Layout.fillHeight: true
                initialItem: root.screen(root.shownTab)

                Connections {
                    target: root
                    function onShownTabChanged() {
                        detail.stack.replace(null, root.screen(root.shownTab), {}, StackView.Immediate)
                    }
                }
            }
        }
    }

    Component {
        id: tabLayout

        ColumnLayout {
            objectName: "tabLayout"
            spacing: 0

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: root.shownTab

                Repeater {
                    model: root.tabs.length
                    NavigationStack {
                        required property int index
                        objectName: "tabStack" + index
                        initialItem: root.screen(index)
                    }
                }
            }

            TabBar {
                objectName: "tabBar"
                Layout.fillWidth: true
                position: TabBar.Footer
                currentIndex: root.shownTab
                Material.background: Theme.surface

                Repeater {
                    model: root.tabs
                    TabButton {
                        required property int index
                        required property var modelData
                        objectName: "tab" + index
                        onClicked: AppModel.tab = index
                        contentItem: Column {
                            spacing: 2
                            Icon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: modelData.symbol
                                size: 22
                                color: root.shownTab === index ? Theme.accent : Theme.secondary
                            }
                            Label {
                                objectName: "tabTitle" + index
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: Texts.t(modelData.key, Texts.revision)
                                font.pixelSize: 12
                                color: root.shownTab === index ? Theme.accent : Theme.secondary
                            }
                        }
                    }
                }
            }
        }
    }

    Sheet {
        id: editorSheet
        objectName: "editorSheet"
        visible: AppModel.showEditor
        onClosed: AppModel.showEditor = false
        page: ScreenPlaceholder {
            objectName: "editorView"
            titleKey: AppModel.merge ? "audio.merge" : "edit"
        }
    }

    // While the editor is open it shows the queue itself.
    Sheet {
        id: queueSheet
        objectName: "queueSheet"
        visible: AppModel.showQueue && !AppModel.showEditor
        onClosed: {
            if (!AppModel.showEditor)
                AppModel.showQueue = false
        }
        page: ScreenPlaceholder {
            objectName: "queueView"
            titleKey: "queue"
        }
    }

    ErrorAlert {}
}
