#pragma once

#include "ChoiceListModel.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

// What the help pages show beside their texts: the licence notices, and where their texts lie.
class HelpModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The notices in the order the licences page lists them, each valued by its id.
    Q_PROPERTY(ChoiceListModel* notices READ notices CONSTANT)
    Q_PROPERTY(QString noticeFolder READ noticeFolder CONSTANT)

public:
    explicit HelpModel(QString noticeFolder, QObject* parent = nullptr);
    static HelpModel* create(QQmlEngine* engine, QJSEngine*);

    ChoiceListModel* notices() const { return m_notices; }
    QString noticeFolder() const { return m_noticeFolder; }

private:
    QString m_noticeFolder;
    ChoiceListModel* m_notices;
};
