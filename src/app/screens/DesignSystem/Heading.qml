import QtQuick

// A title: the headline style unless the caller picks a larger one.
WrappedLabel {
    font.pixelSize: Theme.headline
    font.weight: Font.DemiBold
}
