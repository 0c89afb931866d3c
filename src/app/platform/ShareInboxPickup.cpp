#include "ShareInboxPickup.h"

#include "AudioError.h"
#include "ErrorText.h"
#include "PoolWork.h"
#include "ShareInbox.h"

#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>

#include <exception>
#include <optional>

namespace {

// Enough share folders to make one slice of file work worth a thread switch, few enough that
// their manifests stay small in memory.
constexpr qsizetype foldersPerSlice = 100;

// A failure that a later pick-up would meet again: the file is gone or not usable audio.
bool isLasting(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AudioError& error) {
        switch (error.code()) {
        case AudioError::Code::missingSource:
        case AudioError::Code::noAudio:
        case AudioError::Code::unsupported:
        case AudioError::Code::corrupt:
        case AudioError::Code::protectedMedia:
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

// The share tool keeps equal names apart with a "<UUID>-" prefix that the user never chose.
QString withoutSharePrefix(const QString& name) {
    static const QRegularExpression prefix(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}-(?=.)"));
    return QString(name).remove(prefix);
}

} // namespace

ShareInboxPickup::ShareInboxPickup(ImporterFactory makeImporter)
    : m_makeImporter(std::move(makeImporter)) {}

QCoro::Task<> ShareInboxPickup::receive(QString inboxFolder, Workspace workspace, Edit edit,
                                        std::stop_token stop) {
    // The inbox's own file work runs on the pool, some folders at a time, so that thousands of
    // them neither hold up the main thread nor wait on a thread switch each. The frame keeps the
    // workspace, and with it the file system the inbox uses, until the last of that work ends.
    const ShareInbox inbox(inboxFolder, workspace.fileSystem());
    // Held by this object alone, so that its owner going waits for the copy under way, which the
    // stop has ended, and no partial copy outlives the process.
    m_importFile = m_makeImporter(workspace, stop);
    QThreadPool& pool = *QThreadPool::globalInstance();
    auto listing = runOnPool(pool, [inbox] { return inbox.shareFolders(); });
    const QStringList shareFolders = co_await listing;
    if (stop.stop_requested())
        co_return;
    for (qsizetype first = 0; first < shareFolders.size(); first += foldersPerSlice) {
        const QStringList slice = shareFolders.mid(first, foldersPerSlice);
        auto reading = runOnPool(pool, [inbox, slice] {
            QList<std::optional<QStringList>> manifests;
            for (const QString& shareFolder : slice)
                manifests.append(inbox.manifest(shareFolder));
            return manifests;
        });
        const QList<std::optional<QStringList>> manifests = co_await reading;
        if (stop.stop_requested())
            co_return;
        QStringList complete;
        for (qsizetype i = 0; i < slice.size(); ++i) {
            if (!manifests[i])
                continue;
            QCoro::Task<bool> importing = importShared(inbox, slice[i], *manifests[i], edit, stop);
            const bool imported = co_await importing;
            if (stop.stop_requested())
                co_return;
            if (imported)
                complete.append(slice[i]);
        }
        // A folder left behind is deleted by the next pick-up.
        auto removing = runOnPool(pool, [inbox, complete] {
            for (const QString& shareFolder : complete)
                inbox.remove(shareFolder);
        });
        co_await removing;
        if (stop.stop_requested())
            co_return;
    }
    m_importFile = {};
}

QCoro::Task<bool> ShareInboxPickup::importShared(const ShareInbox& inbox, QString shareFolder,
                                                 QStringList names, Edit& edit,
                                                 std::stop_token stop) {
    bool complete = true;
    for (const QString& name : names) {
        const QString token = shareFolder + QLatin1Char('/') + name;
        if (m_settledTokens.contains(token) || edit.holds(token))
            continue;
        // An importer may hold on to the URL it is given until it ends.
        const QUrl url = QUrl::fromLocalFile(inbox.filePath(shareFolder, name));
        std::optional<MediaSource> imported;
        std::exception_ptr failure;
        try {
            QCoro::Task<MediaSource> importing = m_importFile(url);
            imported = co_await importing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (stop.stop_requested())
            co_return false;
        if (failure) {
            edit.report(errorText(failure));
            if (isLasting(failure))
                m_settledTokens.insert(token);
            else
                complete = false;
            continue;
        }
        imported->importToken = token;
        imported->originalName = withoutSharePrefix(imported->originalName);
        if (!edit.adopt(*imported))
            complete = false;
    }
    co_return complete;
}
