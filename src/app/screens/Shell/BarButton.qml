import QtQuick
import QtQuick.Controls
import Brevanta

// A text button in a navigation bar, in the accent colour; a title too long for its share of a
// narrow window wraps instead of being cut.
ToolButton {
    id: button

    width: Math.min(implicitWidth, Window.width * Theme.barButtonFraction)
    leftPadding: Theme.paddingControl
    rightPadding: Theme.paddingControl
    font.pixelSize: Theme.headline
    font.capitalization: Font.MixedCase

    contentItem: Label {
        text: button.text
        font: button.font
        color: Theme.accent
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    FocusRing {
        visible: button.visualFocus
        innerRadius: Theme.radiusControl
    }
}
