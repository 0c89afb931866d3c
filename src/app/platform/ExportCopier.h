#pragma once

#include "FileSystem.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Copies finished files into a folder the user chose. Each copy is written under a hidden
// temporary name in that folder, flushed and then given its name, never over an existing file: a
// name already taken gets " 2", " 3"... before its extension. An export lands whole or not at all.
// A copy is the user's file, not the app's: it gets the mode the user's umask gives a new file.
// Blocking: callers run it away from the main thread.
class ExportCopier {
public:
    explicit ExportCopier(std::shared_ptr<const FileSystem> fileSystem = FileSystem::standard())
        : m_fileSystem(std::move(fileSystem)) {}

    // "name" for 1, else the number after a space, before the last extension: "Take 3.mp3".
    static QString numberedName(const QString& name, int number);

    // Copies the files into the folder, each under its own file name or, for a single file, under
    // `name` when one is given; returns the paths of the copies in order. A failure removes every
    // copy and temporary file this call made. One in the folder is thrown as ExportError; a
    // library file that cannot be opened as PlatformError with the OS's message.
    QStringList copy(const QStringList& files, const QString& folder,
                     const std::optional<QString>& name = std::nullopt) const;

private:
    QString copyOne(const QString& file, const QString& folder, const QString& name) const;
    void removeUnfinished(const QString& temporary) const;

    std::shared_ptr<const FileSystem> m_fileSystem;
};
