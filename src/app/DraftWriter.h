#pragma once

#include "EditorDraft.h"
#include "Workspace.h"

#include <QObject>
#include <QThreadPool>

// Writes the draft on a thread of its own, so that a slider that saves at every value never
// holds the main thread while the disk syncs. Saves run one at a time in the order they were
// asked for, each complete, so the document on disk passes through every value the edit had and
// ends at the last; nothing is skipped or merged.
class DraftWriter : public QObject {
    Q_OBJECT

public:
    explicit DraftWriter(QObject* parent = nullptr);
    // Waits for every save asked for, so a quit never loses the last one.
    ~DraftWriter() override;

    void save(const Workspace& workspace, const EditorDraft& draft);
    // Returns once every save asked for so far has reached the disk, and each failure among them
    // has been reported.
    void finish();

signals:
    // One for each save that failed, in the order of the saves, delivered on the thread the writer
    // belongs to.
    void failed();

private:
    QThreadPool m_thread;
};
