#include "EditorModel.h"

#include "AdjustmentRules.h"
#include "AppModel.h"
#include "DisplayText.h"
#include "Localization.h"
#include "PreviewPlay.h"
#include "UuidText.h"
#include "WaveformService.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr double skipSeconds = 10;
constexpr double minimumZoom = 1;
constexpr double maximumZoom = 6;

} // namespace

EditorModel::EditorModel(QObject* parent) : QObject(parent) {}

EditorModel::~EditorModel() {
    m_waveStop.request_stop();
}

void EditorModel::setApp(AppModel* app) {
    if (app == m_app)
        return;
    m_waveStop.request_stop();
    cancelPlay();
    if (m_app) {
        disconnect(m_app, nullptr, this, nullptr);
        disconnect(m_app->batch(), nullptr, this, nullptr);
        disconnect(m_app->playback(), nullptr, this, nullptr);
    }
    m_app = app;
    m_sources.follow(app);
    m_identity.clear();
    if (app) {
        connect(app, &AppModel::sourcesChanged, this, &EditorModel::sourcesOrSelectionChanged);
        connect(app, &AppModel::selectedIDsChanged, this, &EditorModel::sourcesOrSelectionChanged);
        connect(app, &AppModel::recipeChanged, this, &EditorModel::recipeChanged);
        connect(app, &AppModel::mergeChanged, this, &EditorModel::frameChanged);
        connect(app->batch(), &BatchCoordinator::activeIDChanged, this, &EditorModel::frameChanged);
        PlaybackService* player = app->playback();
        for (const auto changed :
             {&PlaybackService::isPlayingChanged, &PlaybackService::positionChanged,
              &PlaybackService::rateChanged, &PlaybackService::loopChanged})
            connect(player, changed, this, &EditorModel::playerChanged);
        m_mirroredRange = app->recipe().range;
        seedTrack();
        followIdentity();
    }
    emit appChanged();
    emit frameChanged();
    emit sourceChanged();
    emit trimChanged();
    emit playerChanged();
}

// Frame

void EditorModel::setWide(bool wide) {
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
    cancelPlay();
    if (!m_app)
        return;
    m_app->playback()->stop();
    m_app->setShowEditor(false);
}

// Listen

double EditorModel::duration() const {
    return m_app ? EditorRules::duration(selected(), m_app->recipe().trackIndex) : 0;
}

QString EditorModel::sourceName() const {
    const QList<MediaSource> shown = selected();
    return shown.isEmpty() ? QString() : shown.first().originalName;
}

QString EditorModel::durationText() const {
    return timeText(duration());
}

QString EditorModel::sizeText() const {
    const QList<MediaSource> shown = selected();
    return shown.isEmpty() ? QString() : ::sizeText(shown.first().bytes);
}

QString EditorModel::codecText() const {
    const QList<MediaSource> shown = selected();
    if (shown.isEmpty() || shown.first().tracks.isEmpty())
        return {};
    return shown.first().tracks.first().codec.trimmed();
}

QStringList EditorModel::trackNames() const {
    const QList<MediaSource> shown = selected();
    QStringList names;
    if (shown.isEmpty())
        return names;
    for (const AudioTrackInfo& track : shown.first().tracks) {
        names.append(L(QStringLiteral("audio.track")) + QLatin1Char(' ') +
                     interfaceLocale().toString(track.id + 1) + QStringLiteral(" · ") +
                     track.language.value_or(track.codec));
    }
    return names;
}

bool EditorModel::trackPickerVisible() const {
    const QList<MediaSource> shown = selected();
    return !shown.isEmpty() && shown.first().tracks.size() >= 2;
}

int EditorModel::trackIndex() const {
    return m_app ? int(m_app->recipe().trackIndex) : 0;
}

void EditorModel::setTrackIndex(int index) {
    if (!m_app || index == m_app->recipe().trackIndex)
        return;
    ConversionRecipe recipe = m_app->recipe();
    recipe.trackIndex = index;
    m_app->setRecipe(recipe);
}

void EditorModel::setZoom(double zoom) {
    if (!std::isfinite(zoom))
        return;
    zoom = std::clamp(zoom, minimumZoom, maximumZoom);
    if (std::exchange(m_zoom, zoom) != zoom)
        emit zoomChanged();
}

bool EditorModel::playing() const {
    return m_app && m_app->playback()->isPlaying();
}

double EditorModel::position() const {
    return m_app ? m_app->playback()->position() : 0;
}

QString EditorModel::positionText() const {
    return timeText(position());
}

bool EditorModel::loop() const {
    return m_app && m_app->playback()->loop();
}

void EditorModel::setLoop(bool loop) {
    if (m_app)
        m_app->playback()->setLoop(loop);
}

int EditorModel::speedIndex() const {
    const float rate = m_app ? m_app->playback()->rate() : 1.0f;
    const auto found = std::find(speeds.cbegin(), speeds.cend(), rate);
    return found == speeds.cend() ? -1 : int(found - speeds.cbegin());
}

void EditorModel::setSpeedIndex(int index) {
    if (m_app && index >= 0 && index < int(speeds.size()))
        m_app->playback()->setRate(speeds[index]);
}

QStringList EditorModel::speedTexts() const {
    QStringList texts;
    for (const float speed : speeds)
        texts.append(interfaceLocale().toString(speed, 'g', QLocale::FloatingPointShortest) +
                     QStringLiteral("×"));
    return texts;
}

void EditorModel::togglePlay() {
    if (!m_app || selected().isEmpty())
        return;
    cancelPlay();
    play(m_press);
}

QCoro::Task<> EditorModel::play(quint64 press) {
    const QPointer self(this);
    const QPointer app(m_app);
    const auto wanted = [self, app, press] { return self && app && self->m_press == press; };
    const auto report = [app](const QString& text) { app->setError(text); };
    const ConversionRecipe recipe = app->recipe();
    QCoro::Task<> playing =
        playPreview(app, selected().first(), recipe.trackIndex, recipe.range, wanted, report);
    co_await playing;
}

void EditorModel::skipBack() {
    if (m_app)
        m_app->playback()->seek(m_app->playback()->position() - skipSeconds);
}

void EditorModel::skipForward() {
    if (m_app)
        m_app->playback()->seek(m_app->playback()->position() + skipSeconds);
}

void EditorModel::seek(double seconds) {
    if (m_app && std::isfinite(seconds))
        m_app->playback()->seek(seconds);
}

void EditorModel::beginSelectionGesture() {
    checkpoint();
}

void EditorModel::moveHandle(bool start, double seconds) {
    const std::optional<AudioRange> current = range();
    if (!current)
        return;
    setRange(start ? EditorRules::adjustStart(seconds, *current)
                   : EditorRules::adjustEnd(seconds, *current, duration()));
}

void EditorModel::setSelection(double start, double end) {
    setRangeUnlessBad(start, end);
}

// Trim

std::optional<AudioRange> EditorModel::range() const {
    return m_app ? m_app->recipe().range : std::nullopt;
}

void EditorModel::setRange(const std::optional<AudioRange>& range) {
    if (!m_app)
        return;
    ConversionRecipe recipe = m_app->recipe();
    recipe.range = range;
    m_app->setRecipe(recipe);
}

void EditorModel::setRangeUnlessBad(double start, double end) {
    if (std::isfinite(start) && std::isfinite(end))
        setRange(AudioRange::fromSeconds(start, end));
}

bool EditorModel::trimEnabled() const {
    return range().has_value();
}

void EditorModel::setTrimEnabled(bool enabled) {
    if (!m_app || enabled == trimEnabled())
        return;
    checkpoint();
    setRange(enabled ? std::optional(AudioRange::fromSeconds(0, duration())) : std::nullopt);
}

bool EditorModel::removeSelection() const {
    return m_app && m_app->recipe().removeSelection;
}

void EditorModel::setRemoveSelection(bool remove) {
    if (!m_app || remove == removeSelection())
        return;
    ConversionRecipe recipe = m_app->recipe();
    recipe.removeSelection = remove;
    m_app->setRecipe(recipe);
}

bool EditorModel::trimDetailsVisible() const {
    return hasRange() && duration() > 0;
}

bool EditorModel::hasRange() const {
    return range().has_value();
}

double EditorModel::rangeStart() const {
    return range() ? range()->startSeconds() : 0;
}

double EditorModel::rangeEnd() const {
    return range() ? range()->endSeconds() : duration();
}

EditorRules::SliderBounds EditorModel::startBounds() const {
    return range() ? EditorRules::startSliderBounds(*range()) : EditorRules::SliderBounds{};
}

EditorRules::SliderBounds EditorModel::endBounds() const {
    return range() ? EditorRules::endSliderBounds(*range(), duration())
                   : EditorRules::SliderBounds{};
}

QString EditorModel::startText() const {
    return range() ? EditorRules::numberText(range()->startSeconds(), QLocale::system())
                   : QString();
}

QString EditorModel::endText() const {
    return range() ? EditorRules::numberText(range()->endSeconds(), QLocale::system()) : QString();
}

QStringList EditorModel::extraRangeTexts() const {
    QStringList texts;
    if (!m_app)
        return texts;
    for (const AudioRange& extra : m_app->recipe().extraRanges)
        texts.append(L(QStringLiteral("range.span"))
                         .arg(timeText(extra.startSeconds()), timeText(extra.endSeconds())));
    return texts;
}

void EditorModel::typeStart(const QString& text) {
    const std::optional<double> seconds = EditorRules::parseNumber(text, QLocale::system());
    const std::optional<AudioRange> typed =
        seconds && range() ? EditorRules::typedStart(*seconds, *range()) : std::nullopt;
    if (typed) {
        checkpoint();
        setRange(typed);
    }
    emit trimChanged();
}

void EditorModel::typeEnd(const QString& text) {
    const std::optional<double> seconds = EditorRules::parseNumber(text, QLocale::system());
    const std::optional<AudioRange> typed =
        seconds && range() ? EditorRules::typedEnd(*seconds, *range(), duration()) : std::nullopt;
    if (typed) {
        checkpoint();
        setRange(typed);
    }
    emit trimChanged();
}

void EditorModel::slideStart(double seconds) {
    if (const std::optional<AudioRange> current = range())
        setRangeUnlessBad(seconds, current->endSeconds());
}

void EditorModel::slideEnd(double seconds) {
    if (const std::optional<AudioRange> current = range())
        setRangeUnlessBad(current->startSeconds(), seconds);
}

void EditorModel::addRange() {
    const std::optional<AudioRange> current = range();
    if (!current)
        return;
    ConversionRecipe recipe = m_app->recipe();
    recipe.extraRanges.append(*current);
    m_app->setRecipe(recipe);
}

void EditorModel::removeExtraRange(int index) {
    if (!m_app || index < 0 || index >= m_app->recipe().extraRanges.size())
        return;
    ConversionRecipe recipe = m_app->recipe();
    recipe.extraRanges.removeAt(index);
    m_app->setRecipe(recipe);
}

// Sources

std::optional<MediaSource> EditorModel::sourceWithId(const QString& id) const {
    if (!m_app)
        return std::nullopt;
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
    const qint64 track = AdjustmentRules::seededTrack(shown.first(), m_app->recipe().trackIndex);
    if (track == m_app->recipe().trackIndex)
        return false;
    ConversionRecipe recipe = m_app->recipe();
    recipe.trackIndex = track;
    m_app->setRecipe(recipe);
    return true;
}

void EditorModel::sourcesOrSelectionChanged() {
    seedTrack();
    emit frameChanged();
    emit sourceChanged();
    emit trimChanged();
    followIdentity();
}

void EditorModel::recipeChanged() {
    // The seeded recipe's own change has done the rest.
    if (seedTrack())
        return;
    const std::optional<AudioRange> range = m_app->recipe().range;
    if (range != m_mirroredRange) {
        m_mirroredRange = range;
        m_app->playback()->setSelection(range);
    }
    emit sourceChanged();
    emit trimChanged();
    followIdentity();
}

void EditorModel::followIdentity() {
    const QString identity = EditorRules::identity(selected(), m_app->recipe().trackIndex);
    if (identity == m_identity)
        return;
    m_identity = identity;
    restartWaveform();
}

void EditorModel::restartWaveform() {
    m_waveStop.request_stop();
    m_waveStop = std::stop_source();
    cancelPlay();
    showWaveform({}, 0, false);
    m_app->playback()->stop();
    const QList<MediaSource> shown = selected();
    if (shown.isEmpty())
        return;
    drawWaveform(shown.first(), m_app->recipe().trackIndex, m_waveStop.get_token());
}

QCoro::Task<> EditorModel::drawWaveform(MediaSource source, qint64 track, std::stop_token stop) {
    const QPointer self(this);
    const QUuid id = source.id;
    const auto onUpdate = [self, id, track](const QList<float>& leading, double fraction) {
        if (self && self->draws(id, track))
            self->showWaveform(leading, fraction, false);
    };
    WaveformService service(m_app->workspace());
    QList<float> peaks;
    try {
        QCoro::Task<QList<float>> drawing =
            service.waveform(std::move(source), track, std::nullopt, onUpdate, stop);
        peaks = co_await drawing;
    } catch (const std::exception&) {
        if (!stop.stop_requested() && self && self->draws(id, track))
            self->showWaveform(self->m_waveform, self->m_waveFraction, true);
        co_return;
    }
    if (!stop.stop_requested() && self && self->draws(id, track))
        self->showWaveform(peaks, 1.0, false);
}

bool EditorModel::draws(const QUuid& id, qint64 track) const {
    const QList<MediaSource> shown = selected();
    return !shown.isEmpty() && shown.first().id == id && m_app->recipe().trackIndex == track;
}

void EditorModel::showWaveform(const QList<float>& peaks, double fraction, bool error) {
    m_waveform = peaks;
    m_waveFraction = fraction;
    m_waveError = error;
    emit waveformChanged();
}
