import QtQuick
import QtQuick.Layouts
import Brevanta

// One library item as the list and the grid show it: its symbol beside its title and, under the
// title, the format, duration and size.
RowLayout {
    id: row

    property string symbol
    property string title
    property string detail

    spacing: Theme.spacingCard

    Icon {
        objectName: "itemSymbol"
        Layout.preferredWidth: Theme.itemSymbolFrame
        Layout.preferredHeight: Theme.itemSymbolFrame
        name: row.symbol
        size: Theme.title2
        color: Theme.accent
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.itemLineSpacing
        Heading {
            objectName: "itemTitle"
            text: row.title
            // A name without spaces still wraps rather than running out of the row.
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        Caption {
            objectName: "itemDetail"
            text: row.detail
            font.pixelSize: Theme.caption
        }
    }
}
