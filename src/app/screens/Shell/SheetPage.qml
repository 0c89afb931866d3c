import QtQuick
import Brevanta

// A sheet's page with an action at the trailing end of the bar above it, and a way to close the
// sheet from within, as a Done button does.
NavigationPage {
    id: page

    // The action's title; no action while empty.
    property string actionTitle

    signal actionTriggered()
    signal closeRequested()

    trailing: BarButton {
        objectName: "toolbarAction"
        text: page.actionTitle
        visible: text !== ""
        onClicked: page.actionTriggered()
    }
}
