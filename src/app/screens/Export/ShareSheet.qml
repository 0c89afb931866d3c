import QtQuick

// Offers `urls` to the desktop's ways of sharing; it reports nothing back.
QtObject {
    property var urls: []

    function open() {
    }
}
