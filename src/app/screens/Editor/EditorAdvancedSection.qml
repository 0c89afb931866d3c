pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// Further processing, behind a disclosure that starts closed each time the section appears:
// sample rate, channels, gain, fades, normalisation, a size target, equal parts, and the extra
// tracks and formats that make outputs of their own.
EditorSection {
    id: section
    objectName: "advancedSection"

    required property EditorModel editor
    property bool expanded: false

    onVisibleChanged: expanded = false

    EditorFormatModel {
        id: format
        editor: section.editor
    }

    EditorDisclosure {
        objectName: "advancedDisclosure"
        text: Texts.t("advanced", Texts.revision)
        expanded: section.expanded
        onClicked: section.expanded = !section.expanded
    }

    ColumnLayout {
        objectName: "advancedRows"
        visible: section.expanded
        Layout.fillWidth: true
        spacing: Theme.spacingGroup

        EditorPickerRow {
            objectName: "sampleRatePicker"
            text: Texts.t("sample.rate", Texts.revision)
            options: format.sampleRateTexts
            currentIndex: format.sampleRateIndex
            onChosen: index => format.sampleRateIndex = index
        }
        EditorPickerRow {
            objectName: "channelsPicker"
            text: Texts.t("channels", Texts.revision)
            options: format.channelTexts
            currentIndex: format.channelIndex
            onChosen: index => format.channelIndex = index
        }
        EditorValueRow {
            objectName: "gain"
            text: Texts.t("gain", Texts.revision)
            value: format.gainText
        }
        ValueSlider {
            objectName: "gainSlider"
            Layout.fillWidth: true
            from: format.gainFrom
            to: format.gainTo
            stepSize: format.gainStep
            snapMode: Slider.SnapAlways
            value: format.gain
            Accessible.name: Texts.t("gain", Texts.revision)
            onMoved: format.gain = value
        }
        EditorNumberField {
            objectName: "fadeIn"
            key: "fade.in"
            value: format.fadeInText
            onCommitted: text => format.typeFadeIn(text)
        }
        EditorNumberField {
            objectName: "fadeOut"
            key: "fade.out"
            value: format.fadeOutText
            onCommitted: text => format.typeFadeOut(text)
        }
        SwitchRow {
            objectName: "peakNormalize"
            text: Texts.t("normalize.peak", Texts.revision)
            checked: format.peakNormalize
            onToggled: format.peakNormalize = checked
        }
        SwitchRow {
            objectName: "loudness"
            text: Texts.t("normalize.lufs", Texts.revision)
            checked: format.loudness
            onToggled: format.loudness = checked
        }
        EditorNumberField {
            objectName: "loudnessTarget"
            visible: format.loudness
            key: "normalize.target"
            value: format.targetText
            onCommitted: text => format.typeTarget(text)
        }
        Caption { text: Texts.t("normalize.note", Texts.revision) }
        SwitchRow {
            objectName: "sizeTarget"
            text: Texts.t("size.target", Texts.revision)
            checked: format.sizeTarget
            onToggled: format.sizeTarget = checked
        }
        EditorNumberField {
            objectName: "sizeMB"
            visible: format.sizeTarget
            key: "size.mb"
            value: format.sizeText
            onCommitted: text => format.typeSize(text)
        }
        SwitchRow {
            objectName: "split"
            text: Texts.t("split.equal", Texts.revision)
            checked: format.split
            onToggled: format.split = checked
        }
        EditorNumberField {
            objectName: "splitSeconds"
            visible: format.split
            key: "split.seconds"
            value: format.splitText
            onCommitted: text => format.typeSplit(text)
        }
        Repeater {
            model: format.extraTracks
            SwitchRow {
                id: track
                required property string switchId
                required property string title
                required property bool chosen
                objectName: "extraTrack." + switchId
                text: title
                checked: chosen
                onToggled: format.setExtraTrack(track.switchId, checked)
            }
        }
        Repeater {
            model: format.extraFormats
            SwitchRow {
                id: extraFormat
                required property string switchId
                required property string title
                required property bool chosen
                objectName: "extraFormat." + switchId
                text: title
                checked: chosen
                onToggled: format.setExtraFormat(extraFormat.switchId, checked)
            }
        }
    }
}
