#pragma once

#include "ShareImporter.h"
#include "ShareTexts.h"

#include <QFutureWatcher>
#include <QObject>

// What the share window shows: "importing" while the files are copied, then either the
// confirmation with its done button or the one failure text.
class ShareController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool received READ received NOTIFY stateChanged)
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    Q_PROPERTY(QString doneText READ doneText CONSTANT)
    Q_PROPERTY(bool rightToLeft READ rightToLeft CONSTANT)

public:
    enum class State { importing, received, unavailable };

    ShareController(ShareImporter importer, ShareTexts texts, QObject* parent = nullptr);

    // Copies the attachments off the main thread; the window keeps drawing meanwhile.
    void start(const QStringList& attachments);

    State state() const { return m_state; }
    bool received() const { return m_state == State::received; }
    QString text() const;
    QString doneText() const { return m_texts.text(QStringLiteral("done")); }
    bool rightToLeft() const { return m_texts.rightToLeft(); }

    Q_INVOKABLE void done();

signals:
    void stateChanged();
    // The person confirmed the share; the tool's work is over.
    void completed();

private:
    void finish();

    ShareImporter m_importer;
    ShareTexts m_texts;
    State m_state = State::importing;
    QFutureWatcher<QString> m_watcher;
};
