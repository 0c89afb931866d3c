pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The presets, six one-tap tools that prepare the edit for a common job, and two guides.
Page {
    id: tools
    objectName: "toolsView"

    // The presets screen, which the first row pushes.
    readonly property Component presetsPage: Component { PresetsView {} }

    title: Texts.t("tools", Texts.revision)
    background: Rectangle { color: Theme.background }

    ScrollView {
        id: scroll
        objectName: "toolsScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: column
            width: Math.min(scroll.availableWidth - 2 * Theme.paddingCard, Theme.pageMaximumWidth)
            x: Math.round((scroll.availableWidth - width) / 2)
            spacing: Theme.spacingSection

            Item { Layout.preferredHeight: Theme.paddingCard - column.spacing; Layout.fillWidth: true }

            ListGroup {
                ListRow {
                    objectName: "openProfiles"
                    text: Texts.t("profiles", Texts.revision)
                    leadsOn: true
                    onClicked: tools.StackView.view.push(tools.presetsPage)
                }
            }

            ListGroup {
                header: Texts.t("audio.tools", Texts.revision)
                Repeater {
                    model: ToolsModel.tools
                    ListRow {
                        id: tool
                        required property string value
                        required property string title
                        required symbol
                        objectName: "tool." + value
                        text: title
                        onClicked: ToolsModel.useTool(tool.value)
                    }
                }
            }

            ListGroup {
                Repeater {
                    model: ["ringtone", "formats"]
                    ListRow {
                        id: guide
                        required property string modelData
                        objectName: "guide." + modelData
                        text: Texts.t(modelData + ".guide", Texts.revision)
                        leadsOn: true
                        onClicked: tools.StackView.view.push(helpPage, { key: guide.modelData })
                    }
                }
            }

            Item { Layout.preferredHeight: Theme.paddingCard - column.spacing; Layout.fillWidth: true }
        }
    }

    // Keeps the row that takes the keyboard focus in view.
    FocusScroller {
        flickable: scroll.contentItem as Flickable
    }

    Component {
        id: helpPage
        HelpDetail {}
    }
}
