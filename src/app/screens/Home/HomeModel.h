#pragma once

#include "QuickToolModel.h"

#include <QObject>
#include <QQmlEngine>

class AppModel;

// The home screen's rules: the quick tools. One per window.
class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QuickToolModel* quickTools READ quickTools CONSTANT)

public:
    explicit HomeModel(AppModel* app, QObject* parent = nullptr);
    static HomeModel* create(QQmlEngine* engine, QJSEngine*);

    QuickToolModel* quickTools() const { return m_quickTools; }
    // Presets the tool's format (and bit rate), then asks for files when there is nothing to edit
    // yet, otherwise opens the editor.
    Q_INVOKABLE void useQuickTool(const QString& key);

signals:
    void filesRequested();

private:
    AppModel* m_app;
    QuickToolModel* m_quickTools;
};
