import QtQuick
import QtQuick.Controls

// A page of a navigation stack that puts controls into the stack's bar while it is on top:
// `leading` at the start, beside the way back, and `trailing` at the end.
Page {
    property Item leading
    property Item trailing
}
