import QtQuick
import Brevanta

// How long the output lasts, about how large it gets, and whether the audio is copied or encoded.
EditorSection {
    id: section
    objectName: "summarySection"

    required property EditorModel editor

    EditorSummaryModel {
        id: summary
        editor: section.editor
    }

    EditorValueRow {
        objectName: "summaryDuration"
        text: Texts.t("duration", Texts.revision)
        value: summary.durationText
    }
    EditorValueRow {
        objectName: "summaryEstimate"
        visible: summary.estimateVisible
        text: Texts.t("size.estimate", Texts.revision)
        value: summary.estimateText
    }
    Caption {
        objectName: "summaryNote"
        text: Texts.t(summary.noteKey, Texts.revision)
    }
}
