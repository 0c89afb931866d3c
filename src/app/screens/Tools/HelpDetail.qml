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

    ScrollView {
        id: scroll
        objectName: "helpScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: column
            width: Math.min(scroll.availableWidth - 2 * Theme.spacingSection, Theme.readingWidth)
            x: Math.round((scroll.availableWidth - width) / 2)
            spacing: Theme.spacingSection

            Item { Layout.preferredHeight: 0; Layout.fillWidth: true }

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

            Item { Layout.preferredHeight: 0; Layout.fillWidth: true }
        }
    }

    // Keeps the notice that takes the keyboard focus in view.
    FocusScroller {
        flickable: scroll.contentItem as Flickable
    }
}
