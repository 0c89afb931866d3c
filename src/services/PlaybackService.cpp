/*
 * Plays one track of a file at a time and reports its position, duration and selection to
 * listeners. Loading first stops what was there, probes the file on an executor and only then
 * creates a player on the audio thread; toggling starts or pauses that player. A timer polls the
 * playhead and, at the end of the selection or track, loops or pauses. Stopping renews the
 * generation id, which is how a load still waiting for its probe learns that it has been
 * overtaken.
 */
#include "PlaybackService.h"

#include "AudioError.h"
#include "CancellationError.h"
#include "MediaProbe.h"
#include "PlatformError.h"
#include "StoreChanged.h"

#include <QPointer>

#include <algorithm>

namespace {

constexpr int observerIntervalMilliseconds = 100;
// Pressing play this close to the end starts again from the restart point.
constexpr double endSlack = 0.03;

} // namespace

PlaybackService::PlaybackService(QObject* parent) : QObject(parent), m_observer(this) {
    m_audioThread.setObjectName(QStringLiteral("Playback"));
    m_audioThread.start(QThread::TimeCriticalPriority);
    m_observer.setInterval(observerIntervalMilliseconds);
    connect(&m_observer, &QTimer::timeout, this, &PlaybackService::observe);
    connect(&m_devices, &QMediaDevices::audioOutputsChanged, this, &PlaybackService::checkOutputs,
            Qt::QueuedConnection);
}

// The player goes first, while the thread it was given still runs; the thread must then have
// finished before its QThread is destroyed.
PlaybackService::~PlaybackService() {
    m_player.reset();
    m_audioThread.quit();
    m_audioThread.wait();
}

// While paused the rate is only stored; toggle hands it to the player at the next start.
void PlaybackService::setRate(float rate) {
    storeChanged(m_rate, rate, this, &PlaybackService::rateChanged);
    if (m_isPlaying && m_player)
        m_player->setRate(rate);
}

void PlaybackService::setLoop(bool loop) {
    storeChanged(m_loop, loop, this, &PlaybackService::loopChanged);
}

// Leaves the playhead where it is. With playback at 50 s, choosing 10 to 20 s makes the next tick
// see the end passed, and it loops to 10 or pauses.
void PlaybackService::setSelection(const std::optional<AudioRange>& selection) {
    storeChanged(m_selection, selection, this, &PlaybackService::selectionChanged);
}

QCoro::Task<> PlaybackService::load(QString url, qint64 trackIndex,
                                    std::optional<AudioRange> selected) {
    stop();
    // Taken after stop, which has just renewed the id; any later stop or load makes the two
    // differ.
    const QUuid token = m_generation;
    const QPointer self(this);
    // Named first: docs/coroutine-lambdas.md.
    auto probe = [url] { return MediaProbe().inspect(url, std::nullopt, std::nullopt); };
    const MediaSource source = co_await m_executor.run(std::move(probe));
    // The service may have been destroyed during the probe, so no member is touched before this
    // check.
    if (!self)
        throw CancellationError();
    if (trackIndex < 0 || trackIndex >= source.tracks.size())
        throw AudioError(AudioError::Code::noAudio);
    if (m_generation != token)
        throw CancellationError();

    m_player = std::make_unique<AudioPlayer>(m_audioThread, url, source, trackIndex);
    connect(m_player.get(), &AudioPlayer::failed, this, &PlaybackService::pause);
    connect(m_player.get(), &AudioPlayer::outputLost, this, &PlaybackService::pause);
    storeChanged(m_duration, source.tracks[trackIndex].duration, this,
                 &PlaybackService::durationChanged);
    storeChanged(m_selection, selected, this, &PlaybackService::selectionChanged);
    storeChanged(m_loadedURL, url, this, &PlaybackService::loadedURLChanged);
    storeChanged(m_loadedTrack, trackIndex, this, &PlaybackService::loadedTrackChanged);
    m_observer.start();
    // Comes after the duration is stored, because seek clamps to it.
    if (selected)
        seek(selected->startSeconds());
}

void PlaybackService::toggle() {
    if (!m_player)
        throw AudioError(AudioError::Code::missingSource);
    if (m_player->hasFailed())
        throw AudioError(AudioError::Code::corrupt);
    if (m_isPlaying) {
        pause();
        return;
    }
    // With a selection of 10 to 20 s, a position of 19.98 restarts at 10, while 19.95 resumes
    // where it is.
    if (m_position >= end() - endSlack)
        seek(restartPoint());
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull())
        throw PlatformError(QStringLiteral("No audio output device is available"));
    m_player->play(output, m_rate);
    storeChanged(m_isPlaying, true, this, &PlaybackService::isPlayingChanged);
}

void PlaybackService::pause() {
    if (m_player)
        m_player->pause();
    storeChanged(m_isPlaying, false, this, &PlaybackService::isPlayingChanged);
}

void PlaybackService::stop() {
    m_generation = QUuid::createUuid();
    pause();
    m_observer.stop();
    m_player.reset();
    storeChanged(m_position, 0.0, this, &PlaybackService::positionChanged);
    storeChanged(m_duration, 0.0, this, &PlaybackService::durationChanged);
    storeChanged(m_selection, std::optional<AudioRange>(), this,
                 &PlaybackService::selectionChanged);
    storeChanged(m_loadedURL, QString(), this, &PlaybackService::loadedURLChanged);
}

void PlaybackService::seek(double seconds) {
    if (!m_player)
        return;
    // Clamped to the track, not the selection: in a 120 s track, 130 becomes 120 and -2 becomes 0.
    double target = std::min(m_duration, seconds);
    if (target < 0)
        target = 0;
    m_player->seek(target);
    // The jump reaches the playhead with the next turn of the event loop, as a tick would.
    QTimer::singleShot(0, this, &PlaybackService::observe);
}

void PlaybackService::observe() {
    // The call queued by a seek can arrive after stop has dropped the player.
    if (!m_player)
        return;
    const double time = m_player->currentTime();
    storeChanged(m_position, time >= 0 ? time : 0.0, this, &PlaybackService::positionChanged);
    if (m_position < end())
        return;
    if (!m_isPlaying)
        return; // already held at the end
    if (m_loop)
        seek(restartPoint());
    else
        pause();
}

// Only the loss of the device playing matters; a device coming or going elsewhere does not.
void PlaybackService::checkOutputs() {
    // Without a device in use there is nothing to lose.
    if (!m_player || m_player->device().isNull())
        return;
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    const QByteArray inUse = m_player->device().id();
    if (std::none_of(outputs.begin(), outputs.end(),
                     [&](const QAudioDevice& output) { return output.id() == inUse; }))
        pause();
}

double PlaybackService::end() const {
    return m_selection ? m_selection->endSeconds() : m_duration;
}

double PlaybackService::restartPoint() const {
    return m_selection ? m_selection->startSeconds() : 0;
}
