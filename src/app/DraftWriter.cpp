/*
 * Each save becomes a task on a one-thread pool, and failures travel back to this object's thread
 * as queued calls.
 */
#include "DraftWriter.h"

#include "QueueDocuments.h"

#include <QCoreApplication>

DraftWriter::DraftWriter(QObject* parent) : QObject(parent) {
    m_thread.setMaxThreadCount(1);
}

DraftWriter::~DraftWriter() {
    m_thread.waitForDone();
}

void DraftWriter::save(const Workspace& workspace, const EditorDraft& draft) {
    m_thread.start([this, workspace, draft] {
        try {
            workspace.save(draft, QueueDocuments::draftName);
        } catch (...) { // whatever the cause, the edit reports a full disk
            QMetaObject::invokeMethod(this, &DraftWriter::failed, Qt::QueuedConnection);
        }
    });
}

void DraftWriter::finish() {
    m_thread.waitForDone();
    // Failures are still queued once the tasks end; this delivers them now, without waiting for
    // the event loop.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
