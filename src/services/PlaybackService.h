#pragma once

#include "AudioPlayer.h"
#include "AudioRange.h"
#include "SerialExecutor.h"

#include <QCoroTask>
#include <QMediaDevices>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

// Plays one audio track of one file for the screens: a source, a selection of it, a preview or
// a finished output. Lives on the main thread for the life of the app; every field notifies
// only when its value changes. The playhead follows the audio the listener hears, every 0.1 s
// and on every jump; at the end of the selection (or of the track) playback pauses, or with
// `loop` starts again from the selection's start (or 0). Playback pauses when the audio device
// in use goes away.
class PlaybackService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(float rate READ rate WRITE setRate NOTIFY rateChanged)
    Q_PROPERTY(bool loop READ loop WRITE setLoop NOTIFY loopChanged)
    Q_PROPERTY(std::optional<AudioRange> selection READ selection WRITE setSelection NOTIFY
                   selectionChanged)
    Q_PROPERTY(QString loadedURL READ loadedURL NOTIFY loadedURLChanged)
    Q_PROPERTY(qint64 loadedTrack READ loadedTrack NOTIFY loadedTrackChanged)

public:
    explicit PlaybackService(QObject* parent = nullptr);
    ~PlaybackService() override;

    bool isPlaying() const { return m_isPlaying; }
    // Seconds.
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    float rate() const { return m_rate; }
    // Applied at once while playing.
    void setRate(float rate);
    bool loop() const { return m_loop; }
    void setLoop(bool loop);
    const std::optional<AudioRange>& selection() const { return m_selection; }
    void setSelection(const std::optional<AudioRange>& selection);
    // The path of the loaded file; empty when nothing is loaded.
    QString loadedURL() const { return m_loadedURL; }
    // The track of the last successful load; stop() keeps it.
    qint64 loadedTrack() const { return m_loadedTrack; }

    // Stops, then prepares the track (counted among the file's audio tracks from 0) paused at
    // the selection's start, or 0. Throws the probe's AudioError or PlatformError, AudioError
    // noAudio for a track the file does not have, and CancellationError when stop() or another
    // load ran meanwhile (the later call's state stays).
    QCoro::Task<> load(QString url, qint64 trackIndex, std::optional<AudioRange> selected);
    // Plays when paused (from the start of the selection, or 0, when within 30 ms of its end),
    // pauses when playing. Throws AudioError missingSource with nothing loaded, corrupt when the
    // file could not be decoded, PlatformError when there is no audio output.
    void toggle();
    void pause();
    // Back to nothing loaded.
    void stop();
    // Moves the playhead exactly, within 0 ... duration; nothing without a loaded track.
    void seek(double seconds);

signals:
    void isPlayingChanged();
    void positionChanged();
    void durationChanged();
    void rateChanged();
    void loopChanged();
    void selectionChanged();
    void loadedURLChanged();
    void loadedTrackChanged();

private:
    void observe();
    void checkOutputs();
    double end() const;
    double restartPoint() const;

    bool m_isPlaying = false;
    double m_position = 0;
    double m_duration = 0;
    float m_rate = 1;
    bool m_loop = false;
    std::optional<AudioRange> m_selection;
    QString m_loadedURL;
    qint64 m_loadedTrack = 0;
    QUuid m_generation = QUuid::createUuid();

    QThread m_audioThread;
    std::unique_ptr<AudioPlayer> m_player;
    QTimer m_observer;
    QMediaDevices m_devices;
    SerialExecutor m_executor;
};
