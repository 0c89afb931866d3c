import QtQuick
import Brevanta

// The screens of the four tabs, in the order of Tabs.table. Not part of the Tabs singleton: a
// singleton that names the screens would be loaded with every screen that uses the module.
QtObject {
    readonly property list<Component> all: [
        Component { HomeView {} },
        Component { ToolsView {} },
        Component { LibraryView {} },
        Component { SettingsView {} }
    ]
}
