import QtQuick
import QtQuick.Controls

// A sheet's page with an action at the trailing end of the bar above it, and a way to close the
// sheet from within, as a Done button does.
Page {
    // The action's title; no action while empty.
    property string actionTitle

    signal actionTriggered()
    signal closeRequested()
}
