#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// What the help pages show beside their texts: the licence notices, and where their texts lie.
class HelpModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Items with "id" and "title", in the order the licences page lists them.
    Q_PROPERTY(QVariantList notices READ notices CONSTANT)
    Q_PROPERTY(QString noticeFolder READ noticeFolder CONSTANT)

public:
    explicit HelpModel(QString noticeFolder, QObject* parent = nullptr);
    static HelpModel* create(QQmlEngine* engine, QJSEngine*);

    QVariantList notices() const;
    QString noticeFolder() const { return m_noticeFolder; }

private:
    QString m_noticeFolder;
};
