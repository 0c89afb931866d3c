pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Brevanta

// The imported sources: which take part in the next conversion, their order, their adjustments,
// removal, and with two or more the merge switch and the edit mode in which rows are dragged by
// their handles. For the keyboard the list is one stop: the arrows go from row to row, Enter
// adjusts the row's source, Space selects it, Delete removes it and Alt with an arrow moves it.
EditorSection {
    id: sourcesSection

    required property EditorModel editor
    // The list's edit mode, in which the rows show their move handles.
    property bool editing: false

    header: Texts.t("sources", Texts.revision)

    ListView {
        id: rows
        objectName: "sourceList"
        Layout.fillWidth: true
        implicitHeight: contentHeight
        interactive: false
        activeFocusOnTab: true
        keyNavigationEnabled: true
        spacing: Theme.spacingGroup
        model: sourcesSection.editor.sources

        // Where a dragged row would land, and the row it came from; -1 while nothing is dragged.
        property int dragFrom: -1
        property int dragTo: -1

        delegate: Control {
            id: row

            required property int index
            required property string sourceId
            required property string name
            required property string durationText
            required property bool selected

            objectName: "sourceRow" + index
            width: ListView.view.width
            padding: 0
            opacity: rows.dragFrom === index ? Theme.disabledOpacity : 1

            // Only the list's keys reach a row, so its focus is always the keyboard's.
            background: Item {
                FocusRing {
                    visible: row.activeFocus
                    innerRadius: Theme.focusRingGap
                }
            }

            Keys.onReturnPressed: sourcesSection.editor.adjustingSourceId = row.sourceId
            Keys.onEnterPressed: sourcesSection.editor.adjustingSourceId = row.sourceId
            Keys.onSpacePressed: sourcesSection.editor.setSelected(row.sourceId, !row.selected)
            Keys.onDeletePressed: sourcesSection.editor.removeSource(row.sourceId)
            Keys.onPressed: event => {
                if (!(event.modifiers & Qt.AltModifier))
                    return
                if (event.key === Qt.Key_Up)
                    sourcesSection.editor.moveUp(row.sourceId)
                else if (event.key === Qt.Key_Down)
                    sourcesSection.editor.moveDown(row.sourceId)
                else
                    return
                event.accepted = true
            }

            contentItem: ColumnLayout {
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingInline

                    Icon {
                        objectName: "dragHandle" + row.index
                        visible: sourcesSection.editing
                        name: "line.3.horizontal"
                        color: Theme.secondary
                        Layout.preferredWidth: Theme.iconButtonSize
                        Layout.fillHeight: true

                        // Follows the pointer over the list and puts the row where it is let go.
                        MouseArea {
                            anchors.fill: parent
                            preventStealing: true
                            cursorShape: Qt.SizeVerCursor

                            function rowAt(mouse) {
                                const y = mapToItem(rows.contentItem, mouse.x, mouse.y).y
                                const found = rows.indexAt(rows.width / 2, y)
                                if (found >= 0)
                                    return found
                                return y < 0 ? 0 : rows.count - 1
                            }

                            onPressed: {
                                rows.dragFrom = row.index
                                rows.dragTo = row.index
                            }
                            onPositionChanged: mouse => rows.dragTo = rowAt(mouse)
                            onReleased: {
                                const from = rows.dragFrom
                                const to = rows.dragTo
                                rows.dragFrom = -1
                                rows.dragTo = -1
                                if (to !== from)
                                    sourcesSection.editor.moveRow(from, to)
                            }
                            onCanceled: {
                                rows.dragFrom = -1
                                rows.dragTo = -1
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingHairline
                        Body {
                            objectName: "sourceName" + row.index
                            text: row.name
                            maximumLineCount: 2
                            // A word too long for the line ends in an ellipsis rather than breaking.
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                        }
                        Caption {
                            text: row.durationText
                        }
                    }
                    Switch {
                        objectName: "sourceSelected" + row.index
                        focusPolicy: Qt.NoFocus
                        checked: row.selected
                        Accessible.name: row.name
                        onToggled: sourcesSection.editor.setSelected(row.sourceId, checked)
                        ShadowlessLayer {
                            part: (parent.indicator as SwitchIndicator).handle
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    TextButton {
                        objectName: "adjustSource" + row.index
                        focusPolicy: Qt.NoFocus
                        text: Texts.t("source.adjust", Texts.revision)
                        Material.foreground: Theme.accent
                        onClicked: sourcesSection.editor.adjustingSourceId = row.sourceId
                    }
                    Item { Layout.fillWidth: true }
                    IconButton {
                        objectName: "moveUp" + row.index
                        focusPolicy: Qt.NoFocus
                        symbol: "arrow.up"
                        label: Texts.t("move.up", Texts.revision)
                        onClicked: sourcesSection.editor.moveUp(row.sourceId)
                    }
                    IconButton {
                        objectName: "moveDown" + row.index
                        focusPolicy: Qt.NoFocus
                        symbol: "arrow.down"
                        label: Texts.t("move.down", Texts.revision)
                        onClicked: sourcesSection.editor.moveDown(row.sourceId)
                    }
                    IconButton {
                        objectName: "removeSource" + row.index
                        focusPolicy: Qt.NoFocus
                        symbol: "minus.circle"
                        label: Texts.t("remove", Texts.revision)
                        tint: Theme.destructive
                        onClicked: sourcesSection.editor.removeSource(row.sourceId)
                    }
                }
            }
        }

        moveDisplaced: Transition {
            NumberAnimation { property: "y"; duration: 150 }
        }

        // The line the dragged row would be put at.
        Rectangle {
            objectName: "dropMarker"
            visible: rows.dragFrom >= 0 && rows.dragTo !== rows.dragFrom
            width: rows.width
            height: Theme.focusRingWidth
            color: Theme.accent
            y: {
                const target = rows.itemAtIndex(rows.dragTo)
                if (!target)
                    return 0
                return rows.dragTo > rows.dragFrom ? target.y + target.height + rows.spacing / 2
                                                   : target.y - rows.spacing / 2
            }
        }
    }

    SwitchRow {
        objectName: "mergeToggle"
        visible: sourcesSection.editor.mergeToggleVisible
        text: Texts.t("merge.mode", Texts.revision)
        checked: AppModel.merge
        onToggled: AppModel.merge = checked
    }
    TextButton {
        objectName: "editSources"
        visible: sourcesSection.editor.mergeToggleVisible
        text: Texts.t(sourcesSection.editing ? "done" : "edit", Texts.revision)
        Material.foreground: Theme.accent
        onClicked: sourcesSection.editing = !sourcesSection.editing
    }
}
