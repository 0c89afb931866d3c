import QtQuick
import QtQuick.Controls

// A borderless button showing one symbol; `label` is what an assistive tool reads for it.
ToolButton {
    id: button

    property string symbol
    property string label
    property int size: Theme.iconMedium
    property color tint: Theme.accent

    implicitWidth: Math.max(Theme.iconButtonSize, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.iconButtonSize, implicitContentHeight + topPadding + bottomPadding)
    text: label
    display: AbstractButton.IconOnly
    focusPolicy: Qt.StrongFocus
    Accessible.name: label

    contentItem: Icon {
        name: button.symbol
        size: button.size
        color: button.enabled ? button.tint : Theme.secondary
        opacity: button.enabled ? 1 : Theme.disabledOpacity
    }

    FocusRing {
        visible: button.visualFocus
        anchors.margins: 0
        radius: height / 2
    }
}
