#pragma once

#include "ChoiceListModel.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

class AppModel;

// The tools screen's one-tap tools: each prepares the edit for a common job, then leads on to the
// editor, or to the home screen when there is nothing to edit yet.
class ToolsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The tools in order, each valued by its title's text key, which also names the tool.
    Q_PROPERTY(ChoiceListModel* tools READ tools CONSTANT)

public:
    explicit ToolsModel(AppModel* app, QObject* parent = nullptr);
    static ToolsModel* create(QQmlEngine* engine, QJSEngine*);

    ChoiceListModel* tools() const { return m_tools; }
    // Titles the tools again, after a change of the interface language.
    void retitle();
    // Runs the tool of that key and leads on; nothing for a key that names no tool.
    Q_INVOKABLE void useTool(const QString& key);

private:
    AppModel* m_app;
    ChoiceListModel* m_tools;
};
