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
    // Where rows must keep one height, as in a grid: the title ends in an ellipsis after this many
    // lines. No limit while 0.
    property int titleLines: 0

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
            maximumLineCount: row.titleLines > 0 ? row.titleLines : undefined
            elide: Text.ElideRight
        }
        Caption {
            objectName: "itemDetail"
            text: row.detail
            font.pixelSize: Theme.caption
            // Its values never break: the line wraps between them only.
            wrapMode: Text.WordWrap
        }
    }
}
