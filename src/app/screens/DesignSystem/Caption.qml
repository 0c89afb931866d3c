import QtQuick

// A note, caption or subtitle: small and in the secondary colour.
WrappedLabel {
    font.pixelSize: Theme.footnote
    color: Theme.secondary
}
