import QtQuick
import QtQuick.Layouts
import Brevanta

// The gap or crossfade between merged sources, and a preview of one join played before
// converting.
EditorSection {
    id: section
    objectName: "mergeSection"

    required property EditorModel editor

    header: Texts.t("audio.merge", Texts.revision)

    EditorMergeModel {
        id: merge
        objectName: "mergeModel"
        editor: section.editor
    }

    EditorNumberField {
        objectName: "gapSeconds"
        key: "gap.seconds"
        value: merge.gapText
        onCommitted: text => merge.typeGap(text)
    }
    EditorNumberField {
        objectName: "crossfadeSeconds"
        key: "crossfade.seconds"
        value: merge.crossfadeText
        onCommitted: text => merge.typeCrossfade(text)
    }
    Caption { text: Texts.t("merge.note", Texts.revision) }

    ColumnLayout {
        visible: merge.joinTexts.length > 0
        Layout.fillWidth: true
        spacing: Theme.spacingGroup

        EditorPickerRow {
            objectName: "mergeBoundary"
            text: Texts.t("merge.boundary", Texts.revision)
            options: merge.joinTexts
            currentIndex: merge.boundary < merge.joinTexts.length ? merge.boundary : -1
            onChosen: index => merge.boundary = index
        }
        TextButton {
            objectName: "mergePreview"
            text: Texts.t(merge.previewing ? "cancel" : "merge.preview", Texts.revision)
            onClicked: merge.preview()
        }
        Caption { text: Texts.t("merge.preview.note", Texts.revision) }
    }
}
