import QtQuick
import QtQuick.Controls
import Brevanta

// Offers `urls` to the desktop's ways of sharing, as a menu; it reports nothing back. An entry
// whose desktop service does not answer says so in the alert.
Menu {
    id: sheet
    objectName: "shareMenu"

    property var urls: []

    // The desktop's close key closes it as Escape does.
    Shortcut {
        sequences: [StandardKey.Close] // qmllint disable unqualified
        enabled: sheet.opened
        onActivated: sheet.close()
    }

    DesktopShare {
        id: desktop
        onUnavailable: message => AppModel.error = message
    }

    MenuItem {
        objectName: "shareOpenWith"
        text: Texts.t("share.open", Texts.revision)
        // The chooser opens one file.
        enabled: sheet.urls.length === 1
        onTriggered: desktop.openWith(sheet.urls[0])
    }
    MenuItem {
        objectName: "shareShowInFolder"
        text: Texts.t("share.folder", Texts.revision)
        onTriggered: desktop.showInFolder(sheet.urls)
    }
    MenuItem {
        objectName: "shareCopy"
        text: Texts.t("share.copy", Texts.revision)
        onTriggered: desktop.copy(sheet.urls)
    }
}
