#pragma once

#include "FileImporter.h"
#include "MediaSource.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

class ShareInbox;

// Brings what the share tool left in the inbox into the user's edit, one pick-up at a time. Each
// share folder is deleted once every name it lists is in the edit or has failed for good; a file
// that failed for good is remembered, so its alert shows once and it is never copied again.
class ShareInboxPickup {
public:
    // What a pick-up asks of the edit it brings files into; all on the caller's thread.
    struct Edit {
        // Whether a source of the edit carries the import token; asked anew for every name.
        std::function<bool(const QString& token)> holds;
        // Saves the draft with the new source, then adds and selects it. False when the save
        // failed, which has been reported.
        std::function<bool(const MediaSource& source)> adopt;
        // Shows the alert with this text.
        std::function<void(const QString& text)> report;
    };

    explicit ShareInboxPickup(ImporterFactory makeImporter);

    // One pick-up of the inbox folder into the edit, importing into the workspace. Never throws.
    // Once `stop` is requested the pick-up ends at its next step without touching the edit or
    // this object again, so their owner may go while file work is under way; what it had not
    // finished stays in the inbox for the next pick-up, and its copy in the workspace is removed.
    QCoro::Task<> receive(QString inbox, Workspace workspace, Edit edit, std::stop_token stop = {});

private:
    // Imports the names a share folder lists; true when each is now in the edit or settled.
    QCoro::Task<bool> importShared(const ShareInbox& inbox, QString shareFolder, QStringList names,
                                   Edit& edit, std::stop_token stop);

    ImporterFactory m_makeImporter;
    // The importer of the pick-up under way.
    FileImporter m_importFile;
    // Tokens of shared files that failed for a lasting reason; their one alert has been shown.
    QSet<QString> m_settledTokens;
};
