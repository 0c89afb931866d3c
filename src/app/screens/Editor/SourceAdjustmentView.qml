import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// One source's own settings: its waveform and track, trim, gain and fades, and (when not merging)
// its format. Nothing reaches the recipe until Save, which checks them first, or Reset.
NavigationPage {
    id: view
    objectName: "adjustmentView"

    required property EditorModel editor
    required property string sourceId

    signal done()

    title: Texts.t("source.adjust", Texts.revision)
    background: Rectangle { color: Theme.background }

    SourceAdjustmentModel {
        id: adjustment
        objectName: "adjustmentModel"
        editor: view.editor
        sourceId: view.sourceId
    }
    // Closing the sheet stops what it plays.
    Component.onDestruction: adjustment.close()

    ErrorAlert {
        objectName: "adjustmentAlert"
        message: adjustment.error
        clearsAppError: false
        onDismissed: adjustment.error = undefined
    }

    leading: BarButton {
        objectName: "adjustmentCancel"
        text: Texts.t("cancel", Texts.revision)
        onClicked: view.done()
    }
    trailing: BarButton {
        objectName: "adjustmentSave"
        text: Texts.t("save", Texts.revision)
        font.weight: Font.DemiBold
        onClicked: {
            if (adjustment.save())
                view.done()
        }
    }
    PageColumn {
        anchors.fill: parent
        maximumWidth: Infinity

        ColumnLayout {
            spacing: Theme.spacingSection

            EditorSection {
                Heading { text: adjustment.sourceName }
                AudioWaveform {
                    objectName: "adjustmentWaveform"
                    Layout.fillWidth: true
                    values: adjustment.waveform
                    hasSelection: adjustment.trimEnabled
                    selectionStart: adjustment.rangeStart
                    selectionEnd: adjustment.rangeEnd
                    duration: adjustment.duration
                    playhead: adjustment.position
                    seekable: true
                    trimmable: true
                    onSelectionChange: (start, end) => adjustment.setSelection(start, end)
                    onSeek: seconds => adjustment.seek(seconds)
                }
                TextButton {
                    objectName: "adjustmentPlay"
                    text: Texts.t(adjustment.playing ? "pause" : "listen.original", Texts.revision)
                    onClicked: adjustment.togglePlay()
                }
                EditorPickerRow {
                    objectName: "adjustmentTrack"
                    visible: adjustment.trackPickerVisible
                    text: Texts.t("audio.track", Texts.revision)
                    options: adjustment.trackTexts
                    currentIndex: adjustment.trackRow
                    onChosen: index => adjustment.trackRow = index
                }
            }

            EditorSection {
                header: Texts.t("audio.trim", Texts.revision)
                SwitchRow {
                    objectName: "adjustmentTrim"
                    text: Texts.t("trim.enabled", Texts.revision)
                    checked: adjustment.trimEnabled
                    onToggled: adjustment.trimEnabled = checked
                }
                EditorNumberField {
                    objectName: "adjustmentStart"
                    visible: adjustment.trimEnabled
                    key: "trim.start"
                    value: adjustment.startText
                    onCommitted: text => adjustment.typeStart(text)
                }
                EditorNumberField {
                    objectName: "adjustmentEnd"
                    visible: adjustment.trimEnabled
                    key: "trim.end"
                    value: adjustment.endText
                    onCommitted: text => adjustment.typeEnd(text)
                }
                SwitchRow {
                    objectName: "adjustmentRemove"
                    visible: adjustment.trimEnabled
                    text: Texts.t("trim.remove", Texts.revision)
                    checked: adjustment.removeSelection
                    onToggled: adjustment.removeSelection = checked
                }
                EditorNumberField {
                    objectName: "adjustmentFadeIn"
                    key: "fade.in"
                    value: adjustment.fadeInText
                    onCommitted: text => adjustment.typeFadeIn(text)
                }
                EditorNumberField {
                    objectName: "adjustmentFadeOut"
                    key: "fade.out"
                    value: adjustment.fadeOutText
                    onCommitted: text => adjustment.typeFadeOut(text)
                }
                // The gain's title over its slider, as in the editor's form.
                EditorValueRow {
                    objectName: "adjustmentGain"
                    text: Texts.t("gain", Texts.revision)
                    value: adjustment.gainText
                }
                ValueSlider {
                    objectName: "adjustmentGainSlider"
                    Layout.fillWidth: true
                    from: adjustment.gainFrom
                    to: adjustment.gainTo
                    stepSize: adjustment.gainStep
                    snapMode: Slider.SnapAlways
                    value: adjustment.gain
                    Accessible.name: Texts.t("gain", Texts.revision)
                    onMoved: adjustment.gain = value
                }
            }

            EditorSection {
                visible: adjustment.formatVisible
                header: Texts.t("format", Texts.revision)
                EditorPickerRow {
                    objectName: "adjustmentFormat"
                    text: Texts.t("format", Texts.revision)
                    options: adjustment.formatTexts
                    currentIndex: adjustment.formatIndex
                    onChosen: index => adjustment.formatIndex = index
                }
                EditorPickerRow {
                    objectName: "adjustmentBitrate"
                    visible: adjustment.lossy
                    text: Texts.t("bitrate", Texts.revision)
                    options: adjustment.bitrateTexts
                    currentIndex: adjustment.bitrateIndex
                    onChosen: index => adjustment.bitrateIndex = index
                }
                EditorPickerRow {
                    objectName: "adjustmentSampleRate"
                    text: Texts.t("sample.rate", Texts.revision)
                    options: adjustment.sampleRateTexts
                    currentIndex: adjustment.sampleRateIndex
                    onChosen: index => adjustment.sampleRateIndex = index
                }
                EditorPickerRow {
                    objectName: "adjustmentChannels"
                    text: Texts.t("channels", Texts.revision)
                    options: adjustment.channelTexts
                    currentIndex: adjustment.channelIndex
                    onChosen: index => adjustment.channelIndex = index
                }
            }

            TextButton {
                objectName: "adjustmentReset"
                Layout.fillWidth: true
                text: Texts.t("source.reset", Texts.revision)
                onClicked: {
                    adjustment.reset()
                    view.done()
                }
            }

        }
    }
}
