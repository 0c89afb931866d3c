import QtQuick

// The ring around a control that has the keyboard focus: put it in the control's background and
// bind `visible` to the control's visualFocus.
Rectangle {
    objectName: "focusRing"

    // The corner radius of the shape it surrounds.
    property real innerRadius: 0

    anchors.fill: parent
    anchors.margins: -(Theme.focusRingGap + Theme.focusRingWidth)
    radius: innerRadius > 0 ? innerRadius + Theme.focusRingGap + Theme.focusRingWidth : 0
    color: "transparent"
    border.width: Theme.focusRingWidth
    border.color: Theme.focusRing
}
