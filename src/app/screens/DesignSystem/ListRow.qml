import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One row of a ListGroup: a symbol when it has one, the title, which wraps, and a chevron on rows
// that lead to a page of their own.
AbstractButton {
    id: row

    property string symbol
    property bool leadsOn: false

    Layout.fillWidth: true
    focusPolicy: Qt.StrongFocus
    topPadding: Theme.paddingControl
    bottomPadding: Theme.paddingControl
    leftPadding: Theme.paddingControlSide
    rightPadding: Theme.paddingControlSide
    opacity: enabled ? 1 : Theme.disabledOpacity

    contentItem: RowLayout {
        spacing: Theme.spacingCard
        Icon {
            visible: row.symbol !== ""
            name: row.symbol
            color: Theme.accent
        }
        Body {
            text: row.text
        }
        Icon {
            visible: row.leadsOn
            name: "chevron.right"
            size: Theme.iconSmall
            color: Theme.secondary
            // Points along the reading direction.
            rotation: row.mirrored ? 180 : 0
        }
    }

    background: Rectangle {
        color: row.down ? Theme.tint : "transparent"
        // The line between this row and the one above it.
        Rectangle {
            visible: row.y > 0
            x: row.mirrored ? 0 : Theme.paddingControlSide
            width: parent.width - Theme.paddingControlSide
            height: Theme.outlineWidth
            color: Theme.outline
        }
        FocusRing {
            visible: row.visualFocus
            anchors.margins: 0
        }
    }
}
