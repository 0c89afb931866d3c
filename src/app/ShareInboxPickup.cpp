#include "ShareInboxPickup.h"

#include "AudioError.h"
#include "ErrorText.h"
#include "ShareInbox.h"

#include <QRegularExpression>
#include <QUrl>

#include <exception>
#include <optional>

namespace {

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

QCoro::Task<> ShareInboxPickup::receive(QString inboxFolder, Workspace workspace, Edit edit) {
    const ShareInbox inbox(inboxFolder, workspace.fileSystem());
    const FileImporter importFile = m_makeImporter(workspace);
    for (const QString& shareFolder : inbox.shareFolders()) {
        const std::optional<QStringList> names = inbox.manifest(shareFolder);
        if (!names)
            continue;
        bool complete = true;
        for (const QString& name : *names) {
            const QString token = shareFolder + QLatin1Char('/') + name;
            if (m_settledTokens.contains(token) || edit.holds(token))
                continue;
            // An importer may hold on to the URL it is given until it ends.
            const QUrl url = QUrl::fromLocalFile(inbox.filePath(shareFolder, name));
            std::optional<MediaSource> imported;
            std::exception_ptr failure;
            try {
                QCoro::Task<MediaSource> importing = importFile(url);
                imported = co_await importing;
            } catch (...) {
                failure = std::current_exception();
            }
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
        if (complete)
            inbox.remove(shareFolder); // a leftover is deleted by the next pick-up
    }
}
