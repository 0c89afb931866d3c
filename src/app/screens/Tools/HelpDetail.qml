import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The help page of one topic: its text, and on the licences topic the notices that ship with the
// program.
Page {
    id: help
    objectName: "helpDetail"

    property string key

    title: Texts.t(key + ".guide", Texts.revision)
    background: Rectangle { color: Theme.background }

    PageColumn {
        objectName: "helpScroll"
        anchors.fill: parent
        maximumWidth: Theme.readingWidth
        sideMargin: Theme.spacingSection

        ColumnLayout {
            spacing: Theme.spacingSection

            Body {
                objectName: "helpText"
                text: Texts.t("help." + help.key, Texts.revision)
            }

            Repeater {
                objectName: "notices"
                model: help.key === "licenses" ? HelpModel.notices : []
                NoticeGroup {
                    required property string value
                    required title
                    noticeId: value
                }
            }
        }
    }
}
