/*
 * Links the editor's listening controls to the app's player and draws the waveform of the first
 * selected source. follow() attaches to an app; later source, selection and recipe changes pass
 * through followIdentity, which restarts the waveform only when the identity text differs. Playing
 * and drawing are coroutines that can finish after the user has moved on, so each checks that its
 * result is still wanted: playing by its press number, drawing by a stop token and draws().
 */
#include "EditorListeningModel.h"

#include "AppModel.h"
#include "DisplayText.h"
#include "EditorRules.h"
#include "Localization.h"
#include "PreviewPlay.h"
#include "WaveformService.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr double skipSeconds = 10;
constexpr double minimumZoom = 1;
constexpr double maximumZoom = 6;

} // namespace

EditorListeningModel::~EditorListeningModel() {
    // A drawing task may still be suspended here; the request tells it that its result is no
    // longer wanted.
    m_waveStop.request_stop();
}

void EditorListeningModel::follow(AppModel* app) {
    // Work for the old app ends before the player is replaced.
    m_waveStop.request_stop();
    cancelPlay();
    // Without this the old player would go on raising playerChanged here, and following the same
    // player again would raise it twice per change.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = app ? app->playback() : nullptr;
    // Cleared so that the new app's source is not compared with the one shown before.
    m_identity.clear();
    if (app) {
        for (const auto signal :
             {&AppModel::sourcesChanged, &AppModel::selectedIDsChanged, &AppModel::recipeChanged})
            connect(app, signal, this, &EditorListeningModel::followIdentity);
        for (const auto changed :
             {&PlaybackService::isPlayingChanged, &PlaybackService::positionChanged,
              &PlaybackService::rateChanged, &PlaybackService::loopChanged})
            connect(m_player, changed, this, &EditorListeningModel::playerChanged);
        followIdentity();
    }
    emit playerChanged();
}

double EditorListeningModel::duration() const {
    return app() ? EditorRules::duration(selected(), recipe().trackIndex) : 0;
}

QString EditorListeningModel::sourceName() const {
    const QList<MediaSource> shown = selected();
    return shown.isEmpty() ? QString() : shown.first().originalName;
}

QString EditorListeningModel::durationText() const {
    return timeText(duration());
}

QString EditorListeningModel::sizeText() const {
    const QList<MediaSource> shown = selected();
    // The leading :: picks the free function; a plain sizeText would find this member, which takes
    // no argument.
    return shown.isEmpty() ? QString() : ::sizeText(shown.first().bytes);
}

QString EditorListeningModel::codecText() const {
    const QList<MediaSource> shown = selected();
    if (shown.isEmpty() || shown.first().tracks.isEmpty())
        return {};
    return shown.first().tracks.first().codec.trimmed();
}

QStringList EditorListeningModel::trackNames() const {
    const QList<MediaSource> shown = selected();
    QStringList names;
    if (shown.isEmpty())
        return names;
    for (const AudioTrackInfo& track : shown.first().tracks) {
        // Counts from one and names the language, or the codec when there is none: id 0 with
        // language "en" ends in "1 · en".
        names.append(L(QStringLiteral("audio.track")) + QLatin1Char(' ') +
                     interfaceLocale().toString(track.id + 1) + QStringLiteral(" · ") +
                     track.language.value_or(track.codec));
    }
    return names;
}

bool EditorListeningModel::trackPickerVisible() const {
    const QList<MediaSource> shown = selected();
    return !shown.isEmpty() && shown.first().tracks.size() >= 2;
}

int EditorListeningModel::trackIndex() const {
    return int(recipe().trackIndex);
}

void EditorListeningModel::setTrackIndex(int index) {
    // A picker that sets the track already chosen causes no write.
    if (!app() || index == recipe().trackIndex)
        return;
    ConversionRecipe changed = recipe();
    changed.trackIndex = index;
    write(changed);
}

void EditorListeningModel::setZoom(double zoom) {
    // std::clamp would pass NaN on, so it is refused here along with the infinities.
    if (!std::isfinite(zoom))
        return;
    zoom = std::clamp(zoom, minimumZoom, maximumZoom);
    // std::exchange stores the new zoom and returns the old one, so only a real change signals: at
    // 6, a request for 9 is clamped to 6 and stays silent.
    if (std::exchange(m_zoom, zoom) != zoom)
        emit zoomChanged();
}

bool EditorListeningModel::playing() const {
    return m_player && m_player->isPlaying();
}

double EditorListeningModel::position() const {
    return m_player ? m_player->position() : 0;
}

QString EditorListeningModel::positionText() const {
    return timeText(position());
}

bool EditorListeningModel::loop() const {
    return m_player && m_player->loop();
}

void EditorListeningModel::setLoop(bool loop) {
    if (m_player)
        m_player->setLoop(loop);
}

int EditorListeningModel::speedIndex() const {
    const float rate = m_player ? m_player->rate() : 1.0f;
    // Exact comparison of floats works for rates that come from this same table through
    // setSpeedIndex; a rate outside it gives -1.
    const auto found = std::find(speeds.cbegin(), speeds.cend(), rate);
    return found == speeds.cend() ? -1 : int(found - speeds.cbegin());
}

void EditorListeningModel::setSpeedIndex(int index) {
    if (m_player && index >= 0 && index < int(speeds.size()))
        m_player->setRate(speeds[index]);
}

QStringList EditorListeningModel::speedTexts() const {
    QStringList texts;
    // The shortest form drops needless digits, so 1.5 is not padded with zeros.
    for (const float speed : speeds)
        texts.append(interfaceLocale().toString(speed, 'g', QLocale::FloatingPointShortest) +
                     QStringLiteral("×"));
    return texts;
}

void EditorListeningModel::togglePlay() {
    if (!app() || selected().isEmpty())
        return;
    // Comes before m_press is read, so the new play carries the number that is current after the
    // cancel.
    cancelPlay();
    play(m_press);
}

QCoro::Task<> EditorListeningModel::play(quint64 press) {
    // The model or the app may be destroyed while the coroutine is suspended; a QPointer then
    // turns null where a plain pointer would dangle.
    const QPointer self(this);
    const QPointer app(this->app());
    // Turns false once the model or app is gone or m_press has moved on, which marks this play as
    // outdated.
    const auto wanted = [self, app, press] { return self && app && self->m_press == press; };
    const auto report = [app](const QString& text) { app->setError(text); };
    // A copy, so edits made while the preview is being prepared do not alter its track or range.
    const ConversionRecipe recipe = app->recipe();
    QCoro::Task<> playing =
        playPreview(app, selected().first(), recipe.trackIndex, recipe.range, wanted, report);
    co_await playing;
}

void EditorListeningModel::skipBack() {
    if (m_player)
        m_player->seek(m_player->position() - skipSeconds);
}

void EditorListeningModel::skipForward() {
    if (m_player)
        m_player->seek(m_player->position() + skipSeconds);
}

void EditorListeningModel::seek(double seconds) {
    // NaN and the infinities name no position and are dropped.
    if (m_player && std::isfinite(seconds))
        m_player->seek(seconds);
}

void EditorListeningModel::stop() {
    // Comes first so that a play still in preparation does not start after the player has stopped.
    cancelPlay();
    if (m_player)
        m_player->stop();
}

void EditorListeningModel::followIdentity() {
    // This also runs on recipe changes that leave source and track alone, such as a new gain; the
    // comparison keeps those from stopping playback and drawing again.
    const QString identity = EditorRules::identity(selected(), recipe().trackIndex);
    if (identity == m_identity)
        return;
    m_identity = identity;
    restartWaveform();
}

void EditorListeningModel::restartWaveform() {
    m_waveStop.request_stop();
    // A stop source cannot be reset once stopped, so the next drawing needs a new one.
    m_waveStop = std::stop_source();
    cancelPlay();
    // Clears the old bars before the check for an empty selection, so deselecting leaves a blank
    // waveform.
    showWaveform({}, 0, false);
    m_player->stop();
    const QList<MediaSource> shown = selected();
    if (shown.isEmpty())
        return;
    drawWaveform(shown.first(), recipe().trackIndex, m_waveStop.get_token());
}

QCoro::Task<> EditorListeningModel::drawWaveform(MediaSource source, qint64 track,
                                                 std::stop_token stop) {
    const QPointer self(this);
    // Read now because source is moved into the service below.
    const QUuid id = source.id;
    // Partial levels are shown as they arrive, but only while the model exists and still shows
    // this source and track.
    const auto onUpdate = [self, id, track](const QList<float>& leading, double fraction) {
        if (self && self->draws(id, track))
            self->showWaveform(leading, fraction, false);
    };
    WaveformService service(app()->workspace());
    QList<float> peaks;
    try {
        QCoro::Task<QList<float>> drawing =
            service.waveform(std::move(source), track, std::nullopt, onUpdate, stop);
        peaks = co_await drawing;
    } catch (const std::exception&) {
        // A failure keeps the bars drawn so far and adds the error mark. An exception after a stop
        // request is not shown, as that drawing was given up on purpose.
        if (!stop.stop_requested() && self && self->draws(id, track))
            self->showWaveform(self->m_waveform, self->m_waveFraction, true);
        co_return;
    }
    // The token covers a case draws() cannot see: when the same source and track were restarted,
    // the ids match but this result belongs to the old run.
    if (!stop.stop_requested() && self && self->draws(id, track))
        self->showWaveform(peaks, 1.0, false);
}

bool EditorListeningModel::draws(const QUuid& id, qint64 track) const {
    const QList<MediaSource> shown = selected();
    return !shown.isEmpty() && shown.first().id == id && recipe().trackIndex == track;
}

void EditorListeningModel::showWaveform(const QList<float>& peaks, double fraction, bool error) {
    // The three values change together before the one signal, so a listener does not see new peaks
    // beside an old fraction or error.
    m_waveform = peaks;
    m_waveFraction = fraction;
    m_waveError = error;
    emit waveformChanged();
}
