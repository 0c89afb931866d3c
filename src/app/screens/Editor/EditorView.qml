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

    Action {
        id: undoAction
        enabled: editor.canUndo
        onTriggered: editor.undo()
    }
    Action {
        id: redoAction
        enabled: editor.canRedo
        onTriggered: editor.redo()
    }
    // Every key the desktop gives each (an Action's own shortcut takes only the first). A text
    // field with the keyboard keeps its own undo.
    Shortcut {
        sequences: [StandardKey.Undo] // qmllint disable unqualified
        enabled: undoAction.enabled
        onActivated: undoAction.trigger()
    }
    Shortcut {
        sequences: [StandardKey.Redo] // qmllint disable unqualified
        enabled: redoAction.enabled
        onActivated: redoAction.trigger()
    }

    leading: BarButton {
        objectName: "closeEditor"
        text: Texts.t("close", Texts.revision)
        onClicked: editor.close()
    }
    trailing: RowLayout {
        spacing: 0
        IconButton {
            objectName: "undoButton"
            action: undoAction
            symbol: "arrow.uturn.backward"
            label: Texts.t("undo", Texts.revision)
        }
        IconButton {
            objectName: "redoButton"
            action: redoAction
            symbol: "arrow.uturn.forward"
            label: Texts.t("redo", Texts.revision)
        }
    }

    // The convert bar stands after the form, so that the keyboard reaches it last.
    RowLayout {
        anchors.fill: parent
        anchors.bottomMargin: convertBar.height
        spacing: 0

        // The sources are made only where they show, so that their controls exist once.
        Repeater {
            model: editor.sidebarVisible ? 1 : 0
            PageColumn {
                id: sidebar
                objectName: "editorSidebar"
                Layout.preferredWidth: Theme.editorSidebarWidth
                Layout.fillHeight: true
                sideMargin: Theme.paddingCard / 2
                endMargin: Theme.paddingCard
                background: Rectangle {
                    color: Theme.background
                    // The edge towards the form.
                    Rectangle {
                        x: sidebar.mirrored ? 0 : parent.width - width
                        width: Theme.outlineWidth
                        height: parent.height
                        color: Theme.outline
                    }
                }

                EditorSourcesSection {
                    editor: editor
                }
            }
        }

        PageColumn {
            objectName: "editorForm"
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The sections in the form's order, each made only while the controller shows it, so
            // that its controls exist once.
            ColumnLayout {
                spacing: Theme.spacingSection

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
                Repeater {
                    model: editor.listenVisible ? 1 : 0
                    EditorListenSection { editor: editor }
                }
                Repeater {
                    model: editor.trimVisible ? 1 : 0
                    EditorTrimSection { editor: editor }
                }
                Repeater {
                    model: editor.formatVisible ? 1 : 0
                    EditorFormatSection { editor: editor }
                }
                Repeater {
                    model: editor.advancedVisible ? 1 : 0
                    EditorAdvancedSection { editor: editor }
                }
                Repeater {
                    model: editor.metadataVisible ? 1 : 0
                    EditorMetadataSection { editor: editor }
                }
                Repeater {
                    model: editor.mergeVisible ? 1 : 0
                    EditorMergeSection { editor: editor }
                }
                Repeater {
                    model: editor.presetsVisible ? 1 : 0
                    EditorPresetsSection { editor: editor }
                }
                Repeater {
                    model: editor.summaryVisible ? 1 : 0
                    EditorSummarySection { editor: editor }
                }
            }
        }
    }

    Pane {
        id: convertBar
        objectName: "convertBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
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
    SourceAdjustmentSheet { editor: editor }

    ErrorAlert {
        objectName: "editorErrorAlert"
        active: AppModel.showEditor
    }
}
