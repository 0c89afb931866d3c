import QtQuick
import QtQuick.Layouts
import Brevanta

// A choice among a few options: its title, then a menu as wide as its longest option, beside
// the title where both fit and below it where they do not. `chosen` reports the user's pick;
// `currentIndex` follows the caller (-1 shows no option).
GridLayout {
    id: row

    property string text
    property var options: []
    property int currentIndex: -1

    signal chosen(int index)

    Layout.fillWidth: true
    columns: title.implicitWidth + columnSpacing + box.implicitWidth <= width ? 2 : 1
    columnSpacing: Theme.spacingGroup
    rowSpacing: Theme.spacingInline

    Body {
        id: title
        text: row.text
        Accessible.ignored: true
    }
    Picker {
        id: box
        objectName: row.objectName + "Box"
        Layout.alignment: row.columns === 2 ? Qt.AlignRight : Qt.AlignLeft
        Layout.maximumWidth: row.width
        model: row.options
        currentIndex: row.currentIndex
        Accessible.name: row.text
        onActivated: index => {
            currentIndex = Qt.binding(() => row.currentIndex)
            row.chosen(index)
        }
    }
}
