import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// A titled text field; every keystroke is handed on.
ColumnLayout {
    id: row

    property string text
    property string value

    signal edited(string text)

    Layout.fillWidth: true
    spacing: Theme.spacingTight

    Caption { text: row.text }
    TextField {
        objectName: row.objectName + "Field"
        Layout.fillWidth: true
        text: row.value
        placeholderText: row.text
        Accessible.name: row.text
        onTextEdited: row.edited(text)
    }
}
