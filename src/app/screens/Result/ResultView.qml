import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// One finished file of the library, by its item's id: whether it is ready, its waveform, details
// and loudness; listening, and saving or sharing a copy. It holds the app's player while it shows.
SheetPage {
    id: view
    objectName: "resultView"

    required property string itemId

    title: Texts.t("result", Texts.revision)
    background: Rectangle { color: Theme.background }

    actionTitle: Texts.t("done", Texts.revision)
    onActionTriggered: {
        result.finish()
        closeRequested()
    }

    ResultModel {
        id: result
        app: AppModel
        itemId: view.itemId
        shown: view.visible
    }

    PageColumn {
        id: scroll
        objectName: "resultScroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.visible ? bar.top : parent.bottom
        maximumWidth: Theme.columnMaximumWidth
        endMargin: Theme.paddingCard
        // The page follows a finger's drag; a finger on the position slider drifts up and down
        // as it goes, and that drag stays the slider's.
        Binding {
            target: scroll.contentItem
            property: "interactive"
            value: false
            when: positionSlider.pressed
        }

        ColumnLayout {
            spacing: Theme.spacingColumn

            RowLayout {
                objectName: "resultHeader"
                spacing: Theme.spacingGroup
                Icon {
                    objectName: "resultStatusSymbol"
                    Layout.alignment: Qt.AlignTop
                    name: result.playbackError !== "" ? "exclamationmark.triangle.fill"
                                                      : "checkmark.circle.fill"
                    size: Theme.iconStatus
                    color: Theme.accent
                }
                Heading {
                    objectName: "resultStatus"
                    text: result.playbackError !== "" ? result.playbackError
                                                      : Texts.t("output.ready", Texts.revision)
                    font.pixelSize: Theme.title2
                    font.weight: Font.Bold
                }
            }

            ActionBlock {
                visible: Theme.largeText
                largeText: true
                ready: result.fileReady
                onSave: exportPicker.open()
                onShare: button => view.share(button)
            }

            AudioWaveform {
                objectName: "resultWaveform"
                Layout.fillWidth: true
                visible: result.waveform.length > 0
                values: result.waveform
                duration: result.duration
                playhead: result.position
                seekable: true
                onSeek: seconds => result.seek(seconds)
            }

            // Dragged out of the window, the file goes as a copy.
            Heading {
                id: fileTitle
                objectName: "resultTitle"
                text: result.title
                font.pixelSize: Theme.title3
                horizontalAlignment: Text.AlignHCenter
                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.CopyAction
                Drag.mimeData: ({ "text/uri-list": result.files.length > 0 ? result.files[0].toString() : "" })
                Drag.active: titleDrag.active
                DragHandler {
                    id: titleDrag
                    target: null
                    enabled: result.fileReady
                }
            }

            Card {
                objectName: "resultDetails"
                ColumnLayout {
                    width: parent.width
                    spacing: Theme.spacingGroup
                    DetailRow { key: "format"; value: result.formatText }
                    DetailRow { key: "duration"; value: result.durationText }
                    DetailRow { key: "size.actual"; value: result.sizeText }
                    DetailRow { key: "sample.rate"; value: result.sampleRateText }
                    DetailRow { key: "channels"; value: result.channelsText }
                }
            }

            // Below the card, centred in the column as the title above it.
            Body {
                objectName: "resultLoudness"
                visible: result.loudnessText !== ""
                text: result.loudnessText
                horizontalAlignment: Text.AlignHCenter
            }
            Body {
                objectName: "resultTruePeak"
                visible: result.truePeakText !== ""
                text: result.truePeakText
                horizontalAlignment: Text.AlignHCenter
            }
            Caption {
                objectName: "resultLoudnessNote"
                visible: result.hasLoudness
                text: Texts.t("normalize.result", Texts.revision)
                horizontalAlignment: Text.AlignHCenter
            }

            PrimaryButton {
                objectName: "resultListen"
                Layout.fillWidth: false
                Layout.alignment: Qt.AlignHCenter
                bordered: true
                enabled: result.fileReady
                padding: Theme.paddingCompact
                title: result.playing ? Texts.t("pause", Texts.revision)
                                      : Texts.t("listen.output", Texts.revision)
                symbol: result.playing ? "pause.circle.fill" : "play.circle.fill"
                onClicked: result.toggle()
            }

            Slider {
                id: positionSlider
                objectName: "resultPosition"
                Layout.fillWidth: true
                from: 0
                to: result.sliderEnd
                // Time runs from left to right, as in the waveform above.
                LayoutMirroring.enabled: false
                Accessible.name: Texts.t("position", Texts.revision)
                onMoved: result.seek(value)
                // Follows the player, except under the user's hand.
                Binding on value {
                    when: !positionSlider.pressed
                    value: result.position
                }
            }
        }
    }

    Pane {
        id: bar
        objectName: "resultBar"
        visible: !Theme.largeText
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        padding: Theme.paddingBar
        background: Rectangle {
            color: Theme.surface
            Rectangle {
                width: parent.width
                height: Theme.outlineWidth
                color: Theme.outline
            }
        }
        ActionBlock {
            width: Math.min(bar.availableWidth, Theme.columnMaximumWidth)
            x: Math.round((bar.availableWidth - width) / 2)
            largeText: false
            ready: result.fileReady
            onSave: exportPicker.open()
            onShare: button => view.share(button)
        }
    }

    ExportPicker {
        id: exportPicker
        urls: result.files
        onCompleted: exported => result.exportFinished(exported)
    }

    ShareSheet {
        id: shareSheet
        urls: result.files
    }

    // Opens the share menu at the button, above it when the button sits at the bottom.
    function share(button: Item) {
        shareSheet.parent = button
        shareSheet.y = Theme.largeText ? button.height : -shareSheet.height
        shareSheet.open()
    }

    // The save and share buttons and the note below them: a bar of a button and a symbol at
    // ordinary text sizes, a column of full-width buttons in the page at large ones.
    component ActionBlock: ColumnLayout {
        id: block
        required property bool largeText
        required property bool ready
        signal save()
        signal share(Item button)
        spacing: largeText ? Theme.spacingColumn : Theme.spacingBar

        GridLayout {
            Layout.fillWidth: true
            enabled: block.ready
            columns: block.largeText ? 1 : 4
            rowSpacing: Theme.spacingCard
            columnSpacing: Theme.spacingGroup
            Item { visible: !block.largeText; Layout.fillWidth: true }
            PrimaryButton {
                objectName: block.largeText ? "saveToFilesLarge" : "saveToFiles"
                Layout.fillWidth: block.largeText
                title: Texts.t("save.files", Texts.revision)
                symbol: "folder"
                onClicked: block.save()
            }
            PrimaryButton {
                id: shareButton
                objectName: block.largeText ? "shareLarge" : "share"
                bordered: true
                Layout.fillWidth: block.largeText
                Layout.preferredWidth: block.largeText ? -1 : Theme.tapTarget
                Layout.preferredHeight: block.largeText ? -1 : Theme.tapTarget
                title: block.largeText ? Texts.t("share", Texts.revision) : ""
                symbol: "square.and.arrow.up"
                leftPadding: block.largeText ? Theme.paddingControlSide : 0
                rightPadding: block.largeText ? Theme.paddingControlSide : 0
                Accessible.name: Texts.t("share", Texts.revision)
                onClicked: block.share(shareButton)
            }
            Item { visible: !block.largeText; Layout.fillWidth: true }
        }
        Caption {
            objectName: "originalPreserved"
            text: Texts.t("original.preserved", Texts.revision)
            horizontalAlignment: block.largeText ? Text.AlignLeft : Text.AlignHCenter
        }
    }

    component DetailRow: RowLayout {
        id: row
        required property string key
        required property string value
        Layout.fillWidth: true
        spacing: Theme.spacingGroup
        Body { text: Texts.t(row.key, Texts.revision) }
        // Level with the label's first line, however many lines it wraps to.
        Label {
            Layout.alignment: Qt.AlignTop
            text: row.value
            color: Theme.secondary
            font.pixelSize: Theme.body
        }
    }
}
