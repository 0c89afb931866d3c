import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The title of a group that opens and closes, with a chevron that shows which.
ItemDelegate {
    id: disclosure

    property bool expanded: false

    Layout.fillWidth: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 0
    rightPadding: 0
    font.pixelSize: Theme.body
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: RowLayout {
        spacing: Theme.spacingInline
        Body {
            text: disclosure.text
            color: Theme.accent
        }
        Icon {
            name: disclosure.expanded ? "chevron.down"
                                       : disclosure.LayoutMirroring.enabled ? "chevron.left" : "chevron.right"
            size: Theme.iconSmall
            color: Theme.accent
        }
    }
    background: Item {
        FocusRing {
            visible: disclosure.visualFocus
            innerRadius: Theme.focusRingGap
        }
    }
}
