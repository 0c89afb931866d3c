#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The text of one licence notice for the page that shows it, read anew off the window's thread
// each time the page asks, so a replaced file shows at its next opening.
class NoticeReader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder MEMBER m_folder NOTIFY folderChanged)
    Q_PROPERTY(QString noticeId MEMBER m_noticeId NOTIFY noticeIdChanged)
    // Empty until the first reading ends.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit NoticeReader(QObject* parent = nullptr);

    QString text() const { return m_text; }

    // Reads the notice; a reading still under way is superseded.
    Q_INVOKABLE void read();

signals:
    void folderChanged();
    void noticeIdChanged();
    void textChanged();

private:
    QString m_folder;
    QString m_noticeId;
    QString m_text;
    QFutureWatcher<QString> m_reading;
};
