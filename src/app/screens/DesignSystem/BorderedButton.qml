import QtQuick
import QtQuick.Controls

// A compact action beside other content: its title in the accent colour (red when it destroys
// something) on a tint of that colour. A long title wraps instead of being cut.
Button {
    id: button

    property bool destructive: false

    readonly property color foreground: destructive ? Theme.destructive : Theme.accent

    topPadding: Theme.spacingInline
    bottomPadding: Theme.spacingInline
    leftPadding: Theme.paddingControl
    rightPadding: Theme.paddingControl
    font.pixelSize: Theme.subheadline
    font.capitalization: Font.MixedCase

    contentItem: Label {
        text: button.text
        font: button.font
        color: button.foreground
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: Theme.radiusControl
        color: Qt.rgba(button.foreground.r, button.foreground.g, button.foreground.b,
                       button.down ? Theme.tintPressedOpacity : Theme.tintOpacity)
        FocusRing {
            visible: button.visualFocus
            innerRadius: Theme.radiusControl
        }
    }
}
