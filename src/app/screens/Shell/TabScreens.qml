import QtQuick
import Brevanta

// The screens of the four tabs, in the order of Tabs.table, made once for the window and kept
// here, hidden, while no layout shows them: the layout that shows them holds them only while it
// is the window's. Not part of the Tabs singleton: a singleton that names the screens would be
// loaded with every screen that uses the module.
Item {
    readonly property list<Item> all: [home, tools, library, settings]

    visible: false

    HomeView { id: home }
    ToolsView { id: tools }
    LibraryView { id: library }
    SettingsView { id: settings }
}
