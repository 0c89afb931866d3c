import QtQuick

// One symbol of the icon table, sized like text.
Text {
    property string name
    property int size: Theme.iconMedium

    text: Icons.glyph(name)
    font.family: Icons.family
    font.pixelSize: size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    Accessible.ignored: true
}
