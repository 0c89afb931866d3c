import QtQuick

// Scrolls `flickable` so that the item inside it that takes the keyboard focus is shown whole,
// with a margin around it for its focus ring. An item already shown whole stays where it is, so
// that a click lands where the person aimed.
Item {
    id: scroller

    property Flickable flickable
    readonly property Item focused: Window.activeFocusItem

    onFocusedChanged: reveal(focused)

    function inside(item: Item): bool {
        for (let step = item; step; step = step.parent) {
            if (step === flickable.contentItem)
                return true
        }
        return false
    }

    function reveal(item: Item) {
        if (!item || !flickable || !inside(item))
            return
        const area = item.mapToItem(flickable.contentItem, 0, 0, item.width, item.height)
        if (area.y >= flickable.contentY
                && area.y + area.height <= flickable.contentY + flickable.height)
            return
        const top = area.y - Theme.paddingCard
        const bottom = area.y + area.height + Theme.paddingCard
        let y = flickable.contentY
        if (top < y)
            y = top
        else if (bottom > y + flickable.height)
            y = bottom - flickable.height
        flickable.contentY = Math.max(0, Math.min(y, flickable.contentHeight - flickable.height))
    }
}
