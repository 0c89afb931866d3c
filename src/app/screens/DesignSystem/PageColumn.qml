import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A page's column, the one item declared inside: centred, no wider than `maximumWidth`, with room
// around it, and scrolling when the page is too short for it. The control that takes the keyboard
// focus is kept in view.
ScrollView {
    id: page

    property real maximumWidth: Theme.pageMaximumWidth
    // The least room beside the column, and the room above and below it.
    property real sideMargin: Theme.paddingCard
    property real endMargin: Theme.spacingSection
    default property alias column: frame.data

    contentWidth: availableWidth
    contentHeight: frame.implicitHeight + 2 * endMargin
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    ColumnLayout {
        id: frame
        width: Math.min(page.availableWidth - 2 * page.sideMargin, page.maximumWidth)
        x: Math.round((page.availableWidth - width) / 2)
        y: page.endMargin
    }

    FocusScroller {
        flickable: page.contentItem as Flickable
    }
}
