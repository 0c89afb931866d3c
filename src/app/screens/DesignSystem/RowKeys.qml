import QtQuick

// The desktop's keys on the focused row of a list. The row forwards its keys here
// (Keys.forwardTo: [rowKeys]) and answers the signals of what it offers: Enter opens it, Delete
// asks to delete it, F2 renames it, the menu key or Shift+F10 opens its menu. Up and Down make the
// row before or after the current one of `view` and give it the focus as Tab does, so that its
// ring shows. A key for something the row does not offer passes on.
//
// `view` is a ListView, or anything with the same `currentIndex`, `count` and `itemAtIndex()`.
// The list is one stop of Tab: only its current row, and the row that has the focus, take the
// focus from Tab.
Item {
    id: keys

    property var view
    property bool opens: true
    property bool removable: false
    property bool renamable: false
    property bool hasMenu: false

    signal openAsked()
    signal removeAsked()
    signal renameAsked()
    signal menuAsked()

    function step(by: int) {
        const next = view.currentIndex + by
        if (next < 0 || next >= view.count)
            return
        // Focused before it becomes current: a view gives its current row the focus without a
        // keyboard reason, and so without a ring.
        view.positionViewAtIndex?.(next, ListView.Contain)
        view.itemAtIndex(next)?.forceActiveFocus(Qt.TabFocusReason)
        view.currentIndex = next
    }

    // Answers a key of what the row offers; false for any other key.
    function answer(event: KeyEvent): bool {
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Down:
            if (!view)
                return false
            step(event.key === Qt.Key_Up ? -1 : 1)
            return true
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (opens)
                openAsked()
            return opens
        case Qt.Key_Delete:
            if (removable)
                removeAsked()
            return removable
        case Qt.Key_F2:
            if (renamable)
                renameAsked()
            return renamable
        case Qt.Key_Menu:
        case Qt.Key_F10:
            if (!hasMenu || (event.key === Qt.Key_F10 && !(event.modifiers & Qt.ShiftModifier)))
                return false
            menuAsked()
            return true
        }
        return false
    }

    Keys.onPressed: event => event.accepted = answer(event)
}
