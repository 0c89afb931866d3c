/*
 * Checks NativeEncoder by writing float samples to WAV, AIFF and M4A files and decoding them again
 * with FFmpeg. PCM has to come back bit for bit, with nothing but format and samples in the file;
 * AAC has to keep its frame count, its level and roughly its bit rate. The usual path is a recipe
 * from recipeFor, samples sent through writeInChunks, then finish, and only then the decoder.
 * Other tests leave out finish, go on after it, or make construction or writing fail. The tests
 * share one temporary folder, and rows of the same test may write to the same file name.
 */
#include "AudioError.h"
#include "ConversionRecipe.h"
#include "DecodedAudio.h"
#include "EncoderFeed.h"
#include "FFmpegLog.h"
#include "FFmpegPointers.h"
#include "FileDescriptor.h"
#include "NativeEncoder.h"
#include "PlatformError.h"
#include "TestFiles.h"
#include "Tone.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

// The bit rate is in kbit/s. The M4A tests pass a bit depth of 16 only to reach the last
// parameter.
ConversionRecipe recipeFor(OutputFormat format, qint64 bitDepth = 16, qint64 bitrate = 192) {
    ConversionRecipe recipe;
    recipe.format = format;
    recipe.bitDepth = bitDepth;
    recipe.bitrate = bitrate;
    return recipe;
}

struct Chunk {
    QByteArray id;
    qsizetype offset; // of the chunk's body
    // As the file states it: without the eight header bytes or a padding byte, and not checked
    // against the length of the file.
    qsizetype size;
};

// The top-level chunks of a RIFF (little-endian sizes) or IFF (big-endian sizes) file.
QList<Chunk> chunksOf(const QByteArray& file, bool bigEndian) {
    QList<Chunk> chunks;
    // The first twelve bytes are the file's own header: "RIFF" or "FORM", a size, and the form
    // type. The loop needs eight more bytes for a chunk header and so ends at a short tail.
    for (qsizetype at = 12; at + 8 <= file.size();) {
        // Going through quint8 keeps bytes from 0x80 up from turning negative and spoiling the
        // bits above them.
        const auto byte = [&](qsizetype i) { return quint32(quint8(file[at + 4 + i])); };
        const qsizetype size =
            bigEndian ? qsizetype(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3))
                      : qsizetype(byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0));
        chunks.append({file.mid(at, 4), at + 8, size});
        // Chunks start at even offsets, so an odd size is followed by one padding byte that it
        // does not count. A size of 3 moves on by 8 + 3 + 1 = 12.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

QList<QByteArray> idsOf(const QList<Chunk>& chunks) {
    QList<QByteArray> ids;
    for (const Chunk& chunk : chunks)
        ids.append(chunk.id);
    return ids;
}

// Inputs with the integer each must become at the given width: the extremes, clamping beyond
// them, halves rounding away from zero, then a ramp of values that survive quantisation whole.
std::vector<std::pair<float, qint32>> quantisationCases(int bits) {
    // Full scale is 32,768 for 16 bits and 8,388,608 for 24. As a power of two it is exact as a
    // float, so dividing by it loses nothing.
    const qint32 full = qint32(1) << (bits - 1);
    const float scale = float(full);
    // The case -1.0 has to stay first: pcmRoundTrip looks for it in the first stored sample. At 16
    // bits 1.0 becomes 32,768, one too many, and is held at 32,767; 2.5 steps round to 3, and NaN
    // becomes silence.
    std::vector<std::pair<float, qint32>> cases = {
        {-1.0f, -full},
        {1.0f, full - 1},
        {float(full - 1) / scale, full - 1},
        {1.5f, full - 1},
        {-1.5f, -full},
        {std::numeric_limits<float>::infinity(), full - 1},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {0.5f / scale, 1},
        {-0.5f / scale, -1},
        {2.5f / scale, 3},
        {0.25f / scale, 0},
        {0.0f, 0},
    };
    // The step is 32 + 7 = 39 at 16 bits and 8,388 + 7 = 8,395 at 24, which covers the range with
    // a few thousand values at most. All of them fit a float's 24-bit precision, so the expected
    // integer is exact.
    for (qint32 value = -full; value < full; value += full / 1000 + 7)
        cases.emplace_back(float(value) / scale, value);
    return cases;
}

// Sends standard error to a file while it lives.
class StandardErrorCapture {
public:
    // Flushing first keeps text that was already buffered out of the capture file.
    explicit StandardErrorCapture(const QString& path) {
        std::fflush(stderr);
        const FileDescriptor file(
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        // dup2 comes last, so standard error has not been moved when this throws; the destructor
        // does not run in that case. Once it succeeds, standard error refers to the open file by
        // itself and no longer depends on the local descriptor.
        if (!file.isOpen() || !m_saved.isOpen() || ::dup2(file.get(), STDERR_FILENO) < 0)
            throw std::runtime_error("standard error cannot be captured");
    }
    // The flush has to come before the switch back, or buffered text would go to the real standard
    // error and be missing from the file.
    ~StandardErrorCapture() {
        std::fflush(stderr);
        ::dup2(m_saved.get(), STDERR_FILENO);
    }
    // A copy would restore standard error a second time, possibly in the middle of another
    // capture.
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

private:
    // Initialised before the constructor's body runs, so it refers to the original standard error
    // and not to the capture file.
    FileDescriptor m_saved{::dup(STDERR_FILENO)};
};

} // namespace

class NativeEncoderTest : public QObject {
    Q_OBJECT

private slots:
    void pcmRoundTrip_data();
    void pcmRoundTrip();
    void m4aRoundTrip_data();
    void m4aRoundTrip();
    void m4aBitrate();
    void ffmpegKeepsQuiet();
    void releasedUnfinished_data();
    void releasedUnfinished();
    void useAfterFinish();
    void unsupportedBitDepth();
    void unwritableFolder();
    void fullDisk_data();
    void fullDisk();

private:
    QTemporaryDir m_dir;
};

void NativeEncoderTest::pcmRoundTrip_data() {
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");

    QTest::newRow("wav 16-bit mono 8 kHz") << OutputFormat::wav << 16 << 1 << 8000;
    QTest::newRow("wav 24-bit stereo 44.1 kHz") << OutputFormat::wav << 24 << 2 << 44100;
    QTest::newRow("wav 16-bit stereo 48 kHz") << OutputFormat::wav << 16 << 2 << 48000;
    QTest::newRow("aiff 16-bit stereo 44.1 kHz") << OutputFormat::aiff << 16 << 2 << 44100;
    QTest::newRow("aiff 24-bit mono 48 kHz") << OutputFormat::aiff << 24 << 1 << 48000;
    QTest::newRow("aiff 24-bit stereo 8 kHz") << OutputFormat::aiff << 24 << 2 << 8000;
}

void NativeEncoderTest::pcmRoundTrip() {
    QFETCH(OutputFormat, format);
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    const bool aiff = format == OutputFormat::aiff;
    const QString path = m_dir.filePath(QStringLiteral("pcm.") + rawValue(format));

    // Every case goes to every channel, shifted by one frame per channel.
    const auto cases = quantisationCases(bits);
    // The 5,000 extra frames start the cases over again through the modulo below.
    const std::size_t frames = cases.size() + 5000;
    std::vector<float> input(frames * std::size_t(channels));
    std::vector<float> expected(input.size());
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // At frame 0 the left channel gets case 0 and the right one case 1. Swapped or doubled
            // channels therefore show up as wrong samples.
            const auto& [value, integer] = cases[(f + std::size_t(c)) % cases.size()];
            input[f * std::size_t(channels) + std::size_t(c)] = value;
            // The decoder returns floats, so the expected integer is scaled back: 32,767 at 16
            // bits becomes 32,767 / 32,768.
            expected[f * std::size_t(channels) + std::size_t(c)] =
                float(double(integer) / double(qint64(1) << (bits - 1)));
        }
    }

    NativeEncoder encoder(path, rate, channels, recipeFor(format, bits));
    writeInChunks(encoder, input, channels);
    // The encoder still exists while the file is decoded, so finish itself has to complete the
    // header and write out all samples; the destructor would come too late.
    encoder.finish();

    const DecodedAudio decoded = decodeWithFFmpeg(path);
    const QString codec = QStringLiteral("pcm_s%1%2").arg(bits).arg(aiff ? "be" : "le");
    QCOMPARE(decoded.codec, codec);
    QCOMPARE(decoded.sampleRate, rate);
    QCOMPARE(decoded.channels, channels);
    QCOMPARE(decoded.frames, qint64(frames));
    // PCM is lossless once quantised, so the floats must be equal and not merely close. The frame
    // and channel counts were compared above, so both ranges have the same length.
    const auto [got, wanted] = std::mismatch(decoded.samples.begin(), decoded.samples.end(),
                                             expected.begin(), expected.end());
    if (got != decoded.samples.end()) {
        QFAIL(qPrintable(QStringLiteral("sample %1: %2 instead of %3")
                             .arg(got - decoded.samples.begin())
                             .arg(double(*got))
                             .arg(double(*wanted))));
    }

    // Only the format and the samples: no tag or signature chunks. The first sample is -1.0.
    const QByteArray file = TestFiles::read(path);
    QCOMPARE(file.left(4), aiff ? QByteArray("FORM") : QByteArray("RIFF"));
    QCOMPARE(file.mid(8, 4), aiff ? QByteArray("AIFF") : QByteArray("WAVE"));
    const QList<Chunk> chunks = chunksOf(file, aiff);
    const QList<QByteArray> expectedIds =
        aiff ? QList<QByteArray>{"COMM", "SSND"} : QList<QByteArray>{"fmt ", "data"};
    QCOMPARE(idsOf(chunks), expectedIds);
    const qsizetype firstSample = chunks[1].offset + (aiff ? 8 : 0); // SSND: offset, block size
    // The explicit lengths are needed because a literal would otherwise end at its first zero
    // byte, leaving only 0x80.
    const QByteArray minimum =
        bits == 16 ? QByteArray("\x80\x00", 2) : QByteArray("\x80\x00\x00", 3);
    // WAV stores the low byte first, so -1.0 at 16 bits is 00 80 in the file. Reversing it lets
    // both formats be compared with the same bytes.
    QByteArray stored = file.mid(firstSample, bits / 8);
    if (!aiff)
        std::reverse(stored.begin(), stored.end());
    QCOMPARE(stored, minimum);
    // FFmpeg's muxers sign files with a name that begins this way unless told not to.
    QVERIFY(!file.contains("Lavf"));
}

void NativeEncoderTest::m4aRoundTrip_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("bitrate");
    QTest::addColumn<qint64>("frames");

    QTest::newRow("mono 8 kHz 64") << 8000 << 1 << qint64(64) << qint64(8123);
    // At 8 kHz this is more than AAC can carry: 6,144 bits per channel for 1,024 samples make 96
    // kbit/s in stereo. The encoder has to accept the request all the same.
    QTest::newRow("stereo 8 kHz 320") << 8000 << 2 << qint64(320) << qint64(3000);
    QTest::newRow("stereo 44.1 kHz 128") << 44100 << 2 << qint64(128) << qint64(44223);
    QTest::newRow("mono 44.1 kHz one frame") << 44100 << 1 << qint64(128) << qint64(1);
    QTest::newRow("stereo 48 kHz 320") << 48000 << 2 << qint64(320) << qint64(48000);
    // 10,240 is exactly ten AAC frames of 1,024 samples. The other rows end inside a frame, so
    // their padding must be cut off for the frame count to match.
    QTest::newRow("mono 48 kHz whole encoder frames") << 48000 << 1 << qint64(96) << qint64(10240);
}

void NativeEncoderTest::m4aRoundTrip() {
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(qint64, bitrate);
    QFETCH(qint64, frames);
    const QString path = m_dir.filePath(QStringLiteral("tone.m4a"));
    const std::vector<float> input = makeTone(frames, channels, rate, 440, 0.5f);

    NativeEncoder encoder(path, rate, channels, recipeFor(OutputFormat::m4a, 16, bitrate));
    writeInChunks(encoder, input, channels);
    encoder.finish();

    const DecodedAudio decoded = decodeWithFFmpeg(path);
    QCOMPARE(decoded.codec, QStringLiteral("aac"));
    QCOMPARE(decoded.profile, FF_PROFILE_AAC_LOW);
    QCOMPARE(decoded.sampleRate, rate);
    QCOMPARE(decoded.channels, channels);
    QCOMPARE(decoded.frames, frames);
    // Leaves out the row with a single frame, whose level after lossy coding says little.
    if (frames >= 2048) {
        for (int c = 0; c < channels; ++c) {
            // Each channel is compared with its own input. A margin of 20 percent allows for
            // coding loss but catches a silent channel or a wrong scale.
            const double ratio =
                channelRms(decoded.samples, channels, c) / channelRms(input, channels, c);
            QVERIFY2(ratio > 0.8 && ratio < 1.2, qPrintable(QString::number(ratio)));
        }
    }
    QVERIFY(!TestFiles::read(path).contains("Lavf"));
}

void NativeEncoderTest::m4aBitrate() {
    // Noise uses whatever bit rate it is given; the file's average follows the request.
    std::mt19937 generator(7);
    // The generator starts from a constant seed, so every run encodes the same noise and the sizes
    // can be compared between runs.
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> input(44100 * 2 * 4);
    for (float& sample : input)
        sample = noise(generator);
    for (const qint64 bitrate : {64, 128, 256}) {
        const QString path = m_dir.filePath(QStringLiteral("noise-%1.m4a").arg(bitrate));
        NativeEncoder encoder(path, 44100, 2, recipeFor(OutputFormat::m4a, 16, bitrate));
        writeInChunks(encoder, input, 2);
        encoder.finish();
        // The input lasts four seconds, hence the division. At 64 kbit/s that is 32,000 bytes; the
        // ten percent either way allows 28,800 to 35,200, container included.
        const double kilobits = double(QFile(path).size()) * 8 / 4 / 1000;
        QVERIFY2(
            kilobits > double(bitrate) * 0.9 && kilobits < double(bitrate) * 1.1,
            qPrintable(QStringLiteral("%1 kbit/s asked, %2 written").arg(bitrate).arg(kilobits)));
    }
}

void NativeEncoderTest::ffmpegKeepsQuiet() {
    // Has to come before the encoder is made, so that the setting covers its whole life.
    quietFFmpegLog();
    const QString log = m_dir.filePath(QStringLiteral("stderr.txt"));
    {
        // The AAC encoder reports its quantiser average as it closes.
        const StandardErrorCapture capture(log);
        // Declared after the capture, so it is destroyed first: whatever it prints on closing
        // still goes to the file.
        NativeEncoder encoder(m_dir.filePath(QStringLiteral("quiet.m4a")), 44100, 2,
                              recipeFor(OutputFormat::m4a));
        writeInChunks(encoder, makeTone(44100, 2, 44100, 440, 0.5f), 2);
        encoder.finish();
    }
    QCOMPARE(TestFiles::read(log), QByteArray());
}

void NativeEncoderTest::releasedUnfinished_data() {
    QTest::addColumn<OutputFormat>("format");
    QTest::newRow("wav") << OutputFormat::wav;
    QTest::newRow("m4a") << OutputFormat::m4a;
}

void NativeEncoderTest::releasedUnfinished() {
    QFETCH(OutputFormat, format);
    const QString path = m_dir.filePath(QStringLiteral("released.") + rawValue(format));
    {
        NativeEncoder encoder(path, 44100, 2, recipeFor(format));
        // There is no finish here. The end of the block destroys the encoder, which has to
        // complete the file by itself.
        writeInChunks(encoder, makeTone(5000, 2, 44100, 440, 0.5f), 2);
    }
    // All 5,000 frames must be there, including those the encoder was still holding when it was
    // released.
    QCOMPARE(decodeWithFFmpeg(path).frames, qint64(5000));
}

void NativeEncoderTest::useAfterFinish() {
    for (const OutputFormat format : {OutputFormat::m4a, OutputFormat::wav, OutputFormat::aiff}) {
        const QString path = m_dir.filePath(QStringLiteral("finished.") + rawValue(format));
        NativeEncoder encoder(path, 44100, 1, recipeFor(format));
        // The helper receives an encoder that has not yet been given any samples, once for each of
        // the three formats.
        verifyFinishIsFinal(encoder, path);
    }
}

void NativeEncoderTest::unsupportedBitDepth() {
    const QString path = m_dir.filePath(QStringLiteral("eight.wav"));
    // The error has to come from the constructor. QFAIL leaves the slot by returning and is not
    // caught below, and an exception of another type would also fail the test.
    try {
        NativeEncoder encoder(path, 44100, 2, recipeFor(OutputFormat::wav, 8));
        QFAIL("an 8-bit WAV encoder was made");
    } catch (const AudioError& error) {
        QCOMPARE(error.code(), AudioError::Code::invalidSettings);
    }
}

void NativeEncoderTest::unwritableFolder() {
    const QString path = m_dir.filePath(QStringLiteral("missing/out.m4a"));
    // The folder "missing" is never made. Creating the file must fail at construction, before any
    // sample is written, and the folder must not be created on the way.
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             NativeEncoder(path, 44100, 2, recipeFor(OutputFormat::m4a)));
    QVERIFY(!QFile::exists(path));
}

void NativeEncoderTest::fullDisk_data() {
    QTest::addColumn<OutputFormat>("format");
    QTest::newRow("m4a") << OutputFormat::m4a;
    QTest::newRow("wav") << OutputFormat::wav;
    QTest::newRow("aiff") << OutputFormat::aiff;
}

void NativeEncoderTest::fullDisk() {
    QFETCH(OutputFormat, format);
    // On Linux this device opens normally and then fails each write for lack of space. Where it
    // does not exist the test is skipped, not failed.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full to stand for a full disk");
    try {
        NativeEncoder encoder(QStringLiteral("/dev/full"), 44100, 2, recipeFor(format));
        writeInChunks(encoder, makeTone(44100, 2, 44100, 440, 0.5f), 2);
        // Because output may be buffered, the error can surface in the constructor, while writing,
        // or only here. Wherever it does after construction, the encoder is destroyed while the
        // exception is under way and meets the same full disk; a second exception from its
        // destructor would end the program.
        encoder.finish();
        QFAIL("writing to a full disk succeeded");
    } catch (const PlatformError& error) {
        // The type alone is not enough: the user needs some text about what went wrong.
        QVERIFY(!error.message().isEmpty());
    }
}

QTEST_GUILESS_MAIN(NativeEncoderTest)
#include "tst_nativeencoder.moc"
