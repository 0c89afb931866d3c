/*
 * Checks the streams that decode a stretch of a media file into interleaved float chunks.
 * makeStream picks the native or the Opus decoder and puts a resampler on top when the wanted rate
 * or channel count differs; the tests reach the decoders through it or build them directly.
 * initTestCase writes the shared media files once, and later tests look up their paths in m_files.
 * Lossless files hold ramps, so a sample can be checked against its frame, while lossy ones hold
 * sweeps and are compared within a tolerance. The resampler's own tests read from a scripted
 * source.
 */
#include "AudioError.h"
#include "CancellationError.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "NativePCMStream.h"
#include "OpusPCMStream.h"
#include "Outcome.h"
#include "PCMStream.h"
#include "PlatformError.h"
#include "ResampledPCMStream.h"
#include "TestSignal.h"
#include "Tone.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using Format = MediaFixtures::Format;

Q_DECLARE_METATYPE(AudioRange)
Q_DECLARE_METATYPE(std::vector<float>)

namespace {

struct Decoded {
    std::vector<float> samples;
    qint64 largestChunk = 0; // frames
};

// Drains a stream up to the first empty optional and enforces the contract of next() on the way: a
// chunk holds at least one frame and no partial frames. An empty chunk is an error, not another
// sign of the end.
Decoded readAll(PCMStream& stream) {
    Decoded decoded;
    while (const auto chunk = stream.next()) {
        if (chunk->empty() || chunk->size() % std::size_t(stream.channels()) != 0)
            throw std::runtime_error("a chunk that is empty or not whole frames");
        decoded.largestChunk =
            std::max(decoded.largestChunk, qint64(chunk->size()) / stream.channels());
        decoded.samples.insert(decoded.samples.end(), chunk->begin(), chunk->end());
    }
    return decoded;
}

MediaSource probe(const QString& path) {
    return MediaProbe().inspect(path, std::nullopt, std::nullopt);
}

// An AudioRange holds whole microseconds, so 1'200'000 is 1.2 s.
AudioRange microseconds(qint64 start, qint64 end) {
    return AudioRange{start, end};
}

// Decodes track 0 of a file over range in its own format.
Decoded decode(const QString& path, const AudioRange& range) {
    const MediaSource source = probe(path);
    const AudioTrackInfo& track = source.tracks.front();
    // Asking for the track's own rate and channel count keeps the resampler out, so the decoder's
    // samples are seen unaltered. The temporary stream lives until readAll has returned.
    return readAll(*makeStream(path, source, range, track.sampleRate, int(track.channels), 0, {}));
}

// A source of known chunks that counts its reads and can fail on a chosen one.
class ScriptedStream : public PCMStream {
public:
    ScriptedStream(double rate, int channels, std::vector<std::vector<float>> chunks,
                   int failingRead = -1)
        : m_rate(rate), m_channels(channels), m_chunks(std::move(chunks)),
          m_failingRead(failingRead) {}

    double rate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    std::optional<std::vector<float>> next() override {
        // Counted before anything else, so failingRead is 1-based, the read that finds the end
        // counts too, and the default of -1 never matches.
        ++reads;
        if (reads == m_failingRead)
            throw PlatformError(QStringLiteral("scripted failure"));
        if (m_index == m_chunks.size())
            return std::nullopt;
        return m_chunks[m_index++];
    }

    int reads = 0;

private:
    double m_rate;
    int m_channels;
    std::vector<std::vector<float>> m_chunks;
    int m_failingRead;
    std::size_t m_index = 0;
};

// chunks of the given frame count cut from samples.
std::vector<std::vector<float>> chunked(const std::vector<float>& samples, int channels,
                                        qint64 frames) {
    std::vector<std::vector<float>> chunks;
    // Size in samples, so cuts fall between frames; the last chunk takes the rest. 10,000 frames
    // in chunks of 3,000 give 3,000, 3,000, 3,000 and 1,000. `frames` must be above 0, or the loop
    // would not advance.
    const std::size_t size = std::size_t(frames * channels);
    for (std::size_t at = 0; at < samples.size(); at += size)
        chunks.emplace_back(samples.begin() + qsizetype(at),
                            samples.begin() + qsizetype(std::min(samples.size(), at + size)));
    return chunks;
}

// The frame of the largest magnitude in channel 0 within [from, to).
qint64 peakFrame(const std::vector<float>& samples, int channels, qint64 from, qint64 to) {
    // The strict comparison below keeps the earliest of equal peaks. The window may run past the
    // end of the samples, where the loop stops, and if `from` is already past it, `from` comes
    // back.
    qint64 best = from;
    for (qint64 f = from; f < to && f * channels < qint64(samples.size()); ++f) {
        if (std::abs(samples[std::size_t(f * channels)]) >
            std::abs(samples[std::size_t(best * channels)]))
            best = f;
    }
    return best;
}

} // namespace

class PCMStreamTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exactRanges_data();
    void exactRanges();
    void seekMatchesContinuous_data();
    void seekMatchesContinuous();
    void impulsesStayInPlace_data();
    void impulsesStayInPlace();
    void makeStreamChoosesTheDecoder();
    void decodersRefuseConversion();
    void resamplerMeetsItsFrameTarget_data();
    void resamplerMeetsItsFrameTarget();
    void resamplerPassesSourceErrors();
    void resamplerReadsNoMoreThanItNeeds();
    void resamplerMapsChannels_data();
    void resamplerMapsChannels();
    void resamplerKeepsTimeAndLevel();
    void opusStretchEnds_data();
    void opusStretchEnds();
    void cancellation_data();
    void cancellation();
    void vanishedFile_data();
    void vanishedFile();
    void damagedFiles_data();
    void damagedFiles();

private:
    // Declared first and so destroyed last, after the fixtures that write into it.
    QTemporaryDir m_dir;
    std::unique_ptr<MediaFixtures> m_fixtures;
    QHash<QString, QString> m_files;
};

void PCMStreamTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_fixtures = std::make_unique<MediaFixtures>(m_dir.path());
    MediaFixtures& f = *m_fixtures;
    // Sweeps last 1.5 s and ramps 1.2 s in each of these files, whatever the rate: 66,150 / 44,100
    // and 52,920 / 44,100, for example. The latest stretch in the seek test ends at 1.2 s, so none
    // of them may become shorter than that.
    const auto sweep = TestSignal::sweep(66150, 2, 44100);
    m_files = {
        {"wav", f.write("ramp.wav", Format::wav, TestSignal::ramp(52920, 2), 44100, 2)},
        {"aiff", f.write("ramp.aiff", Format::aiff, TestSignal::ramp(26460, 1), 22050, 1)},
        {"flac", f.write("ramp.flac", Format::flac, TestSignal::ramp(57600, 2), 48000, 2)},
        {"alac", f.write("ramp.m4a", Format::alac, TestSignal::ramp(52920, 2), 44100, 2,
                         {"-output_ts_offset", "2.5"})},
        {"mp3", f.write("sweep.mp3", Format::mp3, sweep, 44100, 2)},
        {"mp3 32 kbit/s", f.write("low.mp3", Format::mp3, TestSignal::sweep(33075, 1, 22050), 22050,
                                  1, {"-b:a", "32k"})},
        {"m4a", f.write("sweep.m4a", Format::m4a, sweep, 44100, 2)},
        {"adts", f.write("sweep.aac", Format::adts, sweep, 44100, 2)},
        {"movie", f.movie("sweep.mp4", sweep, 44100)},
        {"opus", f.write("sweep.opus", Format::opus, TestSignal::sweep(72000, 2, 48000), 48000, 2)},
        {"opus mono",
         f.write("mono.opus", Format::opus, TestSignal::sweep(72000, 1, 48000), 48000, 1)},
    };
}

void PCMStreamTest::exactRanges_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<AudioRange>("range");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("end");

    // Ranges between frames start at the nearest frame and stop before the one nearest the end.
    QTest::newRow("wav whole") << "wav" << microseconds(0, 1'200'000) << 0LL << 52920LL;
    // At 44.1 kHz 12,345 microseconds is frame 544.41 and 1,000,011 is frame 44,100.49, which
    // round to 544 and 44,100; the end frame itself is not delivered.
    QTest::newRow("wav between frames")
        << "wav" << microseconds(12'345, 1'000'011) << 544LL << 44100LL;
    // 700,000 microseconds is frame 30,870 and 700,023 is frame 30,871.01, so exactly one frame
    // remains.
    QTest::newRow("wav one frame") << "wav" << microseconds(700'000, 700'023) << 30870LL << 30871LL;
    QTest::newRow("wav past the end")
        << "wav" << microseconds(1'000'000, 2'000'000) << 44100LL << 52920LL;
    QTest::newRow("aiff mono") << "aiff" << microseconds(300'000, 900'000) << 6615LL << 19845LL;
    QTest::newRow("flac after a seek")
        << "flac" << microseconds(550'000, 1'000'000) << 26400LL << 48000LL;
    // The file's timestamps were written 2.5 s late, yet ranges still count from its first sample:
    // 0.8 s is frame 35,280, as it would be without the shift.
    QTest::newRow("first timestamp 2.5 s") << "alac" << microseconds(0, 400'000) << 0LL << 17640LL;
    QTest::newRow("first timestamp 2.5 s, seek")
        << "alac" << microseconds(800'000, 1'100'000) << 35280LL << 48510LL;
}

void PCMStreamTest::exactRanges() {
    QFETCH(QString, file);
    QFETCH(AudioRange, range);
    QFETCH(qint64, first);
    QFETCH(qint64, end);
    const MediaSource source = probe(m_files[file]);
    const int channels = int(source.tracks.front().channels);
    const Decoded decoded = decode(m_files[file], range);
    QCOMPARE(qint64(decoded.samples.size()), (end - first) * channels);
    for (qint64 f = first; f < end; ++f) {
        for (int c = 0; c < channels; ++c) {
            const float sample = decoded.samples[std::size_t((f - first) * channels + c)];
            // QCOMPARE on floats accepts small differences, while this demands the very value of
            // the ramp for the absolute frame f, so a shift by one frame fails.
            if (sample != TestSignal::rampValue(f, c))
                QFAIL(qPrintable(QStringLiteral("frame %1 channel %2").arg(f).arg(c)));
        }
    }
}

void PCMStreamTest::seekMatchesContinuous_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("start");
    QTest::addColumn<float>("tolerance");

    // Lossless decoding is exact after any seek; lossy decoders converge on the continuous
    // decode within their pre-roll.
    const std::pair<const char*, float> files[] = {
        {"wav", 0.0f},  {"flac", 0.0f},  {"alac", 0.0f},   {"mp3", 1e-5f}, {"mp3 32 kbit/s", 1e-5f},
        {"m4a", 2e-4f}, {"adts", 2e-4f}, {"movie", 2e-4f}, {"opus", 1e-5f}};
    for (const auto& [file, tolerance] : files) {
        // 0.05 s leaves little audio ahead of the start for a decoder to settle on, while the
        // later starts fall at varying places; 0.777 s at 44.1 kHz is no whole frame (34,265.7).
        for (double start : {0.05, 0.52, 0.61, 0.777, 1.0})
            QTest::addRow("%s from %.3f s", file, start) << QString(file) << start << tolerance;
    }
}

void PCMStreamTest::seekMatchesContinuous() {
    QFETCH(QString, file);
    QFETCH(double, start);
    QFETCH(float, tolerance);
    const QString path = m_files[file];
    const MediaSource source = probe(path);
    const double rate = source.tracks.front().sampleRate;
    const int channels = int(source.tracks.front().channels);
    const std::vector<float> whole =
        decode(path, AudioRange::fromSeconds(0, source.duration)).samples;
    const AudioRange range = AudioRange::fromSeconds(start, start + 0.2);
    const std::vector<float> part = decode(path, range).samples;

    // Both ends are rounded to frames: at 44.1 kHz 0.777 s becomes frame 34,266 and 0.977 s frame
    // 43,086, so 8,820 frames are due.
    const qint64 first = std::llround(start * rate);
    QCOMPARE(qint64(part.size()), (std::llround((start + 0.2) * rate) - first) * channels);
    float largest = 0;
    for (std::size_t i = 0; i < part.size(); ++i)
        largest = std::max(largest, std::abs(part[i] - whole[std::size_t(first * channels) + i]));
    QVERIFY2(largest <= tolerance, qPrintable(QString::number(largest)));
}

void PCMStreamTest::impulsesStayInPlace_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("slack");
    QTest::newRow("wav") << int(Format::wav) << 44100 << 0LL;
    QTest::newRow("mp3") << int(Format::mp3) << 44100 << 1LL;
    QTest::newRow("m4a") << int(Format::m4a) << 44100 << 1LL;
    QTest::newRow("opus") << int(Format::opus) << 48000 << 1LL;
}

// Priming, padding and the start of every range are accounted for: an impulse decodes at its
// own frame, in a whole decode and in a range that starts after a seek.
void PCMStreamTest::impulsesStayInPlace() {
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(qint64, slack);
    // At 44.1 kHz these are frames 4,410, 22,127 and 43,100. They lie further apart than the
    // search window of 300 frames either side, so each search sees one impulse.
    const std::vector<qint64> positions{rate / 10, rate / 2 + 77, rate - 1000};
    const QString path =
        m_fixtures->write(QStringLiteral("impulses-%1").arg(QTest::currentDataTag()) +
                              (format == int(Format::wav)   ? ".wav"
                               : format == int(Format::mp3) ? ".mp3"
                               : format == int(Format::m4a) ? ".m4a"
                                                            : ".opus"),
                          Format(format), TestSignal::impulses(rate, 1, positions), rate, 1);
    const std::vector<float> whole = decode(path, AudioRange::fromSeconds(0, 1)).samples;
    // A lossy encoder may pad the stream; the decode must still return precisely as many frames as
    // were written.
    QCOMPARE(qint64(whole.size()), qint64(rate));
    for (qint64 position : positions) {
        const qint64 peak = peakFrame(whole, 1, position - 300, position + 300);
        QVERIFY2(std::abs(peak - position) <= slack, qPrintable(QString::number(peak)));
    }
    // The second decode starts at 0.45 s, frame 19,845 at 44.1 kHz, so the second impulse is
    // expected at 22,127 - 19,845 = 2,282 within it. Adding `first` to the peak turns it back into
    // a file position.
    const qint64 first = std::llround(0.45 * rate);
    const std::vector<float> part = decode(path, AudioRange::fromSeconds(0.45, 1)).samples;
    const qint64 peak = peakFrame(part, 1, positions[1] - first - 300, positions[1] - first + 300);
    QVERIFY2(std::abs(first + peak - positions[1]) <= slack, qPrintable(QString::number(peak)));
}

void PCMStreamTest::makeStreamChoosesTheDecoder() {
    const MediaSource wav = probe(m_files["wav"]);
    const MediaSource opus = probe(m_files["opus"]);
    const AudioRange range = AudioRange::fromSeconds(0, 0.5);

    // The track is checked before any file is opened.
    QCOMPARE(outcome([&] { makeStream("/nothing/here.wav", wav, range, 44100, 2, 1, {}); }),
             "noAudio");
    QCOMPARE(outcome([&] { makeStream("/nothing/here.wav", wav, range, 44100, 2, -1, {}); }),
             "noAudio");

    // The wanted rate and channel count equal the file's, so makeStream returns the bare decoder;
    // a resampler on top would fail the cast.
    const auto native = makeStream(m_files["wav"], wav, range, 44100, 2, 0, {});
    QVERIFY(dynamic_cast<NativePCMStream*>(native.get()));
    const auto ogg = makeStream(m_files["opus"], opus, range, 48000, 2, 0, {});
    QVERIFY(dynamic_cast<OpusPCMStream*>(ogg.get()));

    const auto otherRate = makeStream(m_files["wav"], wav, range, 44101, 2, 0, {});
    QVERIFY(dynamic_cast<ResampledPCMStream*>(otherRate.get()));
    QCOMPARE(otherRate->rate(), 44101.0);
    // 0.5 s at 44,101 Hz is 22,050.5 frames, which rounds up to 22,051.
    QCOMPARE(readAll(*otherRate).samples.size(), std::size_t(22051 * 2));
    const auto otherChannels = makeStream(m_files["opus"], opus, range, 48000, 1, 0, {});
    QVERIFY(dynamic_cast<ResampledPCMStream*>(otherChannels.get()));
    QCOMPARE(otherChannels->channels(), 1);
}

void PCMStreamTest::decodersRefuseConversion() {
    const AudioRange range = AudioRange::fromSeconds(0, 0.5);
    // Each refusal comes out of the constructor, since next() is never called. Conversion is the
    // resampler's task, so a decoder turns down a rate or channel count that is not the file's.
    QCOMPARE(outcome([&] { NativePCMStream(m_files["wav"], 0, range, 48000, 2, {}); }),
             "unsupported");
    QCOMPARE(outcome([&] { NativePCMStream(m_files["wav"], 0, range, 44100, 1, {}); }),
             "unsupported");
    QCOMPARE(outcome([&] { NativePCMStream(m_files["wav"], 1, range, 44100, 2, {}); }), "noAudio");
    QCOMPARE(outcome([&] { OpusPCMStream(m_files["opus"], range, 44100, 2, {}); }), "unsupported");
    QCOMPARE(outcome([&] { OpusPCMStream(m_files["wav"], range, 48000, 2, {}); }), "corrupt");
}

void PCMStreamTest::resamplerMeetsItsFrameTarget_data() {
    QTest::addColumn<qint64>("missing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 0LL << "ok";
    QTest::newRow("2 frames short") << 2LL << "ok";
    QTest::newRow("3 frames short") << 3LL << "validation";
}

void PCMStreamTest::resamplerMeetsItsFrameTarget() {
    QFETCH(qint64, missing);
    QFETCH(QString, expected);
    // Same rate, other channel count: the conversion is frame for frame.
    const qint64 frames = 10000;
    // The target length is set `missing` frames beyond what the source holds: with 3 it is 10,003
    // / 8,000 s against 10,000 frames. Two missing frames are tolerated, and the output then stays
    // at 10,000 frames and is not padded.
    ResampledPCMStream stream(
        std::make_unique<ScriptedStream>(8000, 1, chunked(TestSignal::ramp(frames, 1), 1, 3000)),
        8000, 2, double(frames + missing) / 8000, {});
    Decoded decoded;
    QCOMPARE(outcome([&] { decoded = readAll(stream); }), expected);
    if (expected == "ok") {
        QCOMPARE(qint64(decoded.samples.size()), frames * 2);
        QVERIFY(decoded.largestChunk <= 4096);
    }
}

void PCMStreamTest::resamplerPassesSourceErrors() {
    // The third read fails after 2,000 frames. One second needs 44,100, so the resampler cannot
    // finish before it gets there.
    auto source = std::make_unique<ScriptedStream>(
        44100, 2, chunked(TestSignal::sweep(20000, 2, 44100), 2, 1000), 3);
    ResampledPCMStream stream(std::move(source), 48000, 2, 1.0, {});
    try {
        readAll(stream);
        // Reached only if nothing was thrown. Another type of error would escape the catch and
        // fail the test as well, so the source's error must arrive unwrapped, with type and
        // message intact.
        QFAIL("no error");
    } catch (const PlatformError& error) {
        QCOMPARE(error.message(), "scripted failure");
    }
}

void PCMStreamTest::resamplerReadsNoMoreThanItNeeds() {
    auto source = std::make_unique<ScriptedStream>(
        44100, 2, chunked(TestSignal::sweep(441000, 2, 44100), 2, 1000));
    // Taken before the move. Moving the pointer leaves the object in place, so the reference stays
    // valid as long as the resampler that then owns it.
    ScriptedStream& script = *source;
    auto unread = std::make_unique<ScriptedStream>(44100, 2, chunked({0, 0}, 2, 1));
    const ScriptedStream& unreadScript = *unread;
    // A target of 0 s needs no input, so the first next() reports the end without reading the one
    // chunk on offer.
    ResampledPCMStream nothing(std::move(unread), 48000, 2, 0, {});
    QVERIFY(!nothing.next());
    QCOMPARE(unreadScript.reads, 0);

    ResampledPCMStream stream(std::move(source), 48000, 2, 0.1, {});
    const Decoded decoded = readAll(stream);
    QCOMPARE(qint64(decoded.samples.size()), 4800LL * 2);
    QVERIFY(decoded.largestChunk <= 4096);
    // 0.1 s is 4,410 source frames, five chunks and what the filter looks ahead.
    QVERIFY2(script.reads <= 7, qPrintable(QString::number(script.reads)));
}

void PCMStreamTest::resamplerMapsChannels_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<std::vector<float>>("values");
    QTest::addColumn<std::vector<float>>("expected");
    QTest::newRow("mono to stereo copies")
        << 1 << 2 << std::vector<float>{0.3f} << std::vector<float>{0.3f, 0.3f};
    QTest::newRow("stereo to mono averages")
        << 2 << 1 << std::vector<float>{0.2f, 0.6f} << std::vector<float>{0.4f};
}

void PCMStreamTest::resamplerMapsChannels() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(std::vector<float>, values);
    QFETCH(std::vector<float>, expected);
    // At the source's own rate only the channel mapping is at work, hence the tighter tolerance;
    // at 48 kHz the rate is converted as well.
    for (const double rate : {22050.0, 48000.0}) {
        ResampledPCMStream stream(
            std::make_unique<ScriptedStream>(
                22050, from, chunked(TestSignal::constant(22050, values), from, 2048)),
            rate, to, 1.0, {});
        const std::vector<float> samples = readAll(stream).samples;
        QCOMPARE(qint64(samples.size()), qint64(rate) * to);
        // Away from the edges, where the filter meets silence.
        const float tolerance = rate == 22050 ? 1e-6f : 1e-4f;
        // Skips the first and last tenth: at 22,050 Hz it compares frames 2,205 to 19,844.
        for (qint64 f = qint64(rate) / 10; f < qint64(rate) * 9 / 10; ++f) {
            for (int c = 0; c < to; ++c) {
                if (std::abs(samples[std::size_t(f * to + c)] - expected[std::size_t(c)]) >
                    tolerance)
                    QFAIL(qPrintable(QStringLiteral("frame %1 at %2 Hz").arg(f).arg(rate)));
            }
        }
    }
}

void PCMStreamTest::resamplerKeepsTimeAndLevel() {
    // An impulse lands where its time says; a tone keeps its level.
    const std::vector<float> impulse = TestSignal::impulses(44100, 1, {4410});
    ResampledPCMStream moved(std::make_unique<ScriptedStream>(44100, 1, chunked(impulse, 1, 1000)),
                             48000, 1, 1.0, {});
    const std::vector<float> resampled = readAll(moved).samples;
    QCOMPARE(qint64(resampled.size()), 48000LL);
    // 4,410 / 44,100 is 0.1 s, which is frame 4,800 at 48 kHz. No slack is given, so a delay added
    // by the filter has to be made up for.
    QCOMPARE(peakFrame(resampled, 1, 0, 48000), 4800LL);

    ResampledPCMStream level(std::make_unique<ScriptedStream>(
                                 44100, 1, chunked(makeTone(44100, 1, 44100, 1000, 0.5f), 1, 4000)),
                             48000, 1, 1.0, {});
    const std::vector<float> out = readAll(level).samples;
    // Away from the edges, where the filter meets silence.
    const double rms = channelRms({out.begin() + 4800, out.end() - 4800}, 1, 0);
    QVERIFY2(std::abs(rms - 0.5 / std::sqrt(2.0)) < 1e-4, qPrintable(QString::number(rms)));
}

void PCMStreamTest::opusStretchEnds_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("extraFrames");
    QTest::addColumn<QString>("expected");
    QTest::newRow("to the end") << "opus" << 0LL << "ok";
    QTest::newRow("1 frame past the end") << "opus" << 1LL << "ok";
    QTest::newRow("2 frames past the end") << "opus" << 2LL << "corrupt";
    QTest::newRow("mono, 1 frame past the end") << "opus mono" << 1LL << "ok";
}

void PCMStreamTest::opusStretchEnds() {
    QFETCH(QString, file);
    QFETCH(qint64, extraFrames);
    QFETCH(QString, expected);
    const MediaSource source = probe(m_files[file]);
    const qint64 frames = std::llround(source.duration * 48000);
    const int channels = int(source.tracks.front().channels);
    // There are 0.048 frames to a microsecond. For 72,000 frames the range ends at 1,500,000; one
    // more frame gives 1,500,020.8, rounded to 1,500,021, which still maps to frame 72,001.
    OpusPCMStream stream(m_files[file],
                         microseconds(0, std::llround(double(frames + extraFrames) / 0.048)), 48000,
                         channels, {});
    Decoded decoded;
    QCOMPARE(outcome([&] { decoded = readAll(stream); }), expected);
    if (expected == "ok") {
        // The extra frame is tolerated but not made up: the output ends with the file's own last
        // frame.
        QCOMPARE(qint64(decoded.samples.size()), frames * channels);
        QCOMPARE(decoded.largestChunk, 4096LL);
    }

    // A range of no length is valid and ends at once.
    OpusPCMStream empty(m_files[file], microseconds(500'000, 500'000), 48000, channels, {});
    QVERIFY(!empty.next());
}

void PCMStreamTest::cancellation_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("rate");
    QTest::newRow("native") << "mp3" << 44100.0;
    QTest::newRow("opus") << "opus" << 48000.0;
    // The file is at 44.1 kHz, so asking for 48 kHz sends it through the resampler.
    QTest::newRow("resampled") << "m4a" << 48000.0;
}

void PCMStreamTest::cancellation() {
    QFETCH(QString, file);
    QFETCH(double, rate);
    const MediaSource source = probe(m_files[file]);
    std::stop_source stop;
    const auto stream = makeStream(m_files[file], source, AudioRange::fromSeconds(0, 1), rate, 2, 0,
                                   stop.get_token());
    // One chunk must arrive first, so the stop takes effect in a stream that is already running
    // and not in makeStream.
    QVERIFY(stream->next());
    stop.request_stop();
    QVERIFY_THROWS_EXCEPTION(CancellationError, stream->next());
}

void PCMStreamTest::vanishedFile_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("mp3") << int(Format::mp3) << "platform";
    QTest::newRow("opus") << int(Format::opus) << "corrupt";
}

void PCMStreamTest::vanishedFile() {
    QFETCH(int, format);
    QFETCH(QString, expected);
    const QString path = m_fixtures->write(
        QStringLiteral("vanishing.") + (format == int(Format::mp3) ? "mp3" : "opus"),
        Format(format), TestSignal::sweep(4800, 2, 48000), 48000, 2);
    // Probed while the file still exists, so makeStream gets a valid description and only the file
    // itself is gone.
    const MediaSource source = probe(path);
    QVERIFY(QFile::remove(path));
    QCOMPARE(outcome([&] {
                 makeStream(path, source, AudioRange::fromSeconds(0, 0.1), 48000, 2, 0, {});
             }),
             expected);
}

void PCMStreamTest::damagedFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("probed");
    QTest::addColumn<QString>("decoded");

    // The files in m_files exist already: Qt runs initTestCase before it calls the data function
    // of a test.
    const auto truncated = [&](const QString& file, const QString& name, double fraction) {
        QFile whole(m_files[file]);
        whole.open(QIODevice::ReadOnly);
        const QByteArray bytes = whole.readAll();
        QFile cut(m_fixtures->path(name));
        cut.open(QIODevice::WriteOnly);
        // Keeps the front of the file. `cut` is closed when the lambda returns, so the bytes are
        // written out before the row is tested.
        cut.write(bytes.left(qsizetype(double(bytes.size()) * fraction)));
        return cut.fileName();
    };
    const auto random = [&](const QString& name, const QByteArray& head) {
        // A fixed seed gives the same bytes on each run, so a row's expected outcome stays
        // reproducible. A head such as RIFF makes the random bytes begin like a known format.
        QRandomGenerator generator(7);
        QByteArray bytes = head;
        while (bytes.size() < 100'000)
            bytes.append(char(generator.bounded(256)));
        QFile file(m_fixtures->path(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    // A truncated file either is refused or decodes what is left; nothing crashes.
    QTest::newRow("truncated mp3") << truncated("mp3", "cut.mp3", 0.6) << "ok"
                                   << "ok";
    QTest::newRow("truncated wav") << truncated("wav", "cut.wav", 0.6) << "ok"
                                   << "ok";
    QTest::newRow("truncated flac") << truncated("flac", "cut.flac", 0.6) << "ok"
                                    << "corrupt";
    // An empty last column goes with a failing probe: the test stops there and never decodes.
    QTest::newRow("truncated m4a") << truncated("m4a", "cut.m4a", 0.6) << "platform"
                                   << "";
    QTest::newRow("truncated opus") << truncated("opus", "cut.opus", 0.6) << "ok"
                                    << "ok";
    QTest::newRow("random mp3") << random("random.mp3", {}) << "unsupported"
                                << "";
    QTest::newRow("random m4a") << random("random.m4a", {}) << "platform"
                                << "";
    QTest::newRow("random wav") << random("random.wav", "RIFF") << "platform"
                                << "";
    QTest::newRow("random ogg") << random("random.opus", "OggS") << "unsupported"
                                << "";
}

void PCMStreamTest::damagedFiles() {
    QFETCH(QString, path);
    QFETCH(QString, probed);
    QFETCH(QString, decoded);
    // Filled inside the lambda. When the probe throws, it stays empty, and tracks.front() on an
    // empty list would be undefined, hence the early return below.
    MediaSource source;
    QCOMPARE(outcome([&] { source = probe(path); }), probed);
    if (probed != "ok")
        return;
    const AudioTrackInfo& track = source.tracks.front();
    QCOMPARE(outcome([&] {
                 readAll(*makeStream(path, source, AudioRange::fromSeconds(0, source.duration),
                                     track.sampleRate, int(track.channels), 0, {}));
             }),
             decoded);
}

QTEST_GUILESS_MAIN(PCMStreamTest)
#include "tst_pcmstream.moc"
