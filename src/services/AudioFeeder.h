#pragma once

#include "MediaSource.h"
#include "PCMStream.h"
#include "Playhead.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QAudioSink;
class QIODevice;

// The audio thread's half of a player: decodes one track from the playhead on and keeps an
// audio device's buffer filled, through a time stretch when the speed is not 1. Every playing
// stretch opens its own decoder and device stream, so a pause, seek or change of speed simply
// starts again from the frame the listener last heard. Lives on the audio thread; every call
// is queued there by the player.
class AudioFeeder : public QObject {
    Q_OBJECT

public:
    AudioFeeder(QString url, MediaSource source, qint64 track, std::shared_ptr<Playhead> playhead);
    ~AudioFeeder() override;

    void play(const QAudioDevice& device, double rate);
    void pause();
    void seek(quint64 jump, double seconds);
    void setRate(double rate);

signals:
    // The file could not be read or decoded; playback stopped.
    void failed();
    // The device refused the stream or went away; playback stopped.
    void outputLost();

private:
    void start();
    void halt();
    void teardown();
    void feed();
    void loseOutput();
    QAudioFormat outputFormat() const;
    double heardSeconds() const;

    QString m_url;
    MediaSource m_source;
    qint64 m_track;
    double m_duration;
    std::shared_ptr<Playhead> m_playhead;

    QAudioDevice m_device;
    double m_rate = 1;
    bool m_playing = false;
    quint64 m_jump = 0;
    double m_resumeAt = 0;

    // The stretch being played: started at m_from seconds, m_written frames handed to the
    // device, the stream ran out after m_endFrame of them.
    std::unique_ptr<PCMStream> m_stream;
    // Qt's sink runs the event loop while it is destroyed; deleted from the event loop itself,
    // it cannot re-enter the feeder halfway through a call.
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    std::unique_ptr<QAudioSink, DeleteLater> m_sink;
    QIODevice* m_output = nullptr;
    QTimer m_timer;
    double m_from = 0;
    double m_heard = 0;
    qint64 m_written = 0;
    std::optional<qint64> m_endFrame;
    std::vector<float> m_pending;
    size_t m_pendingAt = 0;
};
