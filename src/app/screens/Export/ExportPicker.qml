import QtCore
import QtQuick
import Brevanta

// Saves copies of `urls` to a place the user chooses: a file name for one file, a folder for
// several. `completed` says whether a place was chosen and every copy landed; a failed copy's text
// goes to the alert.
Item {
    id: picker

    property var urls: []

    signal completed(bool exported)

    // Each time in the Music folder (the home folder without one), the one file under its own
    // name.
    function open() {
        if (urls.length === 0)
            completed(false)
        else if (urls.length === 1)
            saveChooser.open()
        else
            folderChooser.open()
    }

    readonly property url startFolder: StandardPaths.writableLocation(StandardPaths.MusicLocation)
    readonly property string firstName: {
        const path = urls.length > 0 ? decodeURIComponent(urls[0].toString()) : ""
        return path.substring(path.lastIndexOf("/") + 1)
    }

    FileExporter {
        id: exporter
        app: AppModel
        onFinished: (exported, error) => {
            if (!exported)
                AppModel.error = error
            picker.completed(exported)
        }
    }

    FileChooser {
        id: saveChooser
        objectName: "exportFileDialog"
        mode: FileChooser.SaveFile
        title: Texts.t("save.files", Texts.revision)
        folder: picker.startFolder
        currentName: picker.firstName
        defaultSuffix: picker.firstName.includes(".")
                       ? picker.firstName.substring(picker.firstName.lastIndexOf(".") + 1) : ""
        onChosen: urls => exporter.exportFiles(picker.urls, urls[0], true)
        onCancelled: picker.completed(false)
    }

    FileChooser {
        id: folderChooser
        objectName: "exportFolderDialog"
        mode: FileChooser.Folder
        title: Texts.t("save.files", Texts.revision)
        folder: picker.startFolder
        onChosen: urls => exporter.exportFiles(picker.urls, urls[0], false)
        onCancelled: picker.completed(false)
    }
}
