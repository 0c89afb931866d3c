#pragma once

#include "LibraryItem.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class Workspace;

// The write-ahead journal that moves finished files into the library. A durable record of the
// item and its file's digest comes before the move; whatever a crash interrupts, the record is
// replayed at the next start until the coordinator has saved the item and acknowledged it.
class OutputJournal {
public:
    explicit OutputJournal(const Workspace& workspace) : m_workspace(workspace) {}

    void promote(const LibraryItem& item, const QString& from) const;
    void acknowledge(const QUuid& id) const;
    QList<LibraryItem> recover() const;
    // The file names held by the records that can be read, whatever the records are called,
    // except those set aside by a recovery.
    QSet<QString> pendingNames() const;

    static QString digest(const QString& path);

private:
    QString recordPath(const QUuid& id) const;
    std::optional<LibraryItem> replay(const QString& record) const;
    void setAside(const QString& record) const;

    const Workspace& m_workspace;
};
