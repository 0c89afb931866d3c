import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// A text button in a navigation bar, in the accent colour; a title too long for its side of the
// bar wraps instead of being cut.
ToolButton {
    id: button

    // Narrower than its title only when the bar's side is.
    Layout.fillWidth: true
    Layout.maximumWidth: implicitWidth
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
