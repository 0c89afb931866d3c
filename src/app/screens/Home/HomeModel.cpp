#include "HomeModel.h"

#include "AppModel.h"
#include "EngineSingleton.h"

HomeModel::HomeModel(AppModel* app, QObject* parent)
    : QObject(parent), m_app(app), m_quickTools(new QuickToolModel(this)) {}

HomeModel* HomeModel::create(QQmlEngine* engine, QJSEngine*) {
    // The engine owns what it is handed here and drops it with the window.
    return new HomeModel(engineSingleton<AppModel>(engine));
}

void HomeModel::useQuickTool(const QString& key) {
    const std::optional<QuickToolModel::Tool> tool = QuickToolModel::tool(key);
    if (!tool)
        return;
    // Two separate writes, as two taps of the editor would make: each saves the draft.
    ConversionRecipe recipe = m_app->recipe();
    recipe.format = tool->format;
    m_app->setRecipe(recipe);
    if (tool->bitrate) {
        recipe.bitrate = *tool->bitrate;
        m_app->setRecipe(recipe);
    }
    if (m_app->sources().isEmpty())
        emit filesRequested();
    else
        m_app->setShowEditor(true);
}
