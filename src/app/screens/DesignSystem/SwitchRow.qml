import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A setting that is on or off, as a form shows it: its text at the leading edge, wrapping when
// long, and the switch at the trailing edge.
Switch {
    id: control

    readonly property real indicatorSpace: indicator.width + spacing

    Layout.fillWidth: true
    font.pixelSize: Theme.body
    padding: 0
    indicator.x: mirrored ? leftPadding : width - indicator.width - rightPadding

    contentItem: WrappedLabel {
        text: control.text
        font: control.font
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.mirrored ? control.indicatorSpace : 0
        rightPadding: control.mirrored ? 0 : control.indicatorSpace
    }
}
