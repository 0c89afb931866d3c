import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A full-width tappable panel on the surface colour; by default its symbol beside its text, in the
// headline style. Callers with other content replace contentItem.
AbstractButton {
    id: tile

    property string symbol

    Layout.fillWidth: true
    padding: Theme.paddingCard

    contentItem: RowLayout {
        spacing: Theme.spacingGroup
        Icon {
            name: tile.symbol
            size: Theme.iconMedium
            color: Theme.accent
        }
        Heading {
            text: tile.text
        }
    }

    background: Rectangle {
        radius: Theme.radiusTile
        color: Theme.surface
        FocusRing {
            visible: tile.visualFocus
            innerRadius: Theme.radiusTile
        }
    }
}
