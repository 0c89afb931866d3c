import QtQuick
import QtQuick.Controls

// A borderless action shown by its title alone, written as the title is, not in capitals.
Button {
    id: button

    flat: true
    font.capitalization: Font.MixedCase

    // Around the shape the style draws, inside the button's insets.
    FocusRing {
        parent: button.background
        visible: button.visualFocus
    }
}
