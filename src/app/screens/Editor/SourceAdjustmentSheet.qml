pragma ComponentBehavior: Bound
import QtQuick
import Brevanta

// The per-source sheet over the editor, shown while the editor's `adjustingSourceId` names a
// source; its page is made at each opening, so its settings start from the recipe as it is then.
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
