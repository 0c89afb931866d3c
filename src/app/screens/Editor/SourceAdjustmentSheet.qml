import QtQuick
import Brevanta

// The per-source sheet over the editor, shown while the editor's `adjustingSourceId` names a
// source; each opening seeds its settings anew from the recipe as it is then.
Sheet {
    id: sheet
    objectName: "adjustmentSheet"

    required property EditorModel editor

    shown: editor.adjustingSourceId !== ""
    onDismissed: editor.adjustingSourceId = ""
    page: SourceAdjustmentView {
        editor: sheet.editor
        sourceId: sheet.editor.adjustingSourceId
        onDone: sheet.editor.adjustingSourceId = ""
    }
}
