import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brevanta

ApplicationWindow {
    id: window
    objectName: "mainWindow"

    width: Theme.windowWidth
    height: Theme.windowHeight
    minimumWidth: Theme.windowMinimumWidth
    minimumHeight: Theme.windowMinimumHeight
    visible: true
    title: Texts.t("Brevanta", Texts.revision)
    color: Theme.background

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    Material.background: Theme.background

    // On the window, so that the overlay with its sheets and alerts mirrors as well.
    LayoutMirroring.enabled: Texts.rightToLeft
    LayoutMirroring.childrenInherit: true

    RootView {
        anchors.fill: parent
    }

    // The share inbox is picked up when the window first shows and whenever it becomes active.
    Component.onCompleted: AppModel.receiveInbox()
    Connections {
        target: Application
        function onStateChanged() {
            if (Application.state === Qt.ApplicationActive)
                AppModel.receiveInbox()
        }
    }
}
