/*
 * Ties the editor to one app model and keeps recipe, track and player selection in step. Edits
 * take a copy of the model's sources, selection or recipe and hand it back through the model's
 * setters; the model's signals then return here. On them seedTrack() corrects the recipe's track,
 * a changed trim range goes to the player, and frameChanged has the view read its titles and
 * visibility again. Without an app model, edits do nothing.
 */
#include "EditorModel.h"

#include "AdjustmentRules.h"
#include "AppModel.h"
#include "Localization.h"
#include "UuidText.h"

EditorModel::EditorModel(QObject* parent) : QObject(parent) {
    m_listening.setEditor(this);
}

EditorModel::~EditorModel() = default;

void EditorModel::setApp(AppModel* app) {
    if (app == m_app)
        return;
    if (m_app) {
        // The batch is an object of its own, so its connection has to be cut separately; otherwise
        // the former model's batch would still refresh this frame.
        disconnect(m_app, nullptr, this, nullptr);
        disconnect(m_app->batch(), nullptr, this, nullptr);
    }
    m_app = app;
    m_sources.follow(app);
    if (app) {
        // Before the sections follow the model, so that they see a seeded track first.
        connect(app, &AppModel::sourcesChanged, this, &EditorModel::sourcesOrSelectionChanged);
        connect(app, &AppModel::selectedIDsChanged, this, &EditorModel::sourcesOrSelectionChanged);
        connect(app, &AppModel::recipeChanged, this, &EditorModel::recipeChanged);
        connect(app, &AppModel::mergeChanged, this, &EditorModel::frameChanged);
        connect(app->batch(), &BatchCoordinator::activeIDChanged, this, &EditorModel::frameChanged);
        // The range found here counts as already mirrored, so only later changes reach the player.
        // It is set before seeding, which may write the recipe and so run recipeChanged().
        m_mirroredRange = app->recipe().range;
        seedTrack();
    }
    // Sent after seeding, so that listeners find a recipe whose track fits the selection.
    emit appChanged();
    emit frameChanged();
}

// Frame

void EditorModel::setWide(bool wide) {
    // The value is stored before the signal, and an unchanged value sends none, which keeps
    // bindings from looping.
    if (std::exchange(m_wide, wide) != wide)
        emit frameChanged();
}

void EditorModel::setLargeText(bool largeText) {
    if (std::exchange(m_largeText, largeText) != largeText)
        emit frameChanged();
}

QString EditorModel::title() const {
    return L(EditorRules::titleKey(m_app && m_app->merging()));
}

QString EditorModel::convertTitle() const {
    return L(EditorRules::convertTitleKey(m_app && m_app->merging(), m_largeText));
}

QString EditorModel::convertLabel() const {
    return L(EditorRules::convertLabelKey(m_app && m_app->merging()));
}

bool EditorModel::convertEnabled() const {
    return m_app &&
           EditorRules::convertEnabled(!selected().isEmpty(), !m_app->batch()->activeID().isNull());
}

bool EditorModel::mergeToggleVisible() const {
    return m_app && m_app->sources().size() >= 2;
}

bool EditorModel::shows(EditorRules::Section section) const {
    const bool merge = m_app && m_app->merging();
    // Nothing is cached: the answer depends on the width, the selection and the merge flag, so a
    // change of any of them must emit frameChanged.
    return EditorRules::visibleSections(m_wide, !selected().isEmpty(), merge).contains(section);
}

QList<MediaSource> EditorModel::selected() const {
    return m_app ? m_app->selectedSources() : QList<MediaSource>();
}

// History

void EditorModel::checkpoint() {
    if (!m_app)
        return;
    m_history.checkpoint(m_app->recipe());
    emit historyChanged();
}

void EditorModel::undo() {
    if (!m_app)
        return;
    if (const std::optional<ConversionRecipe> earlier = m_history.undo(m_app->recipe())) {
        emit historyChanged();
        // This runs recipeChanged() like any edit, so an earlier recipe with a track the first
        // selected source now lacks is seeded again, and its trim range reaches the player.
        m_app->setRecipe(*earlier);
    }
}

void EditorModel::redo() {
    if (!m_app)
        return;
    if (const std::optional<ConversionRecipe> later = m_history.redo(m_app->recipe())) {
        emit historyChanged();
        m_app->setRecipe(*later);
    }
}

void EditorModel::close() {
    m_listening.stop();
    if (m_app)
        m_app->setShowEditor(false);
}

// Sources

std::optional<MediaSource> EditorModel::sourceWithId(const QString& id) const {
    if (!m_app)
        return std::nullopt;
    // A text that is no id parses to the null id, which matches no source with a real one.
    const QUuid uuid(id);
    for (const MediaSource& source : m_app->sources()) {
        if (source.id == uuid)
            return source;
    }
    return std::nullopt;
}

void EditorModel::setSelected(const QString& id, bool selected) {
    const std::optional<MediaSource> source = sourceWithId(id);
    if (!source)
        return;
    QSet<QUuid> ids = m_app->selectedIDs();
    if (selected)
        ids.insert(source->id);
    else
        ids.remove(source->id);
    m_app->setSelectedIDs(ids);
}

void EditorModel::moveUp(const QString& id) {
    if (!m_app)
        return;
    // Without a new order from the rules nothing is written, so no change signal follows.
    if (const auto moved = EditorRules::movedBy(m_app->sources(), QUuid(id), -1))
        m_app->setSources(*moved);
}

void EditorModel::moveDown(const QString& id) {
    if (!m_app)
        return;
    if (const auto moved = EditorRules::movedBy(m_app->sources(), QUuid(id), +1))
        m_app->setSources(*moved);
}

void EditorModel::moveRow(int from, int to) {
    if (!m_app)
        return;
    // The list's move puts rows before a destination counted in the list as it was.
    const qsizetype destination = to > from ? to + 1 : to;
    // In a list A, B, C, dragging row 0 to 2 gives destination 3, behind C, and the result B, C,
    // A. Dragging row 2 to 0 keeps destination 0 and gives C, A, B.
    if (const auto moved = EditorRules::movedTo(m_app->sources(), {from}, destination))
        m_app->setSources(*moved);
}

void EditorModel::removeSource(const QString& id) {
    if (!m_app)
        return;
    const QUuid uuid(id);
    QList<MediaSource> kept = m_app->sources();
    kept.removeIf([&](const MediaSource& source) { return source.id == uuid; });
    m_app->setSources(kept);
    // The selection is read only after the sources are written, so whatever that write did to it
    // is kept.
    QSet<QUuid> ids = m_app->selectedIDs();
    ids.remove(uuid);
    m_app->setSelectedIDs(ids);
}

// Sheets

QString EditorModel::adjustingSourceId() const {
    return m_adjustingSource ? uuidText(m_adjustingSource->id) : QString();
}

void EditorModel::setAdjustingSourceId(const QString& id) {
    const std::optional<MediaSource> source = sourceWithId(id);
    // Whole sources are compared, not just ids: the same id signals again when its source has
    // changed since it was stored. The member is a copy and does not follow later changes by
    // itself.
    if (std::exchange(m_adjustingSource, source) != source)
        emit sheetsChanged();
}

void EditorModel::setSelectingCover(bool selecting) {
    if (std::exchange(m_selectingCover, selecting) != selecting)
        emit sheetsChanged();
}

void EditorModel::setSavingPreset(bool saving) {
    if (std::exchange(m_savingPreset, saving) != saving)
        emit sheetsChanged();
}

void EditorModel::setPresetName(const QString& name) {
    if (std::exchange(m_presetName, name) != name)
        emit sheetsChanged();
}

// Following the app model

bool EditorModel::seedTrack() {
    const QList<MediaSource> shown = selected();
    if (shown.isEmpty())
        return false;
    // Only the first selected source decides. With the recipe on track 2 and a source that lacks
    // it, the result is 0 and the recipe is rewritten; a track the source has stays and nothing is
    // written.
    const qint64 track = AdjustmentRules::seededTrack(shown.first(), m_app->recipe().trackIndex);
    if (track == m_app->recipe().trackIndex)
        return false;
    ConversionRecipe recipe = m_app->recipe();
    recipe.trackIndex = track;
    // This re-enters recipeChanged() through the model's signal. The nested call finds the track
    // already fitting, so the recursion ends there and that call handles the range.
    m_app->setRecipe(recipe);
    return true;
}

void EditorModel::sourcesOrSelectionChanged() {
    // The track is corrected before the frame is announced, so the view never reads the new
    // selection with a stale track.
    seedTrack();
    emit frameChanged();
}

void EditorModel::recipeChanged() {
    // The seeded recipe's own change has done the rest.
    if (seedTrack())
        return;
    const std::optional<AudioRange> range = m_app->recipe().range;
    // Edits that leave the range alone do not touch the player's selection. A cleared range
    // differs from a set one and is passed on as none.
    if (range != m_mirroredRange) {
        m_mirroredRange = range;
        m_app->playback()->setSelection(range);
    }
}
