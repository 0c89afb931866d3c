#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

// Decodes the MP3 file LameEncoder is writing while it writes it, on a thread of its own, so
// that what the finished file decodes to is known soon after its last frame. It reads only the
// audio frames after the information frame, which the encoder writes once and never again, and
// hands on what FFmpeg's decode of the finished file gives when the file's head says what the
// encoder meant it to: each frame's samples as one block, the first `skip` samples dropped and
// the stream cut after the sample frames the encoder took in. Whether the finished file does
// say so is for the caller to check; anything unexpected here (a frame the decoder refuses, a
// block `consume` refuses) makes result() empty, and the file must then be decoded again.
class GrowingMp3Decoder {
public:
    using Consume = std::function<void(std::span<const float>)>;

    // `framesStart` is where the information frame starts.
    GrowingMp3Decoder(const QString& url, qint64 framesStart, int rate, int channels, qint64 skip,
                      Consume consume);
    // Stops the thread when the encoder never completed.
    ~GrowingMp3Decoder();
    GrowingMp3Decoder(const GrowingMp3Decoder&) = delete;
    GrowingMp3Decoder& operator=(const GrowingMp3Decoder&) = delete;

    // From the encoder's thread, as LameEncoder::Watch.
    void written(qint64 audioEnd, qint64 framesIn, bool complete);

    // Waits for the decode of a completed file: the sample frames handed to `consume`, or
    // nothing when the decode could not be used.
    std::optional<qint64> result();

private:
    struct Extent {
        qint64 audioEnd;
        qint64 framesIn;
        bool complete;
    };

    void run();
    // True when the whole completed file was decoded and every block handed on.
    bool decode();
    // Waits until the audio reaches past `offset` or is complete; nothing once abandoned.
    std::optional<Extent> waitBeyond(qint64 offset);
    // Hands on the held blocks the encoder's input so far is known to cover.
    void release(const Extent& extent);
    void deliver(std::span<const float> block);

    QString m_url;
    qint64 m_framesStart;
    int m_rate;
    int m_channels;
    qint64 m_skip;
    Consume m_consume;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Extent m_extent;
    bool m_abandoned = false;

    // The decode thread's own.
    std::deque<std::vector<float>> m_held;
    qint64 m_delivered = 0;
    bool m_refused = false;
    bool m_usable = false;

    std::jthread m_thread; // last: starts once the rest exists
};
