import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Text that wraps and starts at the leading edge, which mirrors in right-to-left languages. Given
// `balancedIn`, the width it is laid out in, its lines are evened out, so that a last line never
// holds a lone word.
Label {
    id: label

    property real balancedIn: 0

    readonly property int words: text.split(/\s+/).length
    readonly property int lines: Math.max(1, Math.ceil(metrics.advanceWidth / Math.max(1, balancedIn)))

    Layout.fillWidth: true
    // The same number of lines, each a fair share of the text and one average word more, so the
    // wrapping never needs one more line. Texts without spaces wrap anywhere and are left alone.
    Layout.maximumWidth: balancedIn > 0 && words > 1
                         ? Math.ceil(metrics.advanceWidth / lines + metrics.advanceWidth / words)
                         : Infinity
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
    color: Theme.text

    TextMetrics {
        id: metrics
        font: label.font
        text: label.balancedIn > 0 ? label.text : ""
    }
}
