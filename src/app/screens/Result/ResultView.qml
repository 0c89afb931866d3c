import QtQuick
import Brevanta

// One finished file of the library, by its item's id.
ScreenPlaceholder {
    objectName: "resultView"
    required property string itemId
    titleKey: "result"
}
