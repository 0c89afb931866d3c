pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// Further processing, behind a disclosure that starts closed each time the section appears:
// sample rate, channels, gain, fades, normalisation, a size target, equal parts, and the extra
// tracks and formats that make outputs of their own.
EditorFormSection {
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
        Slider {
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
        EditorNumberRow {
            objectName: "fadeIn"
            text: Texts.t("fade.in", Texts.revision)
            value: format.fadeInText
            onCommitted: text => format.typeFadeIn(text)
        }
        EditorNumberRow {
            objectName: "fadeOut"
            text: Texts.t("fade.out", Texts.revision)
            value: format.fadeOutText
            onCommitted: text => format.typeFadeOut(text)
        }
        EditorSwitchRow {
            objectName: "peakNormalize"
            text: Texts.t("normalize.peak", Texts.revision)
            checked: format.peakNormalize
            onToggled: on => format.peakNormalize = on
        }
        EditorSwitchRow {
            objectName: "loudness"
            text: Texts.t("normalize.lufs", Texts.revision)
            checked: format.loudness
            onToggled: on => format.loudness = on
        }
        EditorNumberRow {
            objectName: "loudnessTarget"
            visible: format.loudness
            text: Texts.t("normalize.target", Texts.revision)
            value: format.targetText
            onCommitted: text => format.typeTarget(text)
        }
        Caption { text: Texts.t("normalize.note", Texts.revision) }
        EditorSwitchRow {
            objectName: "sizeTarget"
            text: Texts.t("size.target", Texts.revision)
            checked: format.sizeTarget
            onToggled: on => format.sizeTarget = on
        }
        EditorNumberRow {
            objectName: "sizeMB"
            visible: format.sizeTarget
            text: Texts.t("size.mb", Texts.revision)
            value: format.sizeText
            onCommitted: text => format.typeSize(text)
        }
        EditorSwitchRow {
            objectName: "split"
            text: Texts.t("split.equal", Texts.revision)
            checked: format.split
            onToggled: on => format.split = on
        }
        EditorNumberRow {
            objectName: "splitSeconds"
            visible: format.split
            text: Texts.t("split.seconds", Texts.revision)
            value: format.splitText
            onCommitted: text => format.typeSplit(text)
        }
        Repeater {
            model: format.extraTracks
            EditorSwitchRow {
                required property var modelData
                objectName: "extraTrack." + modelData.id
                text: modelData.title
                checked: modelData.on
                onToggled: on => format.setExtraTrack(modelData.id, on)
            }
        }
        Repeater {
            model: format.extraFormats
            EditorSwitchRow {
                required property var modelData
                objectName: "extraFormat." + modelData.format
                text: modelData.title
                checked: modelData.on
                onToggled: on => format.setExtraFormat(modelData.format, on)
            }
        }
    }
}
