import QtQuick

// Saves copies of `urls` to a place the user chooses; `completed` says whether one was chosen and
// every copy landed.
QtObject {
    property var urls: []

    signal completed(bool exported)

    function open() {
        completed(false)
    }
}
