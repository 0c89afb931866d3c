import QtQuick

// Running text in the body style.
WrappedLabel {
    font.pixelSize: Theme.body
}
