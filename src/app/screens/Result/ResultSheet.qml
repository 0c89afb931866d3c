pragma ComponentBehavior: Bound
import QtQuick
import Brevanta

// The result screen of one library item in a sheet of its own, with the screen's Done in the
// sheet's bar: open while `itemId` names an item; it keeps its item while it closes.
Sheet {
    id: sheet

    property string itemId
    property string shownItem

    // Only once the page will find its item.
    shown: itemId !== "" && shownItem === itemId
    onItemIdChanged: {
        if (itemId !== "")
            shownItem = itemId
    }
    page: ResultView { itemId: sheet.shownItem }
}
