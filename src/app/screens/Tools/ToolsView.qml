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

    PageColumn {
        objectName: "toolsScroll"
        anchors.fill: parent

        ColumnLayout {
            spacing: Theme.spacingSection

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
        }
    }

    Component {
        id: helpPage
        HelpDetail {}
    }
}
