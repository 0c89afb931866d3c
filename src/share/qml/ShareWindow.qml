import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    width: 400
    // Grows with a long reason, so no language's text is cut off.
    height: Math.max(260, content.implicitHeight + 2 * 24)
    visible: true
    title: "Brevanta"
    // The app's accent, repeated here: the tool shares no code with the app.
    Material.accent: Qt.rgba(0.025, 0.46, 0.51, 1)

    LayoutMirroring.enabled: share.rightToLeft
    LayoutMirroring.childrenInherit: true

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 24

        Label {
            objectName: "statusLabel"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 20
            text: share.text
        }

        Label {
            objectName: "reasonLabel"
            visible: text !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 15
            text: share.reason
        }

        Button {
            objectName: "doneButton"
            visible: share.finished
            anchors.horizontalCenter: parent.horizontalCenter
            highlighted: true
            height: Math.max(implicitHeight, 44)
            text: share.buttonText
            // Taken by the keyboard as soon as it shows.
            onVisibleChanged: if (visible) forceActiveFocus()
            onClicked: share.done()
        }
    }
}
