import QtQuick
import QtQuick.Controls
import Brevanta

// A sheet's page with an action at the trailing end of the bar above it, and a way to close the
// sheet from within, as a Done button does.
NavigationPage {
    id: page

    // The action's title; no action while empty.
    property string actionTitle

    signal actionTriggered()
    signal closeRequested()

    trailing: ToolButton {
        id: action
        objectName: "toolbarAction"
        text: page.actionTitle
        visible: text !== ""
        font.capitalization: Font.MixedCase
        onClicked: page.actionTriggered()
        FocusRing {
            visible: action.visualFocus
            innerRadius: Theme.radiusControl
        }
    }
}
