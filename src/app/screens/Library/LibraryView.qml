import QtQuick
import Brevanta

ScreenPlaceholder {
    objectName: "libraryView"
    titleKey: "library"
}
