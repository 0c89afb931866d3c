import QtQuick
import Brevanta

// The queue shown over the editor, as a conversion queued from there asks for.
Sheet {
    objectName: "editorQueueSheet"
    shown: AppModel.showQueue && AppModel.showEditor
    onDismissed: AppModel.showQueue = false
    page: QueueView {}
}
