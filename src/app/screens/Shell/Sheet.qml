import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A modal work sheet over the window, with a grab handle; `page` is its first page.
Popup {
    id: sheet

    property alias page: navigation.initialItem

    parent: Overlay.overlay
    modal: true
    focus: true
    x: Math.round((parent.width - width) / 2)
    y: Math.round(Math.min(48, parent.height * 0.06))
    width: Math.min(parent.width, 760)
    height: parent.height - y
    padding: 0
    topPadding: 14
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle { color: "#80000000" }

    background: Rectangle {
        color: Theme.background
        radius: 14
    }

    Rectangle {
        objectName: "grabHandle"
        parent: sheet.background
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        width: 36
        height: 5
        radius: 2.5
        color: Theme.secondary
        opacity: 0.5
    }

    contentItem: NavigationStack {
        id: navigation
    }
}
