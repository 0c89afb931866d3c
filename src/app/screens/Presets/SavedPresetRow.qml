import QtQuick
import Brevanta

// A saved preset's row, fed by the preset list's roles. It asks for the preset's menu on a right
// click, a press and hold, or the menu key (Shift+F10 too); Delete asks for it with its delete
// entry chosen, as the mouse deletes; F2 asks to rename it.
ProfileRow {
    id: saved

    required property string presetId
    required property string name
    required property string summary
    required property bool favorite

    signal menuRequested(real x, real y)
    signal removeRequested()
    signal renameRequested()

    objectName: "preset." + presetId
    text: name
    detail: summary
    marked: favorite
    keys.removable: true
    keys.renamable: true
    keys.hasMenu: true

    onPressAndHold: menuRequested(width / 2, height / 2)
    Connections {
        target: saved.keys
        function onMenuAsked() { saved.menuRequested(saved.width / 2, saved.height / 2) }
        function onRemoveAsked() { saved.removeRequested() }
        function onRenameAsked() { saved.renameRequested() }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => saved.menuRequested(eventPoint.position.x, eventPoint.position.y)
    }
}
