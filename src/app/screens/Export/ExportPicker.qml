import QtCore
import QtQuick
import QtQuick.Dialogs
import Brevanta

// Saves copies of `urls` to a place the user chooses: a file name for one file, a folder for
// several. `completed` says whether a place was chosen and every copy landed; a failed copy's text
// goes to the alert.
Item {
    id: picker

    property var urls: []

    signal completed(bool exported)

    function open() {
        if (urls.length === 0)
            completed(false)
        else if (urls.length === 1)
            saveDialog.open()
        else
            folderDialog.open()
    }

    readonly property url startFolder:
        StandardPaths.writableLocation(StandardPaths.MusicLocation)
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

    FileDialog {
        id: saveDialog
        objectName: "exportFileDialog"
        fileMode: FileDialog.SaveFile
        currentFolder: picker.startFolder
        selectedFile: picker.startFolder + "/" + encodeURIComponent(picker.firstName)
        defaultSuffix: picker.firstName.substring(picker.firstName.lastIndexOf(".") + 1)
        onAccepted: exporter.exportFiles(picker.urls, selectedFile, true)
        onRejected: picker.completed(false)
    }

    FolderDialog {
        id: folderDialog
        objectName: "exportFolderDialog"
        currentFolder: picker.startFolder
        onAccepted: exporter.exportFiles(picker.urls, selectedFolder, false)
        onRejected: picker.completed(false)
    }
}
