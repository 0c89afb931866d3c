import QtQuick
import QtQuick.Layouts

// Rows of a list on one rounded panel, under a header when it has one.
ColumnLayout {
    id: group

    property string header
    default property alias rows: body.data

    Layout.fillWidth: true
    spacing: Theme.spacingInline

    Caption {
        visible: group.header !== ""
        Layout.leftMargin: Theme.paddingControlSide
        Layout.rightMargin: Theme.paddingControlSide
        text: group.header
        font.weight: Font.DemiBold
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight
        radius: Theme.radiusDialog
        color: Theme.surface

        ColumnLayout {
            id: body
            width: parent.width
            spacing: 0
        }
    }
}
