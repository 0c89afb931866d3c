#include "ShareController.h"

#include <QtConcurrent>

#include <utility>

ShareController::ShareController(ShareImporter importer, ShareTexts texts, QObject* parent)
    : QObject(parent), m_importer(std::move(importer)), m_texts(std::move(texts)) {
    connect(&m_watcher, &QFutureWatcher<QString>::finished, this, &ShareController::finish);
}

void ShareController::start(const QStringList& attachments) {
    m_watcher.setFuture(QtConcurrent::run(
        [importer = m_importer, attachments] { return importer.importAttachments(attachments); }));
}

QString ShareController::text() const {
    switch (m_state) {
    case State::importing:
        return m_texts.text(QStringLiteral("importing"));
    case State::received:
        return m_texts.text(QStringLiteral("share.received"));
    case State::unavailable:
        break;
    }
    return m_texts.text(QStringLiteral("share.unavailable"));
}

void ShareController::done() {
    if (m_state == State::received)
        emit completed();
}

void ShareController::finish() {
    try {
        m_watcher.result();
        m_state = State::received;
    } catch (const std::exception&) {
        // Every failure reads the same to the person; the folder is already gone.
        m_state = State::unavailable;
    }
    emit stateChanged();
}
