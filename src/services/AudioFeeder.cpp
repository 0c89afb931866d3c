#include "AudioFeeder.h"

#include "StretchedPCMStream.h"

#include <QAudioSink>
#include <QCoreApplication>

#include <algorithm>
#include <exception>

namespace {

// Enough to ride out a busy machine; the playhead subtracts what is still buffered, so a deep
// buffer costs no accuracy, only a little delay before a pause or seek is heard.
constexpr qint64 bufferMicroseconds = 500'000;
constexpr int feedIntervalMilliseconds = 10;

} // namespace

AudioFeeder::AudioFeeder(QString url, MediaSource source, qint64 track,
                         std::shared_ptr<Playhead> playhead)
    : m_url(std::move(url)), m_source(std::move(source)), m_track(track),
      m_duration(m_source.tracks[track].duration), m_playhead(std::move(playhead)), m_timer(this) {
    m_timer.setInterval(feedIntervalMilliseconds);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AudioFeeder::feed);
}

AudioFeeder::~AudioFeeder() {
    // The sink goes now, not later: the thread may be finishing. Calls still queued for this
    // feeder must not reach it from inside the sink's destructor.
    QCoreApplication::removePostedEvents(this);
    m_timer.stop();
    if (m_sink)
        m_sink->stop();
    const std::unique_ptr<QAudioSink> sink(m_sink.release());
}

void AudioFeeder::play(const QAudioDevice& device, double rate) {
    m_device = device;
    m_rate = rate;
    m_playing = true;
    start();
}

void AudioFeeder::pause() {
    halt();
    m_playing = false;
}

void AudioFeeder::seek(quint64 jump, double seconds) {
    teardown();
    m_jump = jump;
    m_resumeAt = seconds;
    if (m_playing)
        start();
}

void AudioFeeder::setRate(double rate) {
    if (rate == m_rate)
        return;
    halt();
    m_rate = rate;
    if (m_playing)
        start();
}

void AudioFeeder::start() {
    teardown();
    m_from = m_resumeAt;
    m_heard = m_from;
    m_written = 0;
    m_endFrame.reset();
    const QAudioFormat format = outputFormat();
    try {
        if (m_from < m_duration) {
            const AudioRange range = AudioRange::fromSeconds(m_from, m_duration);
            m_stream = makeStream(m_url, m_source, range, format.sampleRate(),
                                  format.channelCount(), m_track, {});
            // At normal speed the decoded frames go out untouched.
            if (m_rate != 1)
                m_stream = std::make_unique<StretchedPCMStream>(std::move(m_stream), m_rate);
        } else {
            m_endFrame = 0;
        }
    } catch (const std::exception&) {
        m_playing = false;
        emit failed();
        return;
    }
    m_sink.reset(new QAudioSink(m_device, format));
    m_sink->setBufferSize(format.bytesForDuration(bufferMicroseconds));
    m_output = m_sink->start();
    if (!m_output) {
        loseOutput();
        return;
    }
    m_timer.start();
    feed();
}

// Drops the stretch being played, remembering the frame the listener had reached.
void AudioFeeder::halt() {
    if (!m_sink)
        return;
    m_resumeAt = heardSeconds();
    m_playhead->advance(m_jump, m_resumeAt);
    teardown();
}

void AudioFeeder::teardown() {
    m_timer.stop();
    m_output = nullptr;
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
    m_stream.reset();
    m_pending.clear();
    m_pendingAt = 0;
}

void AudioFeeder::feed() {
    const int frameBytes = m_sink->format().bytesPerFrame();
    const int channels = m_sink->format().channelCount();
    try {
        for (;;) {
            // A stream the server has dropped reports no room at all, or an impossible amount.
            const qsizetype room = m_sink->bytesFree();
            if (m_sink->state() == QAudio::StoppedState || room < 0) {
                loseOutput();
                return;
            }
            const qsizetype frames = room / frameBytes;
            if (frames == 0)
                break;
            if (m_pendingAt == m_pending.size()) {
                m_pendingAt = 0;
                if (!m_endFrame) {
                    if (auto chunk = m_stream->next())
                        m_pending = std::move(*chunk);
                    else
                        m_endFrame = m_written;
                }
                // Silence after the last frame keeps the device playing until that frame has
                // been heard, however little audio was left for its buffer.
                if (m_endFrame)
                    m_pending.assign(size_t(frames * channels), 0.0f);
            }
            const qsizetype samples =
                std::min(qsizetype(m_pending.size() - m_pendingAt), frames * channels);
            const qint64 written =
                m_output->write(reinterpret_cast<const char*>(m_pending.data() + m_pendingAt),
                                samples * qsizetype(sizeof(float)));
            if (written <= 0) {
                loseOutput();
                return;
            }
            m_pendingAt += size_t(written) / sizeof(float);
            m_written += written / frameBytes;
        }
    } catch (const std::exception&) {
        halt();
        m_playing = false;
        emit failed();
        return;
    }
    m_heard = heardSeconds();
    m_playhead->advance(m_jump, m_heard);
    // Once the last frame has been heard the device is let go; the playhead rests at the end.
    if (m_heard >= m_duration)
        halt();
}

// The device can no longer say what it played: the last heard position is where to go on.
void AudioFeeder::loseOutput() {
    m_resumeAt = m_heard;
    teardown();
    m_playing = false;
    emit outputLost();
}

QAudioFormat AudioFeeder::outputFormat() const {
    const AudioTrackInfo& track = m_source.tracks[m_track];
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setSampleRate(int(track.sampleRate));
    format.setChannelCount(int(track.channels));
    if (!m_device.isFormatSupported(format)) {
        // The decoder's resampler converts to what the device takes.
        const QAudioFormat preferred = m_device.preferredFormat();
        format.setSampleRate(preferred.sampleRate());
        format.setChannelCount(std::min(preferred.channelCount(), 2));
    }
    return format;
}

// Frames handed to the device minus those it still holds, mapped back onto the track.
double AudioFeeder::heardSeconds() const {
    const QAudioFormat format = m_sink->format();
    const qint64 buffered =
        std::max<qint64>(0, m_sink->bufferSize() - std::max<qsizetype>(0, m_sink->bytesFree())) /
        format.bytesPerFrame();
    const qint64 heard = std::max<qint64>(0, m_written - buffered);
    if (m_endFrame && heard >= *m_endFrame)
        return m_duration;
    return std::min(m_duration, m_from + double(heard) / format.sampleRate() * m_rate);
}
