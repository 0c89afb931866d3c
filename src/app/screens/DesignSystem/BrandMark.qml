import QtQuick
import QtQuick.Layouts

// The logo: five bars of a level meter and an arrow out of them.
RowLayout {
    spacing: Theme.spacingTight
    Accessible.ignored: true
    // A logo keeps its shape in right-to-left languages.
    LayoutMirroring.enabled: false

    Repeater {
        model: [16, 30, 43, 25, 16]
        Rectangle {
            required property int modelData
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 6
            implicitHeight: modelData
            radius: 3
            color: Theme.accent
        }
    }
    Icon {
        Layout.alignment: Qt.AlignVCenter
        name: "arrow.up.right"
        size: Theme.iconMark
        font.bold: true
        color: Theme.accent
    }
}
