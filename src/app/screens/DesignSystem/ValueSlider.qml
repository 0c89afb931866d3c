import QtQuick
import QtQuick.Controls

// A value along a track, set by dragging or by the arrow keys; the app's ring shows where the
// keyboard is, not only Material's faint halo.
Slider {
    id: slider

    FocusRing {
        visible: slider.visualFocus
        anchors.margins: 0
        radius: height / 2
    }
}
