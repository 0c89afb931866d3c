import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A full-width rounded panel around the caller's content, which sits at the leading edge.
Pane {
    padding: 20
    Layout.fillWidth: true
    background: Rectangle {
        radius: 22
        color: Theme.surface
    }
}
