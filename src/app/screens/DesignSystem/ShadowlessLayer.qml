import QtQuick

// Where the software renderer draws, draws a Material part without the shadow of its layer: the
// shadow is a shader effect that draws the part too, and that renderer draws no shader effects,
// so the part would vanish. Put it in the control that holds the part.
Item {
    id: shadowless

    property Item part

    Binding {
        target: shadowless.part
        property: "layer.enabled"
        value: false
        when: shadowless.part && shadowless.GraphicsInfo.api === GraphicsInfo.Software
    }
}
