import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Brevanta

// Where media comes in: picked videos and files, dropped files and the demo; the way back into an
// unfinished edit, four one-tap format tools and the way to the queue.
Page {
    id: home
    objectName: "homeView"

    title: Texts.t("Brevanta", Texts.revision)
    background: Rectangle { color: Theme.background }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: column
            width: Math.min(scroll.availableWidth - 40, 780)
            x: Math.round((scroll.availableWidth - width) / 2)
            spacing: 24

            Item { Layout.preferredHeight: 20 - column.spacing; Layout.fillWidth: true }

            RowLayout {
                objectName: "header"
                BrandMark {}
                Item { Layout.fillWidth: true }
            }

            ColumnLayout {
                objectName: "hero"
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    text: Texts.t("hero.title", Texts.revision)
                    font.pixelSize: Theme.largeTitle
                    font.bold: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    color: Theme.text
                }
                Label {
                    Layout.fillWidth: true
                    text: Texts.t("hero.subtitle", Texts.revision)
                    font.pixelSize: Theme.body
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    color: Theme.secondary
                }
            }

            Card {
                objectName: "importCard"
                ColumnLayout {
                    width: parent.width
                    spacing: 14

                    ImportButton {
                        objectName: "selectVideo"
                        title: Texts.t("select.video", Texts.revision)
                        symbol: "video.badge.plus"
                        prominent: true
                        onClicked: videoPicker.open()
                    }
                    ImportButton {
                        objectName: "selectAudio"
                        title: Texts.t("select.audio", Texts.revision)
                        symbol: "folder.badge.plus"
                        onClicked: fileImporter.open()
                    }
                    RowLayout {
                        objectName: "localNote"
                        spacing: 8
                        Icon { name: "iphone"; size: Theme.footnote + 3; color: Theme.secondary }
                        Label {
                            Layout.fillWidth: true
                            text: Texts.t("local.promise", Texts.revision)
                            font.pixelSize: Theme.footnote
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            color: Theme.secondary
                        }
                    }
                }
            }

            RowLayout {
                objectName: "importProgress"
                visible: AppModel.importing
                spacing: 12
                BusyIndicator { running: parent.visible; implicitWidth: 32; implicitHeight: 32 }
                Label { text: Texts.t("importing", Texts.revision); color: Theme.text }
            }

            Tile {
                objectName: "continueEditing"
                visible: AppModel.sources.length > 0
                onClicked: AppModel.showEditor = true
                contentItem: RowLayout {
                    spacing: 12
                    Icon { name: "waveform.path"; size: 22; color: Theme.accent }
                    Label {
                        Layout.fillWidth: true
                        text: Texts.t("continue.editing", Texts.revision)
                        font.pixelSize: Theme.headline
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        color: Theme.text
                    }
                }
            }

            Label {
                objectName: "toolsHeading"
                text: Texts.t("quick.tools", Texts.revision)
                font.pixelSize: Theme.title3
                font.bold: true
                color: Theme.text
            }

            GridLayout {
                objectName: "toolsGrid"
                Layout.fillWidth: true
                columns: Theme.largeText ? 1 : 2
                rowSpacing: 12
                columnSpacing: 12

                Repeater {
                    model: HomeModel.quickTools
                    QuickTile {
                        required property var model
                        objectName: "quick." + model.key
                        key: model.key
                        symbol: model.symbol
                        onClicked: HomeModel.useQuickTool(key)
                    }
                }
            }

            Card {
                objectName: "demoCard"
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        // Beside the title's first line, however many lines it wraps to.
                        Icon { Layout.alignment: Qt.AlignTop; name: "play.circle"; size: 22; color: Theme.accent }
                        Label {
                            Layout.fillWidth: true
                            text: Texts.t("demo.title", Texts.revision)
                            font.pixelSize: Theme.headline
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            color: Theme.text
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: Texts.t("demo.subtitle", Texts.revision)
                        font.pixelSize: Theme.subheadline
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        color: Theme.secondary
                    }
                    Button {
                        objectName: "tryDemo"
                        text: Texts.t("demo.action", Texts.revision)
                        font.capitalization: Font.MixedCase
                        flat: true
                        Material.foreground: Theme.accent
                        background: Rectangle {
                            implicitHeight: 40
                            radius: 12
                            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b,
                                           parent.down ? 0.2 : 0.12)
                        }
                        onClicked: AppModel.demo()
                    }
                }
            }

            Tile {
                objectName: "queueButton"
                visible: AppModel.hasJobs
                onClicked: AppModel.showQueue = true
                contentItem: RowLayout {
                    spacing: 12
                    Icon { name: "list.bullet.rectangle"; size: 22; color: Theme.accent }
                    Label {
                        Layout.fillWidth: true
                        text: Texts.t("queue", Texts.revision)
                        font.pixelSize: Theme.headline
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                }
            }

            Item { Layout.preferredHeight: 20 - column.spacing; Layout.fillWidth: true }
        }
    }

    // Accepts files dropped anywhere on the screen, all of them as one import.
    DropArea {
        objectName: "dropTarget"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: drop => {
            AppModel.importURLs(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    FileDialog {
        id: fileImporter
        objectName: "fileImporter"
        fileMode: FileDialog.OpenFiles
        currentFolder: HomeModel.fileFolder
        nameFilters: HomeModel.fileFilters(Texts.revision)
        onAccepted: HomeModel.importFiles(selectedFiles)

        Connections {
            target: HomeModel
            function onFilesRequested() { fileImporter.open() }
        }
    }

    FileDialog {
        id: videoPicker
        objectName: "videoPicker"
        fileMode: FileDialog.OpenFiles
        currentFolder: HomeModel.videoFolder
        nameFilters: HomeModel.videoFilters(Texts.revision)
        onAccepted: HomeModel.importVideos(selectedFiles)
    }

    component Tile: AbstractButton {
        Layout.fillWidth: true
        padding: 20
        background: Rectangle {
            radius: 20
            color: Theme.surface
            border.width: parent.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }

    component QuickTile: Tile {
        id: tile
        property string key
        property string symbol
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        contentItem: ColumnLayout {
            spacing: 18
            Icon { name: tile.symbol; size: Theme.title2 + 4; color: Theme.accent }
            Label {
                Layout.fillWidth: true
                text: Texts.t(tile.key, Texts.revision)
                font.pixelSize: Theme.subheadline
                font.bold: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                color: Theme.text
            }
        }
    }

    component ImportButton: Button {
        id: importButton
        property string title
        property string symbol
        property bool prominent: false
        Layout.fillWidth: true
        topPadding: 14
        bottomPadding: 14
        contentItem: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            Icon {
                name: importButton.symbol
                size: Theme.headline + 4
                color: importButton.prominent ? "white" : Theme.accent
            }
            Label {
                Layout.maximumWidth: importButton.availableWidth - 40
                text: importButton.title
                font.pixelSize: Theme.headline
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                color: importButton.prominent ? "white" : Theme.accent
            }
            Item { Layout.fillWidth: true }
        }
        background: Rectangle {
            implicitHeight: 52
            radius: 16
            color: importButton.prominent
                   ? (importButton.down ? Qt.darker(Theme.buttonFill, 1.2) : Theme.buttonFill)
                   : (importButton.down ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                                        : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1))
        }
    }
}
