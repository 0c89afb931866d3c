import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// A typed number in the device's own number format: its title and a short field at the trailing
// edge, or the title above the field at large text sizes. What is typed is handed on when editing
// finishes; the field then shows `value`, the text of what is stored.
GridLayout {
    id: row

    property string text
    property string value

    signal committed(string text)

    Layout.fillWidth: true
    columns: Theme.largeText ? 1 : 2
    columnSpacing: Theme.spacingGroup
    rowSpacing: Theme.spacingGroup

    Body {
        text: row.text
        Accessible.ignored: true
    }
    TextField {
        id: field
        objectName: row.objectName + "Field"
        Layout.fillWidth: Theme.largeText
        Layout.preferredWidth: Theme.largeText ? -1 : Theme.numberFieldWidth
        Layout.alignment: Qt.AlignRight
        horizontalAlignment: Theme.largeText ? TextInput.AlignLeft : TextInput.AlignRight
        text: row.value
        placeholderText: "0"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        Accessible.name: row.text
        onEditingFinished: {
            row.committed(text)
            text = Qt.binding(() => row.value)
        }
    }
}
