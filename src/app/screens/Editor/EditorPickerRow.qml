import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// A choice among a few options: its title, then a menu of the option texts. `chosen` reports the
// user's pick; `currentIndex` follows the caller (-1 shows no option).
RowLayout {
    id: row

    property string text
    property var options: []
    property int currentIndex: -1

    signal chosen(int index)

    Layout.fillWidth: true
    spacing: Theme.spacingGroup

    Body {
        text: row.text
        Accessible.ignored: true
    }
    ComboBox {
        objectName: row.objectName + "Box"
        Layout.preferredWidth: Math.max(implicitWidth, Theme.pickerWidth)
        Layout.maximumWidth: row.width / 2
        model: row.options
        currentIndex: row.currentIndex
        Accessible.name: row.text
        onActivated: index => {
            currentIndex = Qt.binding(() => row.currentIndex)
            row.chosen(index)
        }
    }
}
