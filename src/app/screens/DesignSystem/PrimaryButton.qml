import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The full-width prominent action; a long title wraps instead of being cut.
Button {
    id: button

    property string title
    property string symbol

    Layout.fillWidth: true
    topPadding: 12
    bottomPadding: 12
    leftPadding: 16
    rightPadding: 16

    contentItem: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Icon {
            name: button.symbol
            color: "white"
            size: Theme.headline + 4
        }
        Label {
            Layout.maximumWidth: button.availableWidth - 40
            text: button.title
            color: "white"
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item { Layout.fillWidth: true }
    }

    background: Rectangle {
        implicitHeight: 52
        radius: 16
        color: button.down ? Qt.darker(Theme.buttonFill, 1.2) : Theme.buttonFill
    }
}
