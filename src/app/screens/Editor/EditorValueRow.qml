import QtQuick
import QtQuick.Layouts
import Brevanta

// A title with its value at the trailing edge.
RowLayout {
    id: row

    property string text
    property string value

    Layout.fillWidth: true
    spacing: Theme.spacingGroup

    Body { text: row.text }
    Body {
        objectName: row.objectName + "Value"
        Layout.fillWidth: false
        text: row.value
        color: Theme.secondary
    }
}
