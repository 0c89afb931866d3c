#pragma once

#include <QString>
#include <QStringList>

// Copies the audio and video files among the attachments into a new folder of the inbox and
// writes the list of their names last, so the app never takes up a folder that is not complete.
class ShareImporter {
public:
    // The inbox folder of the container the share tool shares with the app.
    static QString standardInbox();

    explicit ShareImporter(QString inbox);

    // Attachments are paths or file URLs, in the order they were shared. Returns the new share
    // folder; on failure the folder is removed and a ShareError thrown.
    QString importAttachments(const QStringList& attachments) const;

private:
    QStringList copyAll(const QStringList& attachments, const QString& folder) const;

    QString m_inbox;
};
