import QtQuick
import Brevanta

ScreenPlaceholder {
    objectName: "toolsView"
    titleKey: "tools"
}
