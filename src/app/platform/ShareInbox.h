#pragma once

#include "FileSystem.h"

#include <QString>
#include <QStringList>

#include <optional>

// The folder through which the share tool hands files to the app: one folder per share, each with
// the shared files and a "manifest.json" listing them, written last.
class ShareInbox {
public:
    // Deletes through the file system given, which must outlive the inbox.
    ShareInbox(QString folder, const FileSystem& fileSystem);

    // "$XDG_DATA_HOME/BrevantaShared/Inbox"; nothing when the user has no data folder.
    static std::optional<QString> locate();

    // Every entry of the inbox, hidden ones included, unsorted; none when it cannot be listed.
    QStringList shareFolders() const;

    // The names a share folder lists, or nothing when its manifest is missing, not a regular
    // file (a pipe would never end the read), larger than 99,999 bytes, not an array of strings,
    // longer than 100 names or names a file outside the folder.
    std::optional<QStringList> manifest(const QString& shareFolder) const;

    QString filePath(const QString& shareFolder, const QString& name) const;

    // Deletes the share folder with its files, or only the link when it is a symbolic link.
    // Returns false when something could not be removed.
    bool remove(const QString& shareFolder) const;

private:
    QString m_folder;
    const FileSystem* m_fileSystem;
};
