#pragma once

#include "ShareImporter.h"
#include "ShareTexts.h"

#include <QFutureWatcher>
#include <QObject>

#include <exception>

// What the share window shows: "importing" while the files are copied, then either the
// confirmation or the failure with its reason, each with a button that closes the window.
class ShareController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool received READ received NOTIFY stateChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY stateChanged)
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    // Why the files could not be added; empty unless they could not.
    Q_PROPERTY(QString reason READ reason NOTIFY stateChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY stateChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft CONSTANT)

public:
    enum class State { importing, received, unavailable };

    ShareController(ShareImporter importer, ShareTexts texts, QObject* parent = nullptr);

    // Copies the attachments off the main thread; the window keeps drawing meanwhile.
    void start(const QStringList& attachments);

    State state() const { return m_state; }
    bool received() const { return m_state == State::received; }
    bool finished() const { return m_state != State::importing; }
    QString text() const;
    QString reason() const { return m_reason; }
    QString buttonText() const;
    bool rightToLeft() const { return m_texts.rightToLeft(); }

    // The person closes the window once the outcome shows.
    Q_INVOKABLE void done();

signals:
    void stateChanged();
    // The person has seen the outcome; the tool's work is over.
    void completed();

private:
    void finish();
    QString reasonFor(const std::exception& error) const;

    ShareImporter m_importer;
    ShareTexts m_texts;
    State m_state = State::importing;
    QString m_reason;
    QFutureWatcher<QString> m_watcher;
};
