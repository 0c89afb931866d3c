import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// A setting that is on or off: its title wraps beside the switch. `toggled` reports the user's
// choice; `checked` follows the caller.
RowLayout {
    id: row

    property string text
    property bool checked

    signal toggled(bool on)

    Layout.fillWidth: true
    spacing: Theme.spacingGroup

    Body {
        text: row.text
        Accessible.ignored: true
    }
    Switch {
        id: control
        objectName: row.objectName + "Switch"
        checked: row.checked
        Accessible.name: row.text
        onToggled: {
            const on = checked
            // The caller's value decides what shows.
            checked = Qt.binding(() => row.checked)
            row.toggled(on)
        }
    }
}
