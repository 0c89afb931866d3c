import QtQuick
import Brevanta

ScreenPlaceholder {
    objectName: "editorView"
    titleKey: AppModel.merge ? "audio.merge" : "edit"
}
