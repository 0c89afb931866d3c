pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The editor sheet's page: the sources beside the form when the window is wide, the form's
// sections in their order and the convert bar below. It is made anew at each opening together
// with its controller, so the undo history, the zoom and the waveform belong to one opening.
NavigationPage {
    id: page
    objectName: "editorView"

    title: editor.title
    background: Rectangle { color: Theme.background }

    EditorModel {
        id: editor
        app: AppModel
        // The root's threshold, so the sidebar comes and goes with the root's.
        wide: page.Window.width >= Theme.wideLayoutWidth
        largeText: Theme.largeText
    }

    leading: ToolButton {
        objectName: "closeEditor"
        text: Texts.t("close", Texts.revision)
        font.capitalization: Font.MixedCase
        onClicked: editor.close()
    }
    trailing: RowLayout {
        spacing: 0
        IconButton {
            objectName: "undoButton"
            symbol: "arrow.uturn.backward"
            label: Texts.t("undo", Texts.revision)
            enabled: editor.canUndo
            onClicked: editor.undo()
        }
        IconButton {
            objectName: "redoButton"
            symbol: "arrow.uturn.forward"
            label: Texts.t("redo", Texts.revision)
            enabled: editor.canRedo
            onClicked: editor.redo()
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The sources are made only where they show, so that their controls exist once.
        Repeater {
            model: editor.sidebarVisible ? 1 : 0
            ScrollView {
                id: sidebar
                objectName: "editorSidebar"
                Layout.preferredWidth: Theme.editorSidebarWidth
                Layout.fillHeight: true
                contentWidth: availableWidth
                background: Rectangle { color: Theme.surface }

                ColumnLayout {
                    x: Theme.paddingCard / 2
                    width: sidebar.availableWidth - Theme.paddingCard
                    EditorSourcesSection {
                        Layout.topMargin: Theme.paddingCard
                        Layout.bottomMargin: Theme.paddingCard
                        editor: editor
                    }
                }
            }
        }

        ScrollView {
            id: form
            objectName: "editorForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth

            // The sections in the form's order; each shows when the controller says so.
            ColumnLayout {
                id: sections
                width: Math.min(form.availableWidth - 2 * Theme.paddingCard, Theme.pageMaximumWidth)
                x: Math.round((form.availableWidth - width) / 2)
                spacing: Theme.spacingSection

                Item { Layout.preferredHeight: Theme.paddingCard - sections.spacing }

                Repeater {
                    model: editor.sourcesSectionVisible ? 1 : 0
                    EditorSourcesSection { editor: editor }
                }
                EditorSection {
                    objectName: "editorEmptyState"
                    visible: editor.emptyStateVisible
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: Theme.paddingCard
                        Layout.bottomMargin: Theme.paddingCard
                        spacing: Theme.spacingGroup
                        Icon {
                            Layout.alignment: Qt.AlignHCenter
                            name: "waveform"
                            size: Theme.iconPlay
                            color: Theme.secondary
                        }
                        Heading {
                            text: Texts.t("sources.empty", Texts.revision)
                            font.pixelSize: Theme.title3
                            font.weight: Font.Bold
                            horizontalAlignment: Text.AlignHCenter
                        }
                        Caption {
                            text: Texts.t("sources.choose", Texts.revision)
                            font.pixelSize: Theme.subheadline
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
                EditorListenSection { editor: editor; visible: editor.listenVisible }
                EditorTrimSection { editor: editor; visible: editor.trimVisible }

                Item { Layout.preferredHeight: Theme.paddingCard - sections.spacing }
            }
        }
    }

    // Keeps the control that takes the keyboard focus in view.
    FocusScroller {
        flickable: form.contentItem as Flickable
    }

    footer: Pane {
        objectName: "convertBar"
        padding: Theme.paddingCard / 2
        background: Rectangle {
            color: Theme.surface
            Rectangle {
                width: parent.width
                height: Theme.outlineWidth
                color: Theme.outline
            }
        }

        PrimaryButton {
            objectName: "convertButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, Theme.pageMaximumWidth)
            title: editor.convertTitle
            symbol: "waveform.path"
            enabled: editor.convertEnabled
            Accessible.name: editor.convertLabel
            onClicked: AppModel.convert()
        }
    }

    EditorQueueSheet {}

    ErrorAlert {
        objectName: "editorErrorAlert"
        active: AppModel.showEditor
    }
}
