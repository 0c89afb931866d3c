import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brevanta

// Where media comes in: picked videos and files, dropped files and the demo; the way back into an
// unfinished edit, four one-tap format tools and the way to the queue.
Page {
    id: home
    objectName: "homeView"

    title: Texts.t("Brevanta", Texts.revision)
    background: Rectangle { color: Theme.background }

    PageColumn {
        objectName: "homeScroll"
        anchors.fill: parent

        ColumnLayout {
            id: column
            spacing: Theme.spacingSection

            RowLayout {
                objectName: "header"
                BrandMark {}
                Item { Layout.fillWidth: true }
            }

            ColumnLayout {
                objectName: "hero"
                spacing: Theme.spacingGroup
                Heading {
                    text: Texts.t("hero.title", Texts.revision)
                    font.pixelSize: Theme.largeTitle
                    font.weight: Font.Bold
                    balancedIn: column.width
                }
                Body {
                    text: Texts.t("hero.subtitle", Texts.revision)
                    color: Theme.secondary
                    balancedIn: column.width
                }
            }

            Card {
                objectName: "importCard"
                ColumnLayout {
                    width: parent.width
                    spacing: Theme.spacingCard

                    PrimaryButton {
                        objectName: "selectVideo"
                        title: Texts.t("select.video", Texts.revision)
                        symbol: "video.badge.plus"
                        topPadding: Theme.paddingProminent
                        bottomPadding: Theme.paddingProminent
                        onClicked: videoPicker.open()
                    }
                    PrimaryButton {
                        objectName: "selectAudio"
                        title: Texts.t("select.audio", Texts.revision)
                        symbol: "folder.badge.plus"
                        bordered: true
                        topPadding: Theme.paddingProminent
                        bottomPadding: Theme.paddingProminent
                        onClicked: fileImporter.open()
                    }
                    RowLayout {
                        objectName: "localNote"
                        spacing: Theme.spacingInline
                        Icon { name: "iphone"; size: Theme.iconSmall; color: Theme.secondary }
                        Caption { text: Texts.t("local.promise", Texts.revision) }
                    }
                }
            }

            RowLayout {
                objectName: "importProgress"
                visible: AppModel.importing
                spacing: Theme.spacingGroup
                BusyIndicator {
                    running: AppModel.importing
                    implicitWidth: Theme.busyIndicatorSize
                    implicitHeight: Theme.busyIndicatorSize
                }
                Body { text: Texts.t("importing", Texts.revision) }
            }

            Tile {
                objectName: "continueEditing"
                visible: AppModel.hasSources
                text: Texts.t("continue.editing", Texts.revision)
                symbol: "waveform.path"
                onClicked: AppModel.showEditor = true
            }

            Heading {
                objectName: "toolsHeading"
                text: Texts.t("quick.tools", Texts.revision)
                font.pixelSize: Theme.title3
                font.weight: Font.Bold
            }

            GridLayout {
                objectName: "toolsGrid"
                Layout.fillWidth: true
                columns: Theme.largeText ? 1 : 2
                rowSpacing: Theme.spacingGroup
                columnSpacing: Theme.spacingGroup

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
                    spacing: Theme.spacingGroup
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingInline
                        // Beside the title's first line, however many lines it wraps to.
                        Icon { Layout.alignment: Qt.AlignTop; name: "play.circle"; color: Theme.accent }
                        Heading { text: Texts.t("demo.title", Texts.revision) }
                    }
                    Caption {
                        text: Texts.t("demo.subtitle", Texts.revision)
                        font.pixelSize: Theme.subheadline
                    }
                    PrimaryButton {
                        objectName: "tryDemo"
                        Layout.fillWidth: false
                        title: Texts.t("demo.action", Texts.revision)
                        bordered: true
                        font.weight: Font.Normal
                        onClicked: AppModel.demo()
                    }
                }
            }

            Tile {
                objectName: "queueButton"
                visible: AppModel.hasJobs
                text: Texts.t("queue", Texts.revision)
                symbol: "list.bullet.rectangle"
                onClicked: AppModel.showQueue = true
            }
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

    // The desktop's open key picks files as the file button does, while this screen shows.
    Shortcut {
        sequences: [StandardKey.Open] // qmllint disable unqualified
        enabled: home.visible
        onActivated: fileImporter.open()
    }

    FileChooser {
        id: fileImporter
        objectName: "fileImporter"
        mode: FileChooser.OpenFiles
        title: Texts.t("select.audio", Texts.revision)
        folder: HomeModel.fileFolder
        nameFilters: HomeModel.fileFilters(Texts.revision)
        onChosen: urls => HomeModel.importFiles(urls)
    }

    Connections {
        target: HomeModel
        function onFilesRequested() { fileImporter.open() }
    }

    FileChooser {
        id: videoPicker
        objectName: "videoPicker"
        mode: FileChooser.OpenFiles
        title: Texts.t("select.video", Texts.revision)
        folder: HomeModel.videoFolder
        nameFilters: HomeModel.videoFilters(Texts.revision)
        onChosen: urls => HomeModel.importVideos(urls)
    }

    component QuickTile: Tile {
        id: tile
        property string key
        Layout.preferredWidth: 1
        // Tiles of a row as tall as its tallest.
        Layout.fillHeight: true
        text: Texts.t(key, Texts.revision)
        contentItem: ColumnLayout {
            spacing: Theme.spacingTile
            Icon { name: tile.symbol; size: Theme.iconLarge; color: Theme.accent }
            Heading {
                Layout.fillHeight: true
                verticalAlignment: Text.AlignTop
                text: tile.text
                font.pixelSize: Theme.subheadline
                font.weight: Font.Bold
            }
        }
    }
}
