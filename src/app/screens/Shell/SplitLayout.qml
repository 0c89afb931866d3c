import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta
import "Tabs.js" as Tabs

// The wide layout: a sidebar with a row per tab beside the shown screen.
RowLayout {
    id: split
    objectName: "splitLayout"
    spacing: 0

    required property TabScreens screens
    readonly property int shown: Tabs.shown(AppModel.tab)

    // Gives the screens back at once, for the next layout to take.
    function release() {
        detail.release()
    }

    Pane {
        objectName: "sidebar"
        Layout.fillHeight: true
        Layout.preferredWidth: Theme.sidebarWidth
        padding: 0
        background: Rectangle { color: Theme.surface }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Heading {
                Layout.margins: Theme.paddingCard
                text: Texts.t("Brevanta", Texts.revision)
                font.pixelSize: Theme.title2
                font.weight: Font.Bold
            }
            Repeater {
                model: Tabs.table
                ItemDelegate {
                    id: row
                    required property int index
                    required property var modelData
                    objectName: "sidebarRow" + index
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingInline
                    Layout.rightMargin: Theme.spacingInline
                    // Reached by Tab like every other control.
                    focusPolicy: Qt.StrongFocus
                    // Material's ripple would spread over the title and the other rows.
                    clip: true
                    text: Texts.t(modelData.key, Texts.revision)
                    highlighted: Tabs.shown(AppModel.tab) === index
                    onClicked: AppModel.tab = index
                    contentItem: RowLayout {
                        spacing: Theme.spacingCard
                        Icon {
                            name: row.modelData.symbol
                            color: Theme.accent
                        }
                        Body {
                            text: row.text
                        }
                    }
                    FocusRing {
                        visible: row.visualFocus
                        anchors.margins: 0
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
    }

    // The shown tab's screen alone on the stack, once, however early in the layout's making the
    // tab is known.
    function showTab() {
        const screen = split.screens?.all[split.shown]
        if (!screen)
            return
        if (detail.stack.currentItem !== screen || detail.stack.depth !== 1)
            detail.stack.replace(null, screen, {}, StackView.Immediate)
    }
    onShownChanged: showTab()
    Component.onCompleted: showTab()
}
