pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Brevanta

// A row that a swipe from its trailing edge deletes: the swipe uncovers the word Delete, and once
// it goes all the way the row closes again and asks for the deletion through `deleteRequested`.
SwipeDelegate {
    id: row

    // The name of what the swipe uncovers, for tests and assistive tools to find it by.
    property string deleteName: "swipeDelete"

    signal deleteRequested()

    swipe.left: mirrored ? uncovered : null
    swipe.right: mirrored ? null : uncovered
    swipe.onCompleted: {
        swipe.close()
        deleteRequested()
    }

    Component {
        id: uncovered
        Rectangle {
            objectName: row.deleteName
            // Qt gives what a swipe makes only a visual parent: the row frees it.
            ItemOwner.owner: row
            width: row.width
            height: row.height
            color: Theme.destructive
            Label {
                anchors.fill: parent
                anchors.leftMargin: Theme.paddingCard
                anchors.rightMargin: Theme.paddingCard
                text: Texts.t("delete", Texts.revision)
                color: Theme.buttonTitle
                font.pixelSize: Theme.headline
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
            }
        }
    }
}
