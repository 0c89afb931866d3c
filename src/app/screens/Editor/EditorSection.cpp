/*
 * Connects a form section to the app model behind its editor and reduces that model's signals to
 * one `changed`. A new editor, or a new app in the same editor, leads to appChanged(), which
 * rewires the connections, lets the section follow the app and then announces the change. The
 * getters read the app at each call and fall back to empty or default values without one, while
 * write() then does nothing.
 */
#include "EditorSection.h"

#include "AppModel.h"
#include "EditorModel.h"
#include "EditorRules.h"
#include "FormatRules.h"

#include <QLocale>

EditorModel* EditorSection::editor() const {
    return m_editor;
}

void EditorSection::setEditor(EditorModel* editor) {
    if (editor == m_editor)
        return;
    // Only the old editor's connections to this object are cut; without this, its later app
    // changes would still rewire this section.
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor)
        connect(editor, &EditorModel::appChanged, this, &EditorSection::appChanged);
    // Called directly because the new editor may already have its app, in which case no signal
    // would come to pick it up.
    appChanged();
    emit editorChanged();
}

void EditorSection::appChanged() {
    // This also cuts connections a section made from the old app to itself in follow(), so
    // follow() has to make them anew each time.
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = m_editor ? m_editor->app() : nullptr;
    if (m_app) {
        for (const auto signal : {&AppModel::recipeChanged, &AppModel::sourcesChanged,
                                  &AppModel::selectedIDsChanged, &AppModel::mergeChanged})
            connect(m_app, signal, this, &EditorSection::changed);
    }
    // Runs before `changed` so that whoever reads the section on that signal finds it already
    // following the new app. The argument is null when there is none.
    follow(m_app);
    emit changed();
}

AppModel* EditorSection::app() const {
    return m_app;
}

ConversionRecipe EditorSection::recipe() const {
    return m_app ? m_app->recipe() : ConversionRecipe();
}

QList<MediaSource> EditorSection::selected() const {
    return m_app ? m_app->selectedSources() : QList<MediaSource>();
}

bool EditorSection::merging() const {
    return m_app && m_app->merge();
}

void EditorSection::write(const QList<ConversionRecipe>& recipes) {
    if (!m_app)
        return;
    for (const ConversionRecipe& recipe : recipes)
        m_app->setRecipe(recipe);
}

std::optional<double> EditorSection::typed(const QString& text) {
    const std::optional<double> value = EditorRules::parseNumber(text, QLocale::system());
    // Emitted for refused text too, so a field bound to the stored value reads it again instead of
    // keeping what was typed.
    emit changed();
    return value;
}

QString EditorSection::deviceNumber(double value) {
    return QLocale::system().toString(value, 'f', QLocale::FloatingPointShortest);
}

QStringList EditorSection::formatTexts() const {
    return FormatRules::formatTexts();
}

QStringList EditorSection::bitrateTexts() const {
    return FormatRules::bitrateTexts();
}

QStringList EditorSection::bitDepthTexts() const {
    return FormatRules::bitDepthTexts();
}

QStringList EditorSection::sampleRateTexts() const {
    return FormatRules::sampleRateTexts();
}

QStringList EditorSection::channelTexts() const {
    return FormatRules::channelTexts();
}

double EditorSection::gainFrom() const {
    return FormatRules::gainLowest;
}

double EditorSection::gainTo() const {
    return FormatRules::gainHighest;
}

double EditorSection::gainStep() const {
    return FormatRules::gainStep;
}
