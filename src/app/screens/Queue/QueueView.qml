import QtQuick
import Brevanta

ScreenPlaceholder {
    objectName: "queueView"
    titleKey: "queue"
}
