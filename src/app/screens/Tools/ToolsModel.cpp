/*
 * Turns a tap on a tool into a few recipe or merge settings, then moves the app to the screen
 * where work goes on. One fixed table holds the key, symbol and action of each tool; the rows on
 * screen and useTool() both read it, so a tool added there is listed and works at once. Recipe
 * edits pass through changeRecipe(), which alters a copy of the app's recipe and sets it back.
 */
#include "ToolsModel.h"

#include "AppModel.h"
#include "EngineSingleton.h"
#include "Localization.h"
#include "TextLookup.h"

#include <algorithm>
#include <functional>

namespace {

// The longest ringtone, in seconds.
constexpr double ringtoneSeconds = 30;

// One change of the recipe being edited, saved as a change of its own.
void changeRecipe(AppModel& app, const std::function<void(ConversionRecipe&)>& change) {
    // Read anew for each change, so a later step builds on what the step before it saved.
    ConversionRecipe recipe = app.recipe();
    change(recipe);
    app.setRecipe(recipe);
}

void makeRingtone(AppModel& app) {
    changeRecipe(app, [](ConversionRecipe& recipe) { recipe.format = OutputFormat::m4a; });
    if (!app.sources().isEmpty()) {
        // The first source in the list, selected or not.
        const double end = std::min(app.sources().first().duration, ringtoneSeconds);
        // A 12 s source gives the range 0 to 12, a 200 s one 0 to 30. Without a source the range
        // stays as it was, while format and fade are still set.
        changeRecipe(app, [end](ConversionRecipe& recipe) {
            recipe.range = AudioRange::fromSeconds(0, end);
        });
    }
    changeRecipe(app, [](ConversionRecipe& recipe) { recipe.fadeOut = 0.1; });
}

struct Tool {
    QString key;
    QString symbol;
    std::function<void(AppModel&)> action;
};

const QList<Tool>& tools() {
    // Built on the first call and kept from then on, so references and iterators into it stay
    // valid.
    static const QList<Tool> table{
        {QStringLiteral("audio.trim"), QStringLiteral("scissors"),
         [](AppModel& app) { app.setMerge(false); }},
        {QStringLiteral("audio.merge"), QStringLiteral("rectangle.stack.badge.plus"),
         [](AppModel& app) { app.setMerge(true); }},
        {QStringLiteral("audio.small"), QStringLiteral("arrow.down.right.and.arrow.up.left"),
         [](AppModel& app) {
             changeRecipe(app, [](ConversionRecipe& recipe) { recipe.format = OutputFormat::m4a; });
             changeRecipe(app, [](ConversionRecipe& recipe) { recipe.bitrate = 96; });
         }},
        {QStringLiteral("split.equal"), QStringLiteral("square.split.2x1"),
         [](AppModel& app) {
             changeRecipe(app, [](ConversionRecipe& recipe) { recipe.splitSeconds = 30; });
         }},
        {QStringLiteral("normalize.peak"), QStringLiteral("waveform.path"),
         [](AppModel& app) {
             changeRecipe(app, [](ConversionRecipe& recipe) { recipe.peakNormalize = true; });
         }},
        {QStringLiteral("ringtone"), QStringLiteral("bell"), makeRingtone},
    };
    return table;
}

// The tools as rows, titled in the interface language.
QList<Choice> toolChoices() {
    QList<Choice> choices;
    for (const Tool& tool : tools())
        choices.append({tool.key, L(tool.key), tool.symbol});
    return choices;
}

} // namespace

// Hands over toolChoices itself, not its result, so that refresh() can ask for newly translated
// rows.
ToolsModel::ToolsModel(AppModel* app, QObject* parent)
    : QObject(parent), m_app(app), m_tools(new ChoiceListModel(toolChoices, this)) {}

ToolsModel* ToolsModel::create(QQmlEngine* engine, QJSEngine*) {
    // The engine owns what it is handed here and drops it with the window.
    auto* model = new ToolsModel(engineSingleton<AppModel>(engine));
    connect(engineSingleton<TextLookup>(engine), &TextLookup::languageApplied, model,
            &ToolsModel::retitle);
    return model;
}

void ToolsModel::retitle() {
    m_tools->refresh();
}

void ToolsModel::useTool(const QString& key) {
    // The leading :: reaches the table; a plain tools() here would call the member that returns
    // the row model.
    const auto& table = ::tools();
    const auto tool = std::find_if(table.begin(), table.end(),
                                   [&key](const Tool& each) { return each.key == key; });
    if (tool == table.end())
        return;
    tool->action(*m_app);
    // Any imported source counts, selected or not.
    if (m_app->sources().isEmpty())
        m_app->setTab(0);
    else
        m_app->setShowEditor(true);
}
