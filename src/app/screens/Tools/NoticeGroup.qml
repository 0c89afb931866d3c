import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// One licence notice under its title, which opens and closes it. Its text is read anew at every
// opening and is laid out left to right in every language, as it is written.
ColumnLayout {
    id: group

    property string noticeId
    property string title
    property bool expanded: false

    Layout.fillWidth: true
    spacing: Theme.spacingGroup

    onExpandedChanged: {
        if (expanded)
            reader.read()
    }

    NoticeReader {
        id: reader
        folder: HelpModel.noticeFolder
        noticeId: group.noticeId
    }

    AbstractButton {
        id: header
        objectName: "notice." + group.noticeId
        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        text: group.title
        Accessible.role: Accessible.Button
        Accessible.checkable: true
        Accessible.checked: group.expanded
        onClicked: group.expanded = !group.expanded

        contentItem: RowLayout {
            spacing: Theme.spacingInline
            Body {
                text: header.text
            }
            // Points along the reading direction while closed, down while open.
            Icon {
                name: "chevron.right"
                size: Theme.iconSmall
                color: Theme.accent
                rotation: group.expanded ? 90 : (header.mirrored ? 180 : 0)
            }
        }
        background: Item {
            FocusRing { visible: header.visualFocus }
        }
    }

    TextEdit {
        objectName: "noticeText." + group.noticeId
        visible: group.expanded
        Layout.fillWidth: true
        LayoutMirroring.enabled: false
        horizontalAlignment: TextEdit.AlignLeft
        readOnly: true
        selectByMouse: true
        persistentSelection: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        text: reader.text
        font.pixelSize: Theme.footnote
        color: Theme.text
        selectionColor: Theme.accent
        selectedTextColor: Theme.onAccent
    }
}
