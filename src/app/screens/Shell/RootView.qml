import QtQuick
import Brevanta

// The four main screens: a sidebar beside the current one when the window is wide, tabs with one
// navigation stack each when it is narrow. The current tab is the model's, so it survives a switch.
Item {
    id: root
    objectName: "rootView"

    readonly property bool wide: width >= Theme.wideLayoutWidth

    // Made once, so that a change of layout keeps each screen with all it holds: its search,
    // its place in a list, an open sheet.
    TabScreens { id: tabScreens }

    Loader {
        id: layout
        anchors.fill: parent
    }

    // The layout going gives the screens back before the next one takes them: the loader deletes
    // it only later.
    function arrange() {
        const split = layout.item as SplitLayout
        const tabs = layout.item as TabLayout
        if (wide ? split : tabs)
            return
        if (split)
            split.release()
        if (tabs)
            tabs.release()
        layout.setSource(wide ? "SplitLayout.qml" : "TabLayout.qml", { screens: tabScreens })
    }
    onWideChanged: arrange()
    Component.onCompleted: arrange()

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
