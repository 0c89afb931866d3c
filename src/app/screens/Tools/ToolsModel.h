#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

class AppModel;

// The tools screen's one-tap tools: each prepares the edit for a common job, then leads on to the
// editor, or to the home screen when there is nothing to edit yet.
class ToolsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Items with "key" (the title's text key, which also names the tool) and "symbol", in order.
    Q_PROPERTY(QVariantList tools READ tools CONSTANT)

public:
    explicit ToolsModel(AppModel* app, QObject* parent = nullptr);
    static ToolsModel* create(QQmlEngine* engine, QJSEngine*);

    QVariantList tools() const;
    // Runs the tool of that key and leads on; nothing for a key that names no tool.
    Q_INVOKABLE void useTool(const QString& key);

private:
    AppModel* m_app;
};
