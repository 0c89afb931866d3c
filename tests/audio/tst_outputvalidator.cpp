/*
 * Checks that OutputValidator::validate accepts an output file when its tracks, codec, length,
 * rate, channel count and samples fit the request, and that it otherwise fails with the expected
 * kind of error. initTestCase writes half-second media files into a temporary folder, and the
 * later tests find them by name, so it has to run first. The table tests pair a file with claimed
 * properties and compare the short name of the outcome, "ok" meaning that nothing was thrown.
 */
#include "AudioError.h"
#include "CancellationError.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "Outcome.h"
#include "OutputValidator.h"
#include "TestSignal.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

class OutputValidatorTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built from m_dir's path, so it must be declared after m_dir: members are initialised in
    // declaration order and destroyed in reverse, which also keeps the folder alive longer than
    // the fixtures.
    MediaFixtures m_fixtures{m_dir.path()};

    double probedDuration(const QString& path) const {
        return MediaProbe().inspect(path, std::nullopt, std::nullopt).duration;
    }

private slots:
    void initTestCase() {
        const auto stereo = [](double rate) {
            return TestSignal::sweep(qint64(rate / 2), 2, rate);
        };
        using Format = MediaFixtures::Format;
        m_fixtures.write(QStringLiteral("44k.mp3"), Format::mp3, stereo(44100), 44100, 2);
        m_fixtures.write(QStringLiteral("44k.wav"), Format::wav, stereo(44100), 44100, 2);
        m_fixtures.write(QStringLiteral("48k.wav"), Format::wav, stereo(48000), 48000, 2);
        m_fixtures.write(QStringLiteral("44k.m4a"), Format::m4a, stereo(44100), 44100, 2);
        m_fixtures.write(QStringLiteral("alac.m4a"), Format::alac, stereo(44100), 44100, 2);
        m_fixtures.movie(QStringLiteral("movie.mp4"), stereo(44100), 44100);
        m_fixtures.mp3WithCover(QStringLiteral("cover.mp3"), stereo(44100), 44100, 2);
        m_fixtures.twoTracks(QStringLiteral("two.m4a"), stereo(44100), 2, stereo(44100), 2, 44100,
                             QStringLiteral("eng"));
        std::vector<float> broken = stereo(44100);
        // Samples are interleaved, so index 1000 is the first channel of frame 500, well inside
        // the file: finding it takes decoding the data, not only reading the header.
        broken[1000] = std::numeric_limits<float>::quiet_NaN();
        // Float PCM is requested because integer PCM has no way to store a NaN.
        m_fixtures.write(QStringLiteral("nan.wav"), Format::wav, broken, 44100, 2,
                         {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
    }

    void tolerance_data() {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("seconds");
        QTest::newRow("mp3 at 44.1 kHz") << OutputFormat::mp3 << 44100.0 << 0.08;
        // At 24 kHz 0.096 s is 2,304 frames, and at 8 kHz 0.288 s is 2,304 frames too. At 44.1 kHz
        // that many frames last only 0.052 s, yet 0.08 s is expected, so the lossy allowance does
        // not shrink with the frame length there.
        QTest::newRow("mp3 at 24 kHz") << OutputFormat::mp3 << 24000.0 << 0.096;
        QTest::newRow("m4a at 8 kHz") << OutputFormat::m4a << 8000.0 << 0.288;
        QTest::newRow("wav at 44.1 kHz") << OutputFormat::wav << 44100.0 << 2 / 44100.0;
        QTest::newRow("aiff at 48 kHz") << OutputFormat::aiff << 48000.0 << 2 / 48000.0;
    }
    void tolerance() {
        QFETCH(OutputFormat, format);
        QFETCH(double, rate);
        QFETCH(double, seconds);
        QCOMPARE(OutputValidator::tolerance(format, rate), seconds);
    }

    // `longer` is how much the file is longer than the length the pipeline expects.
    void validates_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<double>("longer");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("expected"); // the outcome

        const QString mp3 = QStringLiteral("44k.mp3"), wav48 = QStringLiteral("48k.wav");
        QTest::newRow("mp3 0.079 s long")
            << mp3 << OutputFormat::mp3 << 0.079 << 44100.0 << 2 << "ok";
        QTest::newRow("mp3 0.081 s long")
            << mp3 << OutputFormat::mp3 << 0.081 << 44100.0 << 2 << "validation";
        QTest::newRow("mp3 0.081 s short")
            << mp3 << OutputFormat::mp3 << -0.081 << 44100.0 << 2 << "validation";
        // The allowance at 48 kHz is two frames. The rows use one and three, because exactly two
        // would leave the result to rounding in the subtraction of lengths.
        QTest::newRow("wav one frame long")
            << wav48 << OutputFormat::wav << 1 / 48000.0 << 48000.0 << 2 << "ok";
        QTest::newRow("wav three frames long")
            << wav48 << OutputFormat::wav << 3 / 48000.0 << 48000.0 << 2 << "validation";
        QTest::newRow("wav three frames short")
            << wav48 << OutputFormat::wav << -3 / 48000.0 << 48000.0 << 2 << "validation";
        QTest::newRow("wav as aiff") << wav48 << OutputFormat::aiff << 0.0 << 48000.0 << 2 << "ok";
        QTest::newRow("channel count differs")
            << wav48 << OutputFormat::wav << 0.0 << 48000.0 << 1 << "validation";
        // Within a hertz the rates match; the resampler then refuses a rate that is not whole.
        QTest::newRow("rate 0.5 Hz off") << QStringLiteral("44k.wav") << OutputFormat::wav << 0.0
                                         << 44100.5 << 2 << "unsupported";
        QTest::newRow("rate 1 Hz off") << QStringLiteral("44k.wav") << OutputFormat::wav << 0.0
                                       << 44101.0 << 2 << "validation";
        QTest::newRow("aac") << QStringLiteral("44k.m4a") << OutputFormat::m4a << 0.0 << 44100.0
                             << 2 << "ok";
        QTest::newRow("alac in m4a") << QStringLiteral("alac.m4a") << OutputFormat::m4a << 0.0
                                     << 44100.0 << 2 << "validation";
        QTest::newRow("mp3 as m4a")
            << mp3 << OutputFormat::m4a << 0.0 << 44100.0 << 2 << "validation";
        QTest::newRow("extra video track") << QStringLiteral("movie.mp4") << OutputFormat::m4a
                                           << 0.0 << 44100.0 << 2 << "validation";
        QTest::newRow("cover picture")
            << QStringLiteral("cover.mp3") << OutputFormat::mp3 << 0.0 << 44100.0 << 2 << "ok";
        QTest::newRow("two audio tracks") << QStringLiteral("two.m4a") << OutputFormat::m4a << 0.0
                                          << 44100.0 << 2 << "validation";
        // Length, rate and channels all match, so the sample itself must cause the refusal.
        QTest::newRow("NaN sample") << QStringLiteral("nan.wav") << OutputFormat::wav << 0.0
                                    << 44100.0 << 2 << "validation";
    }
    void validates() {
        QFETCH(QString, file);
        QFETCH(OutputFormat, format);
        QFETCH(double, longer);
        QFETCH(double, rate);
        QFETCH(int, channels);
        QFETCH(QString, expected);
        const QString path = m_fixtures.path(file);
        // A positive `longer` lowers the expected length. With 0.081 the file outlasts the claim
        // by 0.081 s, just beyond the 0.08 s allowed for MP3 at 44.1 kHz.
        const double duration = probedDuration(path) - longer;
        // Stays empty when validate throws, because the assignment is never reached.
        std::optional<MediaSource> verified;
        const auto validate = [&] {
            verified = OutputValidator::validate(path, format, duration, rate, channels, {});
        };
        QCOMPARE(outcome(validate), expected);
        if (!verified)
            return;
        // On success the returned source must describe the file on disk: its size, its own length
        // rather than the expected one, and a single audio track, also for the MP3 with a cover.
        QCOMPARE(verified->bytes, QFileInfo(path).size());
        QCOMPARE(verified->duration, probedDuration(path));
        QCOMPARE(verified->tracks.size(), 1);
    }

    void cancelledWhileDecoding() {
        const QString path = m_fixtures.path(QStringLiteral("44k.wav"));
        std::stop_source stop;
        // Requested before the call, so the outcome depends on no timing. The file fits the
        // request in every other respect, leaving cancellation as the only reason to throw.
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 OutputValidator::validate(path, OutputFormat::wav,
                                                           probedDuration(path), 44100, 2,
                                                           stop.get_token()));
    }
};

QTEST_GUILESS_MAIN(OutputValidatorTest)
#include "tst_outputvalidator.moc"
