import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The full-width prominent action; a long title wraps instead of being cut. `bordered` gives the
// lighter look of a second action: the accent on a tint of it.
Button {
    id: button

    property string title
    property string symbol
    property bool bordered: false

    readonly property color foreground: bordered ? Theme.accent : Theme.buttonTitle

    Layout.fillWidth: true
    opacity: enabled ? 1 : Theme.disabledOpacity
    topPadding: Theme.paddingControl
    bottomPadding: Theme.paddingControl
    leftPadding: Theme.paddingControlSide
    rightPadding: Theme.paddingControlSide
    text: title
    font.pixelSize: Theme.headline
    font.weight: Font.DemiBold
    font.capitalization: Font.MixedCase

    contentItem: RowLayout {
        spacing: Theme.spacingInline
        Item { Layout.fillWidth: true }
        Icon {
            visible: button.symbol !== ""
            name: button.symbol
            color: button.foreground
            size: Theme.iconMedium
        }
        // A button as wide as its container wraps a title longer than that; one as wide as its
        // title never needs to.
        Label {
            Layout.maximumWidth: button.Layout.fillWidth
                                 ? button.availableWidth
                                   - (button.symbol !== "" ? Theme.iconMedium + Theme.spacingInline : 0)
                                 : Infinity
            text: button.title
            color: button.foreground
            font: button.font
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item { Layout.fillWidth: true }
    }

    background: Rectangle {
        implicitHeight: Theme.controlHeight
        radius: Theme.radiusControl
        color: button.bordered ? (button.down ? Theme.tintPressed : Theme.tint)
                               : (button.down ? Theme.buttonFillPressed : Theme.buttonFill)
        FocusRing {
            visible: button.visualFocus
            innerRadius: Theme.radiusControl
        }
    }
}
