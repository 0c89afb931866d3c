#pragma once

#include "MediaSource.h"
#include "SerialExecutor.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QUrl>

#include <stop_token>

// Brings a file the user picked into the workspace: a copy in the source folder under a fresh
// name, described by the media probe. Afterwards the app works only on its own copy. Made for one
// import run and dropped; each import runs on the service's own serial executor and is awaited.
// Dropping the service waits for the import under way.
class ImportService {
public:
    explicit ImportService(Workspace workspace) : m_workspace(std::move(workspace)) {}

    // Copies a local regular file (a link to one is followed) to "<UUID>.<extension in lower
    // case>" in the source folder and probes the copy, named by the picked file's last path
    // component. Throws MissingFileError for a file that is not there (UnreadableNameError when
    // its name came with replacement characters), AudioError unsupported for anything else but a
    // local regular file, corrupt for one that cannot be opened for reading, diskFull without
    // room for twice its size, PlatformError when the copy fails, and the probe's error after the
    // copy was deleted again: FFmpeg's failures on the data as unsupported or corrupt. A stop
    // asked for before the import ends throws CancellationError, and no copy stays behind.
    QCoro::Task<MediaSource> importFile(QUrl url, std::stop_token stop = {});

    // The same import on the calling thread, for callers already running on an executor.
    MediaSource importFileNow(const QUrl& url, const std::stop_token& stop = {}) const;

private:
    Workspace m_workspace;
    SerialExecutor m_executor;
};
