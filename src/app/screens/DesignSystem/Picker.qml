import QtQuick
import QtQuick.Controls

// A choice among a few entries, as wide as its longest. Its arrow comes from the icon font:
// Material's arrow picture is never freed under Qt 6.4's software renderer.
ComboBox {
    id: picker

    implicitContentWidthPolicy: ComboBox.WidestText
    // Room between the longest entry and the arrow, which the style leaves at none.
    spacing: Theme.spacingInline

    // In the padding that the style keeps beside the text for it, so it never covers the text.
    indicator: Icon {
        x: picker.mirrored ? picker.padding : picker.width - width - picker.padding
        y: picker.topPadding + (picker.availableHeight - height) / 2
        name: "chevron.down"
        color: picker.enabled ? Theme.text : Theme.secondary
    }

    ShadowlessLayer {
        part: picker.popup.background
    }

    FocusRing {
        visible: picker.visualFocus
        anchors.margins: 0
    }
}
