#pragma once

#include "DetachedExecutor.h"
#include "LibraryItem.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <stop_token>

// Writes the files of library items, unchanged, into one stored (uncompressed) ZIP archive in the
// workspace's "Temporary" folder. Classic ZIP without the 64-bit extensions, so the archive keeps
// below 4 GiB and 65,535 entries itself. Made for one export and dropped, also while it runs: the
// export runs on the shared pool, is awaited, and is cancelled by the exporter's end.
class ZIPExporter {
public:
    // Returns the path of "Brevanta-<8 hexadecimal digits>.zip". Throws AudioError unsupported
    // for no items, more than 65,534, or a size or offset past the format's limits; diskFull;
    // validation when a file's length differs from its recorded size; PlatformError when a file
    // cannot be read or the archive written; CancellationError once `stop` is requested or the
    // exporter ends. On every failure after the archive was created it is deleted again.
    QCoro::Task<QString> exportItems(QList<LibraryItem> items, Workspace workspace,
                                     std::stop_token stop = {});

    // The same export on the calling thread.
    static QString exportItemsNow(const QList<LibraryItem>& items, const Workspace& workspace,
                                  const std::stop_token& stop);

private:
    DetachedExecutor m_executor;
};
