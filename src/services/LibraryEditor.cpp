#include "LibraryEditor.h"

#include "BatchCoordinator.h"
#include "FileNames.h"
#include "PoolWork.h"
#include "WaveformService.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

namespace {

QList<LibraryItem>::iterator find(QList<LibraryItem>& library, const QUuid& id) {
    return std::find_if(library.begin(), library.end(),
                        [&](const LibraryItem& item) { return item.id == id; });
}

} // namespace

void LibraryEditor::deleteItem(BatchCoordinator& coordinator, const LibraryItem& item) {
    // The save at the end would be refused: a file removed before it would leave an item that
    // names nothing at the next start.
    coordinator.requireRecovered();
    const Workspace& workspace = coordinator.workspace();
    const QString file = workspace.outputURL(item);
    const QFileInfo info(file);
    if (info.exists() || info.isSymLink())
        workspace.fileSystem().remove(file);
    removeWaveforms(workspace, item.id);

    QList<LibraryItem> library = coordinator.library();
    library.removeIf([&](const LibraryItem& known) { return known.id == item.id; });
    coordinator.setLibrary(std::move(library));
    coordinator.saveSnapshot();
    workspace.acknowledgePromotion(item.id);
}

QCoro::Task<> LibraryEditor::rename(QPointer<BatchCoordinator> coordinator, LibraryItem item,
                                    QString title) {
    QList<LibraryItem> library = coordinator->library();
    if (find(library, item.id) == library.end())
        co_return;
    LibraryItem renamed = item;
    renamed.title = safeName(title);
    // The id's first characters and the extension stay; only the title in front changes.
    renamed.fileName = libraryFileName(renamed.title, item.id, item.format);
    if (renamed.fileName == item.fileName)
        co_return;
    // The journal is only replayed by a recovery that succeeds: a record written now would wait
    // for one that never comes.
    coordinator->requireRecovered();

    const Workspace workspace = coordinator->workspace();
    const QString from = workspace.outputURL(item);
    auto promoting = runOnPool(*QThreadPool::globalInstance(), [workspace, renamed, from] {
        workspace.promoteValidated(renamed, from);
    });
    co_await promoting;
    if (!coordinator)
        co_return;

    library = coordinator->library();
    const auto found = find(library, item.id);
    if (found == library.end()) {
        // Deleted while its file was being renamed: the deletion is finished under the new name.
        workspace.fileSystem().remove(workspace.outputURL(renamed));
        workspace.acknowledgePromotion(item.id);
        co_return;
    }
    *found = renamed;
    coordinator->setLibrary(std::move(library));
    coordinator->saveSnapshot();
    workspace.acknowledgePromotion(item.id);
}

void LibraryEditor::markExported(BatchCoordinator& coordinator, const LibraryItem& item) {
    QList<LibraryItem> library = coordinator.library();
    const auto found = find(library, item.id);
    if (found == library.end())
        return;
    found->exported = true;
    coordinator.setLibrary(std::move(library));
    coordinator.persist();
}

void LibraryEditor::removeWaveforms(const Workspace& workspace, const QUuid& id) {
    const QString prefix = WaveformService::cachePrefix(id);
    const FileSystem& files = workspace.fileSystem();
    QStringList names;
    try {
        names = files.list(workspace.cache());
    } catch (const PlatformError&) {
        return; // no waveform was ever drawn
    }
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(QStringLiteral(".json")))
            continue;
        try {
            files.remove(workspace.cache() + u'/' + name);
        } catch (const PlatformError&) {
            // Left for the cache clearing.
        }
    }
}
