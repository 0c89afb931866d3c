import QtQuick
import QtQuick.Controls

// A page that puts buttons of its own into its navigation stack's bar while it is on top:
// `leading` at the start, where a page further down shows the way back instead, and `trailing`
// at the end. The stack lays them out in the bar.
Page {
    property Item leading
    property Item trailing
}
