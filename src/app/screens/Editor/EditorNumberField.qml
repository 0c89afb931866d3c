import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// A labelled number entry: the label with the field at the trailing edge, or the label above the
// field at large text sizes. It shows `value`, text the caller writes in the device's own number
// format, and hands what was typed to `committed` when editing finishes; the caller parses it, so
// text that is no number changes nothing.
GridLayout {
    id: row

    property string key
    property string value

    signal committed(string text)

    Layout.fillWidth: true
    columns: Theme.largeText ? 1 : 2
    rowSpacing: Theme.spacingGroup
    columnSpacing: Theme.spacingInline

    Body {
        text: Texts.t(row.key, Texts.revision)
    }
    TextField {
        id: field
        objectName: row.objectName + "Input"
        Layout.fillWidth: Theme.largeText
        Layout.maximumWidth: Theme.largeText ? Infinity : Theme.numberFieldMaximumWidth
        Layout.preferredWidth: Theme.numberFieldMaximumWidth
        text: row.value
        placeholderText: "0"
        horizontalAlignment: Theme.largeText ? Text.AlignLeft : Text.AlignRight
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        selectByMouse: true
        Accessible.name: Texts.t(row.key, Texts.revision)
        // Leaving the field untouched is no edit. After one, it shows what is stored, also when
        // the typed text changed nothing.
        onEditingFinished: {
            if (text === row.value)
                return
            row.committed(text)
            text = Qt.binding(() => row.value)
        }
    }
}
