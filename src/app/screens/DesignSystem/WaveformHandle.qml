import QtQuick
import Brevanta

// One trim handle of the waveform: it follows the pointer from the first touch, assistive tools
// step it as a slider, and it takes the keyboard focus in turn, where Left and Right step it
// (further with Shift). Time runs left to right in every language, so the keys are never mirrored.
Item {
    id: handle

    required property WaveformView canvas
    required property bool start
    readonly property real time: start ? canvas.rangeStart : canvas.rangeEnd
    property bool dragging: false

    // What an assistive tool reads and steps through the slider role.
    readonly property real value: time
    readonly property real minimumValue: 0
    readonly property real maximumValue: canvas.duration
    readonly property real stepSize: 0.1

    objectName: start ? "trimStartHandle" : "trimEndHandle"
    x: (start ? canvas.startHandleCentre : canvas.endHandleCentre) - width / 2
    width: canvas.handleWidth
    height: canvas.height

    Accessible.role: Accessible.Slider
    Accessible.name: Texts.t(start ? "trim.start" : "trim.end", Texts.revision)
    Accessible.description: canvas.secondsText(time, Texts.revision)
    Accessible.onIncreaseAction: canvas.stepHandle(start, true)
    Accessible.onDecreaseAction: canvas.stepHandle(start, false)

    activeFocusOnTab: true
    Keys.onLeftPressed: event => handle.canvas.keyStepHandle(
                            handle.start, false, (event.modifiers & Qt.ShiftModifier) !== 0)
    Keys.onRightPressed: event => handle.canvas.keyStepHandle(
                             handle.start, true, (event.modifiers & Qt.ShiftModifier) !== 0)

    Rectangle {
        anchors.centerIn: parent
        width: Theme.trimGripWidth
        height: Theme.trimGripHeight
        radius: Theme.trimGripRadius
        color: Theme.accent

        FocusRing {
            innerRadius: parent.radius
            visible: handle.activeFocus
        }

        Icon {
            anchors.centerIn: parent
            name: handle.start ? "arrow.right.to.line" : "arrow.left.to.line"
            size: Theme.caption
            font.bold: true
            color: Theme.onAccent
        }
    }

    MouseArea {
        anchors.fill: parent
        // The scroller must not take a drag that began on a handle.
        preventStealing: true

        function follow(mouse) {
            if (!handle.dragging) {
                handle.dragging = true
                handle.canvas.gestureStart()
            }
            const x = mapToItem(handle.canvas, mouse.x, mouse.y).x
            handle.canvas.moveHandle(handle.start, handle.canvas.duration * (x / handle.canvas.width))
        }

        onPressed: mouse => follow(mouse)
        onPositionChanged: mouse => follow(mouse)
        onReleased: handle.dragging = false
        onCanceled: handle.dragging = false
    }
}
