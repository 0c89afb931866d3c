import QtQuick
import Brevanta

ScreenPlaceholder {
    objectName: "settingsView"
    titleKey: "settings"
}
