import QtQuick
import QtQuick.Controls
import Brevanta

// Stands in for a screen that is not built yet: its title, on the app's background.
Page {
    id: page
    property string titleKey

    title: Texts.t(titleKey, Texts.revision)
    background: Rectangle { color: Theme.background }

    Label {
        anchors.centerIn: parent
        text: page.title
        font.pixelSize: Theme.title3
        color: Theme.secondary
    }
}
