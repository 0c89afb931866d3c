import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    width: 400
    height: 260
    visible: true
    title: "Brevanta"
    // The app's accent, repeated here: the tool shares no code with the app.
    Material.accent: Qt.rgba(0.025, 0.46, 0.51, 1)

    LayoutMirroring.enabled: share.rightToLeft
    LayoutMirroring.childrenInherit: true

    Label {
        id: status
        objectName: "statusLabel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: 20
        text: share.text
    }

    Button {
        objectName: "doneButton"
        visible: share.received
        anchors.top: status.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        highlighted: true
        height: Math.max(implicitHeight, 44)
        text: share.doneText
        onClicked: share.done()
    }
}
