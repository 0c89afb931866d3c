/*
 * Turns calls on the main thread into calls queued to a feeder on the audio thread. Both sides
 * share one playhead: a seek moves it first and sends the jump number it got along with the
 * request. The feeder's signals come back across the same two threads.
 */
#include "AudioPlayer.h"

#include "AudioFeeder.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// Speeds the time stretch handles well; the screens offer 0.5 to 2.
double playableRate(float rate) {
    // Clamping alone would let NaN through; 8 becomes 4 and 0.1 becomes 0.25.
    return std::isfinite(rate) ? std::clamp(double(rate), 0.25, 4.0) : 1.0;
}

} // namespace

AudioPlayer::AudioPlayer(QThread& audioThread, const QString& url, const MediaSource& source,
                         qint64 track)
    : m_feeder(new AudioFeeder(url, source, track, m_playhead)) {
    m_feeder->moveToThread(&audioThread);
    connect(m_feeder, &AudioFeeder::failed, this, [this] {
        m_failed = true;
        emit failed();
    });
    connect(m_feeder, &AudioFeeder::outputLost, this, &AudioPlayer::outputLost);
}

AudioPlayer::~AudioPlayer() {
    // Calls posted earlier are ahead in the audio thread's queue, so they still find the feeder
    // alive.
    m_feeder->deleteLater();
}

template <typename Call> void AudioPlayer::post(Call call) {
    QMetaObject::invokeMethod(
        m_feeder, [feeder = m_feeder, call = std::move(call)] { call(*feeder); },
        Qt::QueuedConnection);
}

void AudioPlayer::play(const QAudioDevice& device, float rate) {
    m_device = device;
    post([device, rate = playableRate(rate)](AudioFeeder& feeder) { feeder.play(device, rate); });
}

void AudioPlayer::pause() {
    post([](AudioFeeder& feeder) { feeder.pause(); });
}

void AudioPlayer::setRate(float rate) {
    post([rate = playableRate(rate)](AudioFeeder& feeder) { feeder.setRate(rate); });
}

void AudioPlayer::seek(double seconds) {
    const quint64 jump = m_playhead->jump(seconds);
    post([jump, seconds](AudioFeeder& feeder) { feeder.seek(jump, seconds); });
}
