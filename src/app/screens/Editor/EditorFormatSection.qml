pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The output format and its quality.
EditorSection {
    id: section
    objectName: "formatSection"

    required property EditorModel editor

    header: Texts.t("format", Texts.revision)

    EditorFormatModel {
        id: format
        editor: section.editor
    }

    TabBar {
        objectName: "formatPicker"
        Layout.fillWidth: true
        currentIndex: format.formatIndex
        Accessible.name: Texts.t("format", Texts.revision)
        Repeater {
            model: format.formatTexts
            TabButton {
                required property string modelData
                required property int index
                objectName: "format." + modelData
                text: modelData
                onClicked: format.formatIndex = index
            }
        }
    }
    EditorPickerRow {
        objectName: "bitratePicker"
        visible: format.lossy
        text: Texts.t("bitrate", Texts.revision)
        options: format.bitrateTexts
        currentIndex: format.bitrateIndex
        onChosen: index => format.bitrateIndex = index
    }
    SwitchRow {
        objectName: "vbr"
        visible: format.vbrVisible
        text: Texts.t("vbr", Texts.revision)
        checked: format.vbr
        onToggled: format.vbr = checked
    }
    EditorPickerRow {
        objectName: "bitDepthPicker"
        visible: !format.lossy
        text: Texts.t("bit.depth", Texts.revision)
        options: format.bitDepthTexts
        currentIndex: format.bitDepthIndex
        onChosen: index => format.bitDepthIndex = index
    }
    Caption {
        objectName: "pcmNote"
        visible: !format.lossy
        text: Texts.t("pcm.note", Texts.revision)
    }
    SwitchRow {
        objectName: "fastExtract"
        visible: format.fastExtractVisible
        text: Texts.t("extract.fast", Texts.revision)
        checked: format.fastExtract
        onToggled: format.fastExtract = checked
    }
}
