/*
 * Keeps a section controller attached to whichever app model its editor currently has. Both
 * setEditor() and the editor's own appChanged signal end in appChanged(), which swaps the
 * connections, calls the follow() hook and emits `changed`. Derived controllers read through
 * recipe(), selected() and merging() and store through write(), so they need no null check of
 * their own for these.
 */
#include "EditorSectionModel.h"

#include "AppModel.h"
#include "EditorModel.h"
#include "EditorRules.h"
#include "FormatRules.h"

#include <QLocale>

EditorModel* EditorSectionModel::editor() const {
    return m_editor;
}

void EditorSectionModel::setEditor(EditorModel* editor) {
    // Setting the same editor again stops here, which avoids a second connection and needless
    // change signals.
    if (editor == m_editor)
        return;
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor)
        connect(editor, &EditorModel::appChanged, this, &EditorSectionModel::appChanged);
    appChanged();
    emit editorChanged();
}

void EditorSectionModel::appChanged() {
    // Needed even when the editor reports the same app again: the connections below are plain ones
    // and would otherwise double, emitting `changed` twice per signal.
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    // Assigned before follow() runs, since an override may read app(): the presets list refreshes
    // there and its row callback does so.
    m_app = m_editor ? m_editor->app() : nullptr;
    if (m_app) {
        // The braced list compiles only while the signals share one pointer type; a signal with
        // other arguments needs its own connect call.
        for (const auto signal : {&AppModel::recipeChanged, &AppModel::sourcesChanged,
                                  &AppModel::selectedIDsChanged, &AppModel::mergeChanged})
            connect(m_app, signal, this, &EditorSectionModel::changed);
    }
    follow(m_app);
    emit changed();
}

AppModel* EditorSectionModel::app() const {
    return m_app;
}

ConversionRecipe EditorSectionModel::recipe() const {
    // The guarded pointer turns null once the app is destroyed, so a late read gets a default
    // recipe rather than a dangling access.
    return m_app ? m_app->recipe() : ConversionRecipe();
}

QList<MediaSource> EditorSectionModel::selected() const {
    return m_app ? m_app->selectedSources() : QList<MediaSource>();
}

bool EditorSectionModel::merging() const {
    return m_app && m_app->merging();
}

void EditorSectionModel::write(const QList<ConversionRecipe>& recipes) {
    if (!m_app)
        return;
    for (const ConversionRecipe& recipe : recipes)
        m_app->setRecipe(recipe);
}

std::optional<double> EditorSectionModel::typed(const QString& text) {
    const std::optional<double> value = EditorRules::parseNumber(text, QLocale::system());
    // Goes out before the caller has the number, so a field shows the stored value first and the
    // new one only after a later write announces it.
    emit changed();
    return value;
}

QString EditorSectionModel::deviceNumber(double value) {
    return EditorRules::numberText(value, QLocale::system());
}

QStringList EditorSectionModel::formatTexts() const {
    return FormatRules::formatTexts();
}

QStringList EditorSectionModel::bitrateTexts() const {
    return FormatRules::bitrateTexts();
}

QStringList EditorSectionModel::bitDepthTexts() const {
    return FormatRules::bitDepthTexts();
}

QStringList EditorSectionModel::sampleRateTexts() const {
    return FormatRules::sampleRateTexts();
}

QStringList EditorSectionModel::channelTexts() const {
    return FormatRules::channelTexts();
}

double EditorSectionModel::gainFrom() const {
    return FormatRules::gainLowest;
}

double EditorSectionModel::gainTo() const {
    return FormatRules::gainHighest;
}

double EditorSectionModel::gainStep() const {
    return FormatRules::gainStep;
}
