import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Brevanta

ApplicationWindow {
    id: window
    objectName: "mainWindow"

    width: 1040
    height: 740
    minimumWidth: 340
    minimumHeight: 480
    visible: true
    title: Texts.t("Brevanta", Texts.revision)
    color: Theme.background

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    Material.background: Theme.background

    RootView {
        anchors.fill: parent
        LayoutMirroring.enabled: Texts.rightToLeft
        LayoutMirroring.childrenInherit: true
    }

    // The share inbox is picked up when the window first shows and whenever it becomes active.
    Component.onCompleted: AppModel.receiveInbox()
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                AppModel.receiveInbox()
        }
    }
}
