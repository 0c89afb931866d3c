pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The output's name, the name template with the name it gives, the music tags and the cover.
// WAV and AIFF carry no tags, so their rows give way to a note; what they hold is kept.
EditorSection {
    id: section
    objectName: "metadataSection"

    required property EditorModel editor
    property bool templateExpanded: false

    header: Texts.t("metadata", Texts.revision)

    EditorMetadataModel {
        id: metadata
        editor: section.editor
    }

    EditorTextRow {
        objectName: "outputName"
        text: Texts.t("output.name", Texts.revision)
        value: metadata.name
        onEdited: text => metadata.name = text
    }

    EditorDisclosure {
        objectName: "templateDisclosure"
        text: Texts.t("name.template", Texts.revision)
        expanded: section.templateExpanded
        onClicked: section.templateExpanded = !section.templateExpanded
    }
    ColumnLayout {
        visible: section.templateExpanded
        Layout.fillWidth: true
        spacing: Theme.spacingInline

        TextField {
            objectName: "nameTemplateField"
            Layout.fillWidth: true
            text: metadata.nameTemplate
            placeholderText: Texts.t("{name}-{index}-{part}", Texts.revision)
            Accessible.name: Texts.t("name.template", Texts.revision)
            onTextEdited: metadata.nameTemplate = text
        }
        Caption { text: Texts.t("name.template.note", Texts.revision) }
        TextEdit {
            objectName: "templatePreview"
            visible: metadata.previewVisible
            Layout.fillWidth: true
            text: metadata.preview
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: Theme.caption
            color: Theme.text
            horizontalAlignment: TextEdit.AlignLeft
        }
    }

    ColumnLayout {
        objectName: "tagRows"
        visible: metadata.lossy
        Layout.fillWidth: true
        spacing: Theme.spacingGroup

        SwitchRow {
            objectName: "preserveTags"
            text: Texts.t("tags.preserve", Texts.revision)
            checked: metadata.preserveTags
            onToggled: metadata.preserveTags = checked
        }
        Repeater {
            model: metadata.tags
            ColumnLayout {
                id: tag
                required property string key
                required property string label
                required property int mode
                required property string value
                Layout.fillWidth: true
                spacing: Theme.spacingInline

                EditorPickerRow {
                    objectName: "tag." + tag.key
                    text: tag.label
                    options: metadata.modeTexts
                    currentIndex: tag.mode
                    onChosen: index => metadata.setTagMode(tag.key, index)
                }
                TextField {
                    objectName: "tagValue." + tag.key
                    // Mode 1 sets the tag to the typed text.
                    visible: tag.mode === 1
                    Layout.fillWidth: true
                    text: tag.value
                    placeholderText: tag.label
                    Accessible.name: tag.label
                    onTextEdited: metadata.setTagValue(tag.key, text)
                }
            }
        }
        SwitchRow {
            objectName: "removeCover"
            text: Texts.t("cover.remove", Texts.revision)
            checked: metadata.removeCover
            onToggled: metadata.removeCover = checked
        }
        TextButton {
            objectName: "coverButton"
            text: Texts.t(metadata.hasCover ? "cover.replace" : "cover.add", Texts.revision)
            onClicked: section.editor.selectingCover = true
        }
        Caption { text: Texts.t("cover.note", Texts.revision) }
    }
    Caption {
        objectName: "tagsUnsupported"
        visible: !metadata.lossy
        text: Texts.t("tags.unsupported", Texts.revision)
    }

    FileChooser {
        id: coverPicker
        objectName: "coverPicker"
        title: Texts.t("cover.add", Texts.revision)
        nameFilters: metadata.coverFilters(Texts.revision)
        onChosen: urls => {
            section.editor.selectingCover = false
            metadata.importCover(urls[0])
        }
        onCancelled: section.editor.selectingCover = false
    }

    Connections {
        target: section.editor
        function onSheetsChanged() {
            if (section.editor.selectingCover)
                coverPicker.open()
        }
    }
}
