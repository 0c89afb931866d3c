import QtQuick
import Brevanta

// A saved preset's row, fed by the preset list's roles. It asks for the preset's menu on a right
// click, a press and hold, or the menu key (Shift+F10 too).
ProfileRow {
    id: saved

    required property string presetId
    required property string name
    required property string summary
    required property bool favorite

    signal menuRequested(real x, real y)

    objectName: "preset." + presetId
    text: name
    detail: summary
    marked: favorite

    onPressAndHold: menuRequested(width / 2, height / 2)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            saved.menuRequested(saved.width / 2, saved.height / 2)
            event.accepted = true
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => saved.menuRequested(eventPoint.position.x, eventPoint.position.y)
    }
}
