import QtQuick
import QtQuick.Controls
import Brevanta

// An audio file's peaks, zoomed and scrolled sideways, with the selection's band and trim handles.
// Time runs from left to right in every language. The caller binds the figures and hears of taps,
// handle moves and the start of each handle gesture through the signals; `seekable` and
// `trimmable` say whether it listens to them.
Item {
    id: root

    property var values: []
    property bool hasSelection: false
    property real selectionStart: 0
    property real selectionEnd: 0
    property real duration: 0
    property real playhead: 0
    property real zoom: 1
    property real analysisProgress: 1
    property bool seekable: false
    property bool trimmable: false

    signal selectionChange(real start, real end)
    signal seek(real seconds)
    signal gestureStart()

    implicitHeight: view.height + bar.height
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // Scrolls a zoomed waveform so that the handle with the keyboard focus stays in view as it
    // takes the focus and as keys move it.
    function reveal(handle: Item) {
        if (!handle.activeFocus)
            return
        if (handle.x < scroller.contentX)
            scroller.contentX = handle.x
        else if (handle.x + handle.width > scroller.contentX + scroller.width)
            scroller.contentX = handle.x + handle.width - scroller.width
    }

    Flickable {
        id: scroller
        objectName: "audioWaveformScroller"
        width: parent.width
        height: view.height
        contentWidth: view.width
        contentHeight: view.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // A zoomed waveform is a stop of its own, where Left and Right scroll it. Time runs left
        // to right in every language, so the keys are never mirrored.
        activeFocusOnTab: contentWidth > width
        Keys.onLeftPressed: bar.decrease()
        Keys.onRightPressed: bar.increase()
        // Below the canvas, never over its bars.
        ScrollBar.horizontal: ScrollBar {
            id: bar
            objectName: "audioWaveformScrollBar"
            parent: root
            anchors.top: scroller.bottom
            anchors.left: scroller.left
            anchors.right: scroller.right
            policy: ScrollBar.AlwaysOn
        }

        WaveformView {
            id: view
            objectName: "audioWaveform"
            width: view.contentWidth(scroller.width, root.zoom)
            values: root.values
            hasSelection: root.hasSelection
            selectionStart: root.selectionStart
            selectionEnd: root.selectionEnd
            duration: root.duration
            playhead: root.playhead
            analysisProgress: root.analysisProgress
            seekable: root.seekable
            trimmable: root.trimmable
            accentColor: Theme.accent
            secondaryColor: Theme.secondaryLabel
            primaryColor: Theme.text

            onSelectionChange: (start, end) => root.selectionChange(start, end)
            onSeek: seconds => root.seek(seconds)
            onGestureStart: root.gestureStart()

            Accessible.role: Accessible.Graphic
            Accessible.name: Texts.t("waveform", Texts.revision)
            Accessible.description: view.rangeText(view.rangeStart, view.rangeEnd, Texts.revision)

            TapHandler {
                onTapped: point => view.tap(point.position.x)
            }

            // Above the canvas, so a touch on a handle drags it instead of seeking.
            WaveformHandle {
                id: startHandle
                canvas: view
                start: true
                visible: root.hasSelection && root.trimmable
                onActiveFocusChanged: root.reveal(startHandle)
                onXChanged: root.reveal(startHandle)
            }
            WaveformHandle {
                id: endHandle
                canvas: view
                start: false
                visible: root.hasSelection && root.trimmable
                onActiveFocusChanged: root.reveal(endHandle)
                onXChanged: root.reveal(endHandle)
            }
        }
    }

    FocusRing {
        anchors.fill: scroller
        visible: scroller.activeFocus
    }
}
