pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brevanta

// The batch queue: every job, newest first, each with the one action its state allows, and the
// running job's progress; the queue pauses after the running file, and resumes.
NavigationPage {
    id: queue
    objectName: "queueView"

    // The library item whose result sheet is open; empty while none is.
    property string result: ""

    title: Texts.t("queue", Texts.revision)
    background: Rectangle { color: Theme.background }

    leading: BarButton {
        objectName: "closeQueue"
        text: Texts.t("close", Texts.revision)
        // Both the root and the editor show the queue while this flag is set.
        onClicked: AppModel.showQueue = false
    }
    trailing: BarButton {
        objectName: "pauseQueue"
        text: Texts.t(QueueModel.resumable ? "resume" : "pause.after.file", Texts.revision)
        onClicked: QueueModel.togglePause()
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "queueList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: QueueModel
            spacing: Theme.spacingGroup
            topMargin: Theme.paddingCard
            bottomMargin: Theme.paddingCard
            ScrollBar.vertical: ScrollBar {}
            delegate: JobRow {
                x: Math.max(Theme.paddingCard, (list.width - width) / 2)
                width: Math.min(list.width - 2 * Theme.paddingCard, Theme.pageMaximumWidth)
                onOpenResult: itemId => queue.result = itemId
            }
        }

        // Below the rows, so that they stay where they are as it comes and goes.
        Card {
            objectName: "queueProgress"
            visible: QueueModel.running
            Layout.maximumWidth: Theme.pageMaximumWidth
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: Theme.paddingCard
            Layout.topMargin: 0
            ColumnLayout {
                width: parent.width
                spacing: Theme.spacingRow
                ProgressBar {
                    objectName: "queueProgressBar"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: QueueModel.progress
                }
                Caption { text: Texts.t("queue.keep.open", Texts.revision) }
            }
        }
    }

    ResultSheet {
        objectName: "resultSheet"
        itemId: queue.result
        onDismissed: queue.result = ""
    }

    component JobRow: Card {
        id: row

        required property int index
        required property string jobID
        required property string name
        required property string format
        required property string stateKey
        required property string symbol
        required property string errorKey
        required property string action
        required property string resultID

        readonly property bool current: ListView.isCurrentItem

        signal openResult(itemId: string)

        objectName: "queueRow" + index
        topPadding: Theme.paddingRow
        bottomPadding: Theme.paddingRow

        // The list is one stop of Tab, on its current row, which its button follows; Enter opens
        // the finished file as that button does.
        focusPolicy: current || activeFocus ? Qt.TabFocus : Qt.NoFocus
        Keys.forwardTo: [rowKeys]
        RowKeys {
            id: rowKeys
            // Beside the content, which the card sizes itself to only while it is alone.
            parent: row.background
            view: row.ListView.view
            opens: row.action === "openResult"
            onOpenAsked: row.openResult(row.resultID)
        }
        FocusRing {
            parent: row.background
            visible: row.visualFocus
            innerRadius: Theme.radiusCard
        }

        ColumnLayout {
            width: parent.width
            spacing: Theme.spacingRow

            RowLayout {
                spacing: Theme.spacingInline
                Heading {
                    objectName: "jobName"
                    text: row.name
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Label {
                    objectName: "jobFormat"
                    Layout.alignment: Qt.AlignTop
                    text: row.format
                    font.pixelSize: Theme.caption
                    font.weight: Font.Bold
                    color: Theme.accent
                }
            }
            RowLayout {
                spacing: Theme.spacingInline
                Icon {
                    objectName: "jobSymbol"
                    name: row.symbol
                    size: Theme.iconSmall
                    color: Theme.text
                }
                WrappedLabel {
                    objectName: "jobState"
                    text: Texts.t(row.stateKey, Texts.revision)
                    font.pixelSize: Theme.subheadline
                }
            }
            Caption {
                objectName: "jobError"
                visible: row.errorKey !== ""
                text: visible ? Texts.t(row.errorKey, Texts.revision) : ""
            }
            RowAction {
                current: row.current
                objectName: "openResult"
                visible: row.action === "openResult"
                text: Texts.t("listen.save", Texts.revision)
                onClicked: row.openResult(row.resultID)
            }
            RowAction {
                current: row.current
                objectName: "retryJob"
                visible: row.action === "retry"
                text: Texts.t("retry", Texts.revision)
                onClicked: QueueModel.retry(row.jobID)
            }
            RowAction {
                current: row.current
                objectName: "cancelJob"
                visible: row.action === "cancel"
                destructive: true
                text: Texts.t("cancel", Texts.revision)
                onClicked: QueueModel.cancel(row.jobID)
            }
        }

        // Brings the row into view when the keyboard reaches its button.
        onActiveFocusChanged: {
            if (activeFocus)
                ListView.view.positionViewAtIndex(index, ListView.Contain)
        }
    }

    // A row's one button, as wide as its title up to the row's width; Tab reaches it on the current
    // row only.
    component RowAction: BorderedButton {
        required property bool current
        Layout.maximumWidth: parent?.width ?? 0
        focusPolicy: current ? Qt.StrongFocus : Qt.ClickFocus
    }
}
