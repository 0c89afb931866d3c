#pragma once

#include "MediaSource.h"
#include "Playhead.h"

#include <QAudioDevice>
#include <QObject>

#include <memory>

class AudioFeeder;
class QThread;

// Plays one track of one file from the main thread: the project's own decoders feed the audio
// device from the audio thread, so track numbers, positions and seeks are exactly the probe's
// and the decoders', and a speed other than 1 keeps the pitch. Every call returns at once; the
// audio work follows on the audio thread in call order.
class AudioPlayer : public QObject {
    Q_OBJECT

public:
    // track is one of the probed source's tracks.
    AudioPlayer(QThread& audioThread, const QString& url, const MediaSource& source, qint64 track);
    ~AudioPlayer() override;

    // The position of the audio the listener hears, or of the latest seek, in seconds.
    double currentTime() const { return m_playhead->seconds(); }
    // The file could not be decoded; the player plays no more.
    bool hasFailed() const { return m_failed; }
    // The output of the latest play(), null before the first.
    QAudioDevice device() const { return m_device; }

    void play(const QAudioDevice& device, float rate);
    void pause();
    void setRate(float rate);
    // Exact to the frame; the playhead is there at once.
    void seek(double seconds);

signals:
    void failed();
    void outputLost();

private:
    template <typename Call> void post(Call call);

    std::shared_ptr<Playhead> m_playhead = std::make_shared<Playhead>();
    AudioFeeder* m_feeder; // lives on the audio thread, which deletes it
    QAudioDevice m_device;
    bool m_failed = false;
};
