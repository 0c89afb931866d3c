import QtQuick
import QtQuick.Controls
import Brevanta

// A modal work sheet over the window, with a grab handle; `page` is its first page, made anew at
// each opening and dropped with the closing, so nothing a page holds outlives one opening. It
// shows whenever `shown` is true, and reports the user's dismissal through `dismissed`.
Popup {
    id: sheet

    property bool shown: false
    property Component page

    signal dismissed()

    parent: Overlay.overlay
    visible: shown
    modal: true
    focus: true
    x: Math.round((parent.width - width) / 2)
    y: Math.round(Math.min(Theme.sheetTopMargin, parent.height * Theme.sheetTopFraction))
    width: Math.min(parent.width, Theme.sheetMaximumWidth)
    height: parent.height - y
    padding: Theme.outlineWidth
    topPadding: Theme.grabHandleArea
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // A close that starts while the sheet is still asked for is the user's: the flag is cleared at
    // once, so that a request during the closing animation is a change that opens the sheet again.
    onAboutToHide: {
        if (shown)
            dismissed()
    }
    onAboutToShow: navigation.stack.replace(null, page, {}, StackView.Immediate)
    onClosed: {
        navigation.stack.clear(StackView.Immediate)
        if (shown)
            open()
    }

    Overlay.modal: Rectangle { color: Theme.scrim }

    background: Rectangle {
        color: Theme.background
        radius: Theme.radiusDialog
        border.width: Theme.outlineWidth
        border.color: Theme.outline
    }

    Rectangle {
        objectName: "grabHandle"
        parent: sheet.background
        anchors.horizontalCenter: parent.horizontalCenter
        y: Theme.grabHandleTop
        width: Theme.grabHandleWidth
        height: Theme.grabHandleHeight
        radius: height / 2
        color: Theme.grabHandle
    }

    NavigationStack {
        id: navigation
        anchors.fill: parent
    }

    // The desktop's close keys close the sheet as Escape does, which the pages treat as their Done
    // or Close; only the sheet on top, and not while a page of it can go back.
    Shortcut {
        sequences: [StandardKey.Close] // qmllint disable unqualified
        enabled: sheet.opened && navigation.stack.depth === 1
        onActivated: sheet.close()
    }

    // A SheetPage closes the sheet from within.
    Connections {
        readonly property var closing: navigation.stack.currentItem
        target: closing
        ignoreUnknownSignals: true
        function onCloseRequested() { sheet.close() }
    }
}
