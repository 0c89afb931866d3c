import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts

// A setting that is on or off, as a form shows it: its text at the leading edge, wrapping when
// long, and the switch at the trailing edge.
Switch {
    id: control

    Layout.fillWidth: true
    font.pixelSize: Theme.body
    leftPadding: 0
    rightPadding: 0

    // Material's own, moved to the trailing edge.
    indicator: SwitchIndicator {
        x: control.mirrored ? control.leftPadding : control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        control: control

        ShadowlessLayer {
            part: parent.handle
        }

        Ripple {
            x: parent.handle.x + parent.handle.width / 2 - width / 2
            y: parent.handle.y + parent.handle.height / 2 - height / 2
            width: Theme.switchHalo
            height: Theme.switchHalo
            pressed: control.pressed
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control.checked ? control.Material.highlightedRippleColor
                                   : control.Material.rippleColor
        }
    }

    // The app's ring around the whole setting, beside Material's halo on the handle.
    FocusRing {
        visible: control.visualFocus
        innerRadius: Theme.focusRingGap
    }

    contentItem: WrappedLabel {
        text: control.text
        font: control.font
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.mirrored ? 0 : control.indicator.width + control.spacing
    }
}
