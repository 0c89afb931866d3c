import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A full-width rounded panel around the caller's content, which sits at the leading edge.
Pane {
    padding: Theme.paddingCard
    Layout.fillWidth: true
    background: Rectangle {
        radius: Theme.radiusCard
        color: Theme.surface
    }
}
