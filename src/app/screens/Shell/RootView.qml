import QtQuick
import Brevanta

// The four main screens: a sidebar beside the current one when the window is wide, tabs with one
// navigation stack each when it is narrow. The current tab is the model's, so it survives a switch.
Item {
    id: root
    objectName: "rootView"

    readonly property bool wide: width >= Theme.wideLayoutWidth

    Loader {
        anchors.fill: parent
        sourceComponent: root.wide ? splitLayout : tabLayout
    }
    Component { id: splitLayout; SplitLayout {} }
    Component { id: tabLayout; TabLayout {} }

    Sheet {
        objectName: "editorSheet"
        shown: AppModel.showEditor
        onDismissed: AppModel.showEditor = false
        page: EditorView {}
    }

    // While the editor is open it shows the queue itself.
    Sheet {
        objectName: "queueSheet"
        shown: AppModel.showQueue && !AppModel.showEditor
        onDismissed: AppModel.showQueue = false
        page: QueueView {}
    }

    ErrorAlert {
        active: !AppModel.showEditor
    }
}
