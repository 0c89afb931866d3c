/*
 * Runs the copy on a pool thread and turns its outcome into what the window shows. start hands the
 * work to QtConcurrent, and the watcher's finished signal brings control back to finish, which
 * settles the state and reason and emits stateChanged. Until then the state is importing and done
 * has no effect.
 */
#include "ShareController.h"

#include "ShareError.h"

#include <QtConcurrent>

#include <utility>

ShareController::ShareController(ShareImporter importer, ShareTexts texts, QObject* parent)
    : QObject(parent), m_importer(std::move(importer)), m_texts(std::move(texts)) {
    connect(&m_watcher, &QFutureWatcher<QString>::finished, this, &ShareController::finish);
}

void ShareController::start(const QStringList& attachments) {
    // The task holds its own copies of the importer and the attachments, so it reads no member of
    // the controller from the other thread.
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

QString ShareController::buttonText() const {
    return m_texts.text(received() ? QStringLiteral("done") : QStringLiteral("close"));
}

void ShareController::done() {
    if (finished())
        emit completed();
}

void ShareController::finish() {
    try {
        try {
            // Called for its exception alone: it rethrows what the task threw, and the returned
            // folder path is not used.
            m_watcher.result();
        } catch (const QUnhandledException& unhandled) {
            // How QtConcurrent hands on what the copy threw.
            if (unhandled.exception())
                std::rethrow_exception(unhandled.exception());
            throw;
        }
        m_state = State::received;
    } catch (const std::exception& error) {
        // The folder is already gone.
        m_state = State::unavailable;
        m_reason = reasonFor(error);
    }
    // Sent once state and reason are both set, so whoever reads the properties on this signal sees
    // them agree.
    emit stateChanged();
}

QString ShareController::reasonFor(const std::exception& error) const {
    const auto* share = dynamic_cast<const ShareError*>(&error);
    // An exception of another type, such as std::bad_alloc, counts as platform and shows its own
    // what() text.
    switch (share ? share->code() : ShareError::platform) {
    case ShareError::tooManyFiles:
        return m_texts.text(QStringLiteral("share.reason.tooMany"));
    case ShareError::notAFile:
        return m_texts.text(QStringLiteral("share.reason.notAFile"));
    case ShareError::badSize:
        return m_texts.text(QStringLiteral("share.reason.size"));
    case ShareError::nothingShared:
        return m_texts.text(QStringLiteral("share.reason.noMedia"));
    case ShareError::platform:
        break;
    }
    // The system's own words, which name the file.
    return m_texts.text(QStringLiteral("share.reason.copy")).arg(QString::fromUtf8(error.what()));
}
