import QtQuick
import Brevanta

// The screens of the four tabs, in the order of Tabs.table. Not part of the Tabs singleton: a
// singleton that names the screens would be loaded with every screen that uses the module.
QtObject {
    readonly property list<Component> all: [
        Component { HomeView {} },
        Component { ScreenPlaceholder { objectName: "toolsView"; titleKey: "tools" } },
        Component { ScreenPlaceholder { objectName: "libraryView"; titleKey: "library" } },
        Component { ScreenPlaceholder { objectName: "settingsView"; titleKey: "settings" } }
    ]
}
