/*
 * Checks PlaybackService against a live audio server, from loading and seeking through real-time
 * playing to losing the output device. initTestCase writes the media files into a temporary
 * directory first, and the tests share those files but build their own service. Most follow one
 * path: load a file and wait, set rate, loop or position, toggle playing, then poll until the
 * event loop has delivered the expected state. What is heard is judged from a recording of the
 * output's monitor, while playing speed is judged from the reported positions. outputRemoved
 * changes the server itself, so it has to put the sinks back for whatever runs after it.
 */
#include "AudioError.h"
#include "AwaitTask.h"
#include "CancellationError.h"
#include "MediaFixtures.h"
#include "Outcome.h"
#include "PlaybackService.h"
#include "TestSignal.h"
#include "Tone.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

// Plays through a real audio server: the test run starts a private PulseAudio server with a null
// sink, which consumes audio in real time like a sound card.
namespace {

using Code = AudioError::Code;

// The null sink's own rate, so that what it plays is recorded from its monitor unchanged.
constexpr int toneRate = 48000;
// At 48000 frames a second this is exactly 576000 frames, so the duration can be compared for
// equality. It is also long enough that the rate tests stay clear of the end at double speed.
constexpr double toneSeconds = 12;

std::optional<AudioRange> range(double start, double end) {
    return AudioRange::fromSeconds(start, end);
}

// Blocks until the load has finished while events keep running. A failed load comes out of here as
// an exception, which the failure tests turn into a name with outcome().
void load(PlaybackService& service, const QString& path, qint64 track = 0,
          std::optional<AudioRange> selected = std::nullopt) {
    awaitTask(service.load(path, track, selected));
}

// Runs pactl against the test's audio server and returns its output.
QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // A timeout after ten seconds, a failure to start and a nonzero exit code all end in the same
    // exception, so callers can use the output without checking it.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        throw std::runtime_error("pactl " + arguments.join(' ').toStdString() +
                                 " failed: " + process.readAllStandardError().toStdString());
    // Trimming matters when the output is a single value: the index printed by load-module is
    // passed straight back to unload-module.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// What the output plays while `play` runs and for `seconds` after, recorded from the null
// sink's monitor as interleaved stereo floats at the sink's rate.
std::vector<float> recordOutput(const std::function<void()>& play, double seconds) {
    // The recorder runs before play() is called so that the first audible frame is captured. The
    // result therefore begins with a stretch of silence of unknown length, and callers look for
    // the first nonzero sample instead of counting from index 0.
    QProcess recorder;
    recorder.start(QStringLiteral("parec"),
                   {"--device=" + QMediaDevices::defaultAudioOutput().id() + ".monitor",
                    QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                    QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                    QStringLiteral("--latency-msec=20")});
    if (!recorder.waitForStarted())
        throw std::runtime_error("parec did not start");
    // A started process is not yet a recording one: parec still has to connect to the server.
    // Without this pause the beginning of the sound could be lost.
    QTest::qWait(300);
    play();
    // qWait keeps the event loop turning, unlike a plain sleep, so the service can go on working
    // during the recording.
    QTest::qWait(int(seconds * 1000));
    recorder.terminate();
    // Waiting for the exit lets the last output arrive before it is read.
    recorder.waitForFinished();
    const QByteArray bytes = recorder.readAllStandardOutput();
    // The division drops an incomplete sample at the end: 4098 bytes give 1024 floats, and the two
    // bytes left over are not copied.
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

// Track seconds gained per second of wall time over the next `seconds`: the slope of the
// positions the service reports against the time they arrive, so one late report on a busy
// machine weighs little.
double measuredRate(PlaybackService& service, double seconds) {
    // Fits a least-squares line through (time, position). Reports of 0, 0.2 and 0.4 s arriving at
    // 0, 0.1 and 0.2 s have means 0.1 and 0.2, covariance sum 0.04 and variance sum 0.02, so the
    // rate is 2.
    QElapsedTimer clock;
    std::vector<std::pair<double, double>> samples;
    const auto connection = QObject::connect(&service, &PlaybackService::positionChanged, [&] {
        samples.emplace_back(double(clock.nsecsElapsed()) / 1e9, service.position());
    });
    clock.start();
    QTest::qWait(int(seconds * 1000));
    // The lambda refers to locals of this function, so the connection must be gone before they
    // are.
    QObject::disconnect(connection);
    // One report has no slope and would divide zero by zero. The 0 returned instead falls below
    // the lower bound the caller checks, so a silent service fails the test.
    if (samples.size() < 2)
        return 0;
    double meanTime = 0;
    double meanPosition = 0;
    for (const auto& [time, position] : samples) {
        meanTime += time;
        meanPosition += position;
    }
    meanTime /= double(samples.size());
    meanPosition /= double(samples.size());
    double covariance = 0;
    double variance = 0;
    for (const auto& [time, position] : samples) {
        covariance += (time - meanTime) * (position - meanPosition);
        variance += (time - meanTime) * (time - meanTime);
    }
    // Both sums lack the division by the sample count, which would cancel out here.
    return covariance / variance;
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase once before the others.
// A slot whose name ends in _data fills the table for the test of the same name, which then runs
// once per row, so the two names must stay in step.
class PlaybackServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsEmpty();
    void loadFailures_data();
    void loadFailures();
    void overtakenLoad_data();
    void overtakenLoad();
    void loadPlacesThePlayhead_data();
    void loadPlacesThePlayhead();
    void stopKeepsTheTrack();
    void seekClamps_data();
    void seekClamps();
    void seekWhilePlaying();
    void playsFromTheExactFrame();
    void playsAtRate_data();
    void playsAtRate();
    void keepsThePitch_data();
    void keepsThePitch();
    void end_data();
    void end();
    void toggleNearTheEnd_data();
    void toggleNearTheEnd();
    void unreadableFile();
    void notifiesOnlyOnChange();
    void outputRemoved_data();
    void outputRemoved();

private:
    // Owns the generated files and deletes them along with the test object. loadFailures also
    // resolves its file names in here, so the names in its table must match those written by
    // initTestCase.
    QTemporaryDir m_dir;
    QString m_tone;
    QString m_ramp;
    QString m_twoTracks;
};

void PlaybackServiceTest::initTestCase() {
    // A failure in initTestCase keeps the other tests from running, so a missing server gives this
    // one message instead of a failure in each test.
    QVERIFY2(!QMediaDevices::audioOutputs().isEmpty(),
             "no audio output: run the tests through ctest, which starts a private PulseAudio "
             "server (scripts/pulse-null-sink)");
    const MediaFixtures fixtures(m_dir.path());
    m_tone = fixtures.write(QStringLiteral("tone.wav"), MediaFixtures::Format::wav,
                            makeTone(qint64(toneSeconds * toneRate), 2, toneRate, 440, 0.5f),
                            toneRate, 2);
    // 65536 frames last about 1.37 s. playsFromTheExactFrame starts at frame 30000 and compares
    // 4800 frames, which ends well inside the file.
    m_ramp = fixtures.write(QStringLiteral("ramp.wav"), MediaFixtures::Format::wav,
                            TestSignal::ramp(65536, 2), toneRate, 2);
    // The same one-second mono tone goes into both tracks. Tests can tell the tracks apart by the
    // reported index, not by duration.
    const auto second = makeTone(toneRate, 1, toneRate, 660, 0.5f);
    m_twoTracks = fixtures.twoTracks(QStringLiteral("two.m4a"), second, 1, second, 1, toneRate,
                                     QStringLiteral("eng"));
}

void PlaybackServiceTest::startsEmpty() {
    PlaybackService service;
    QCOMPARE(service.isPlaying(), false);
    QCOMPARE(service.position(), 0.0);
    QCOMPARE(service.duration(), 0.0);
    QCOMPARE(service.rate(), 1.0f);
    QCOMPARE(service.loop(), false);
    QCOMPARE(service.selection(), std::nullopt);
    QCOMPARE(service.loadedURL(), QString());
    QCOMPARE(service.loadedTrack(), 0);
    // Playing with nothing loaded throws, while the seek below is silently ignored and leaves the
    // position at 0.
    QCOMPARE(outcome([&] { service.toggle(); }), QStringLiteral("missingSource"));
    service.seek(3);
    QCOMPARE(service.position(), 0.0);
}

void PlaybackServiceTest::loadFailures_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("track");
    QTest::addColumn<QString>("expected");
    // Tracks count from 0, so the two-track file has 0 and 1, and 2 is the first index out of
    // range.
    QTest::newRow("track equal to the track count") << "two.m4a" << qint64(2) << "noAudio";
    QTest::newRow("negative track") << "tone.wav" << qint64(-1) << "noAudio";
    QTest::newRow("missing file") << "nothing.wav" << qint64(0) << "missingSource";
}

void PlaybackServiceTest::loadFailures() {
    QFETCH(QString, file);
    QFETCH(qint64, track);
    QFETCH(QString, expected);
    PlaybackService service;
    // A good load comes first so that there is state to lose: the checks below show that a failed
    // load also clears the earlier track instead of leaving it playable.
    load(service, m_tone);
    QCOMPARE(outcome([&] { load(service, m_dir.filePath(file), track); }), expected);
    QCOMPARE(service.loadedURL(), QString());
    QCOMPARE(service.duration(), 0.0);
    QCOMPARE(outcome([&] { service.toggle(); }), QStringLiteral("missingSource"));
}

void PlaybackServiceTest::overtakenLoad_data() {
    QTest::addColumn<bool>("byStop");
    QTest::newRow("by a second load") << false;
    QTest::newRow("by stop") << true;
}

void PlaybackServiceTest::overtakenLoad() {
    QFETCH(bool, byStop);
    PlaybackService service;
    // The task is held without being awaited, so the load is still pending when the next call
    // overtakes it. Waiting here would let it finish and leave nothing to cancel. Its selection of
    // 1 to 2 s must not show up in the final state.
    QCoro::Task<> first = service.load(m_tone, 0, range(1, 2));
    if (byStop)
        service.stop();
    else
        load(service, m_twoTracks, 1);
    QVERIFY_THROWS_EXCEPTION(CancellationError, awaitTask(std::move(first)));
    // After a second load the state is that load's alone; after stop there is no file and no
    // duration.
    QCOMPARE(service.loadedURL(), byStop ? QString() : m_twoTracks);
    QCOMPARE(service.loadedTrack(), byStop ? 0 : 1);
    QCOMPARE(service.selection(), std::nullopt);
    QCOMPARE(service.duration() > 0, !byStop);
}

void PlaybackServiceTest::loadPlacesThePlayhead_data() {
    QTest::addColumn<std::optional<AudioRange>>("selected");
    QTest::addColumn<double>("expected");
    QTest::newRow("no selection") << std::optional<AudioRange>() << 0.0;
    QTest::newRow("selection") << range(2.5, 4) << 2.5;
}

void PlaybackServiceTest::loadPlacesThePlayhead() {
    QFETCH(std::optional<AudioRange>, selected);
    QFETCH(double, expected);
    PlaybackService service;
    load(service, m_tone, 0, selected);
    QCOMPARE(service.loadedURL(), m_tone);
    QCOMPARE(service.selection(), selected);
    QCOMPARE(service.duration(), toneSeconds);
    // Polled instead of read once, because the playhead may reach its place some time after the
    // load has returned.
    QTRY_COMPARE(service.position(), expected);
    QCOMPARE(service.isPlaying(), false);
}

void PlaybackServiceTest::stopKeepsTheTrack() {
    PlaybackService service;
    // Track 1 is chosen because 0 is also the initial value: only a nonzero index can show that
    // stop keeps it while clearing the file, position, duration and selection.
    load(service, m_twoTracks, 1, range(0.25, 0.5));
    QTRY_COMPARE(service.position(), 0.25);
    service.toggle();
    service.stop();
    QCOMPARE(service.isPlaying(), false);
    QCOMPARE(service.loadedURL(), QString());
    QCOMPARE(service.loadedTrack(), 1);
    QCOMPARE(service.position(), 0.0);
    QCOMPARE(service.duration(), 0.0);
    QCOMPARE(service.selection(), std::nullopt);
    QCOMPARE(outcome([&] { service.toggle(); }), QStringLiteral("missingSource"));
}

void PlaybackServiceTest::seekClamps_data() {
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("expected");
    QTest::newRow("before the start") << -5.0 << 0.0;
    QTest::newRow("past the end") << 100.0 << toneSeconds;
    QTest::newRow("inside, to the microsecond") << 3.456789 << 3.456789;
}

void PlaybackServiceTest::seekClamps() {
    QFETCH(double, target);
    QFETCH(double, expected);
    PlaybackService service;
    load(service, m_tone);
    service.seek(target);
    QTRY_COMPARE(service.position(), expected);
}

// A jump while playing shows at once and playing goes on from exactly there.
void PlaybackServiceTest::seekWhilePlaying() {
    PlaybackService service;
    load(service, m_tone);
    service.toggle();
    // Moving past 0.2 s proves that audio is running, so the seek below really interrupts playing.
    QTRY_VERIFY(service.position() > 0.2);
    // Collected from just before the seek, so the first entry should already be the new place.
    std::vector<double> seen;
    connect(&service, &PlaybackService::positionChanged, this,
            [&] { seen.push_back(service.position()); });
    service.seek(7.654321);
    QTRY_VERIFY(seen.size() >= 2);
    // The first report may be at most about 46 ms past the target. A leftover report from around
    // 0.2 s would fail here, and one arriving later would break the sorted order checked next.
    QVERIFY(seen.front() >= 7.654321 && seen.front() < 7.7);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QVERIFY(seen.back() < 8.5);
    QVERIFY(service.isPlaying());
}

// The first frame played after a seek is the frame asked for, with nothing before it.
void PlaybackServiceTest::playsFromTheExactFrame() {
    // 30000 / 48000 is 0.625 s, which a double holds exactly, so converting to seconds and back
    // cannot move the frame.
    constexpr qint64 target = 30000;
    PlaybackService service;
    load(service, m_ramp);
    service.seek(double(target) / toneRate);
    QTRY_COMPARE(service.position(), 0.625);
    const std::vector<float> played = recordOutput([&] { service.toggle(); }, 0.5);
    // Skips the silence recorded before playing began.
    const auto first = std::find_if(played.begin(), played.end(), [](float v) { return v != 0; });
    QVERIFY(first != played.end());
    const auto at = size_t(first - played.begin());
    // Samples are interleaved left, right, so a frame begins at an even index. An odd one would
    // mean the left half of the first frame was missing.
    QCOMPARE(at % 2, size_t(0));
    // The comparison covers 4800 frames, a tenth of a second, or 9600 samples. This keeps the
    // indexes below inside the recording.
    QVERIFY(played.size() - at >= 2 * 4800);
    for (qint64 frame = 0; frame < 4800; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            QCOMPARE(played[at + size_t(frame * 2 + channel)],
                     TestSignal::rampValue(target + frame, channel));
}

void PlaybackServiceTest::playsAtRate_data() {
    QTest::addColumn<float>("rate");
    QTest::addColumn<bool>("whilePlaying");
    QTest::newRow("normal speed") << 1.0f << false;
    QTest::newRow("double speed, set while paused") << 2.0f << false;
    QTest::newRow("double speed, set while playing") << 2.0f << true;
    QTest::newRow("half speed") << 0.5f << false;
}

// The playhead follows the audio heard: over two seconds of a real device's time it gains the
// chosen rate times two seconds of track, within 10 %.
void PlaybackServiceTest::playsAtRate() {
    QFETCH(float, rate);
    QFETCH(bool, whilePlaying);
    PlaybackService service;
    load(service, m_tone);
    if (!whilePlaying)
        service.setRate(rate);
    service.toggle();
    // Leaves the start-up delay of the output out of the measurement.
    QTRY_VERIFY(service.position() > 0);
    if (whilePlaying) {
        QTest::qWait(500);
        service.setRate(rate);
        // Waits for a position newer than the rate change before measuring, after half a second at
        // normal speed.
        const double changedAt = service.position();
        QTRY_VERIFY(service.position() > changedAt);
    }
    const double measured = measuredRate(service, 2);
    // For half speed this accepts 0.45 to 0.55, for double speed 1.8 to 2.2.
    QVERIFY2(measured > rate * 0.9 && measured < rate * 1.1,
             qPrintable(QStringLiteral("played at %1x").arg(measured)));
    QVERIFY(service.isPlaying());
}

void PlaybackServiceTest::keepsThePitch_data() {
    QTest::addColumn<float>("rate");
    QTest::newRow("half speed") << 0.5f;
    QTest::newRow("double speed") << 2.0f;
}

// A 440 Hz tone played faster or slower is still 440 Hz: counted by its upward zero crossings
// over most of a second of what the output played.
void PlaybackServiceTest::keepsThePitch() {
    QFETCH(float, rate);
    PlaybackService service;
    load(service, m_tone);
    service.setRate(rate);
    const std::vector<float> played = recordOutput([&] { service.toggle(); }, 1.5);
    const auto first = std::find_if(played.begin(), played.end(), [](float v) { return v != 0; });
    // Halving turns a sample index into a frame index. Adding 9600 frames skips the first 0.2 s of
    // sound, leaving the start of playing out of the count.
    const auto start = size_t(first - played.begin()) / 2 + toneRate / 5;
    const size_t frames = toneRate * 4 / 5;
    // Also catches a silent recording: `first` is then the end, so `start` already lies beyond the
    // last frame.
    QVERIFY(played.size() / 2 >= start + frames);
    int crossings = 0;
    // Begins at start + 1 because each step looks back one frame. Only the left channel, at even
    // indexes, is read.
    for (size_t frame = start + 1; frame < start + frames; ++frame)
        if (played[2 * (frame - 1)] < 0 && played[2 * frame] >= 0)
            ++crossings;
    // 38400 frames are 0.8 s, in which 440 Hz crosses upward about 352 times, and 352 / 0.8 is
    // 440. Double speed without pitch correction would give about 704 crossings, or 880 Hz.
    const double frequency = crossings / 0.8;
    QVERIFY2(frequency > 420 && frequency < 460,
             qPrintable(QStringLiteral("heard %1 Hz").arg(frequency)));
}

void PlaybackServiceTest::end_data() {
    QTest::addColumn<std::optional<AudioRange>>("selected");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<double>("from");
    QTest::newRow("selection, no loop") << range(2, 3) << false << 2.0;
    QTest::newRow("selection, loop") << range(2, 3) << true << 2.0;
    // Starting at 11.5 s reaches the end of the track after half a second instead of twelve.
    QTest::newRow("track, no loop") << std::optional<AudioRange>() << false << toneSeconds - 0.5;
    QTest::newRow("track, loop") << std::optional<AudioRange>() << true << toneSeconds - 0.5;
}

// At the end of the selection (or track) playback pauses there, or loops back to its start
// and plays on.
void PlaybackServiceTest::end() {
    QFETCH(std::optional<AudioRange>, selected);
    QFETCH(bool, loop);
    QFETCH(double, from);
    // Without a selection the bounds are those of the whole track.
    const double start = selected ? selected->startSeconds() : 0;
    const double end = selected ? selected->endSeconds() : toneSeconds;
    PlaybackService service;
    load(service, m_tone, 0, selected);
    service.setLoop(loop);
    service.seek(from);
    QTRY_COMPARE(service.position(), from);
    // Connected once the seek has settled, so that the reports come from playing.
    QList<double> seen;
    connect(&service, &PlaybackService::positionChanged, this,
            [&] { seen.append(service.position()); });
    service.toggle();
    if (loop) {
        // Some report reaches the end, and the next one is back at the start.
        const auto wrapped = [&] {
            // Looks at neighbouring reports. With a selection of 2 to 3 s, 3.01 followed by 2.02
            // counts as a loop; 2.97 followed by 2.02 does not, because the end was never
            // reported.
            for (qsizetype i = 1; i < seen.size(); ++i)
                if (seen[i - 1] >= end && seen[i] >= start && seen[i] < start + 0.2)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(wrapped(), 5000);
        // Getting past the window used above shows that audio continues after the jump, not just
        // that the position was reset.
        QTRY_VERIFY(service.position() > start + 0.2);
        QVERIFY(service.isPlaying());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!service.isPlaying(), 5000);
        // The pause may land slightly past the end, so up to half a second over is accepted, but
        // stopping short is not.
        QVERIFY(service.position() >= end);
        QVERIFY(service.position() < end + 0.5);
    }
}

void PlaybackServiceTest::toggleNearTheEnd_data() {
    QTest::addColumn<double>("at");
    QTest::addColumn<bool>("restarts");
    // The selection ends at 5 s, so the two rows sit 10 ms on either side of the 30 ms limit.
    QTest::newRow("20 ms before the end") << 4.98 << true;
    QTest::newRow("40 ms before the end") << 4.96 << false;
}

// Play within 30 ms of the selection's end starts it again; further away it plays on.
void PlaybackServiceTest::toggleNearTheEnd() {
    QFETCH(double, at);
    QFETCH(bool, restarts);
    PlaybackService service;
    load(service, m_tone, 0, range(2, 5));
    service.seek(at);
    QTRY_COMPARE(service.position(), at);
    std::vector<double> seen;
    connect(&service, &PlaybackService::positionChanged, this,
            [&] { seen.push_back(service.position()); });
    service.toggle();
    QVERIFY(service.isPlaying());
    if (restarts) {
        QTRY_VERIFY(!seen.empty());
        // The very first report must already be at the selection's start, with none from 4.98 s
        // before it.
        QVERIFY(seen.front() >= 2.0 && seen.front() < 2.05);
        QTRY_VERIFY(service.position() > 2.0);
        QVERIFY(service.isPlaying());
    } else {
        QTRY_VERIFY(!service.isPlaying());
        // A restart would report positions near 2 s. With none reported at all this check passes,
        // and the final position below still has to have reached the end.
        QVERIFY(
            std::all_of(seen.begin(), seen.end(), [&](double seconds) { return seconds > at; }));
        QVERIFY(service.position() >= 5.0);
        QVERIFY(service.position() < 5.5);
    }
}

// A file that cannot be decoded when play starts ends playing and fails the next play.
void PlaybackServiceTest::unreadableFile() {
    // A copy is deleted here because the other tests still need the original.
    const QString copy = m_dir.filePath(QStringLiteral("gone.wav"));
    QVERIFY(QFile::copy(m_tone, copy));
    PlaybackService service;
    load(service, copy);
    QVERIFY(QFile::remove(copy));
    // This call is expected to return normally: the decoding failure arrives later and shows as
    // playing ending. The next toggle is the one that throws.
    service.toggle();
    QTRY_VERIFY(!service.isPlaying());
    QCOMPARE(outcome([&] { service.toggle(); }), QStringLiteral("corrupt"));
    QCOMPARE(service.isPlaying(), false);
}

void PlaybackServiceTest::notifiesOnlyOnChange() {
    PlaybackService service;
    // The spies must exist before the first setter call to count it.
    QSignalSpy rate(&service, &PlaybackService::rateChanged);
    QSignalSpy loop(&service, &PlaybackService::loopChanged);
    QSignalSpy selection(&service, &PlaybackService::selectionChanged);
    // The rate is already 1, so this sends nothing. Of the two calls with 1.5 only the first
    // counts, giving one signal in total.
    service.setRate(1);
    service.setRate(1.5f);
    service.setRate(1.5f);
    service.setLoop(true);
    service.setLoop(true);
    service.setSelection(range(1, 2));
    service.setSelection(range(1, 2));
    // Clearing is a change too: the selection signals are one for setting 1 to 2 s, none for
    // repeating it and one for this.
    service.setSelection(std::nullopt);
    QCOMPARE(rate.size(), 1);
    QCOMPARE(loop.size(), 1);
    QCOMPARE(selection.size(), 2);
    QCOMPARE(service.rate(), 1.5f);
}

void PlaybackServiceTest::outputRemoved_data() {
    QTest::addColumn<bool>("inUse");
    QTest::newRow("another output") << false;
    QTest::newRow("the output playing") << true;
}

// Unplugging the output that plays pauses; unplugging any other does not. The server's own
// null sink is the output in use: it is unloaded, then loaded again as it was.
void PlaybackServiceTest::outputRemoved() {
    QFETCH(bool, inUse);
    const QString playing = QString::fromUtf8(QMediaDevices::defaultAudioOutput().id());
    QString module;
    QString arguments;
    // A line of the short listing is tab-separated: module index, module name, arguments. Modules
    // without arguments may have fewer fields, hence the size check before fields[2] is read.
    for (const QString& line :
         pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
             .split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() >= 3 && fields[2].contains("sink_name=" + playing)) {
            module = fields[0];
            // Kept so that the sink can be loaded again under the same name and settings after the
            // test.
            arguments = fields[2];
        }
    }
    QVERIFY2(!module.isEmpty(), "the default output is not a null sink of the test server");
    // For the other row the index found above is replaced by that of an extra sink, so the code
    // below unloads an output that nothing plays through.
    if (!inUse)
        module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                        QStringLiteral("sink_name=brevanta_other")});
    bool unloaded = false;
    // Runs on every way out, including the early return of a failed check. It reloads the default
    // sink if that was unloaded, or removes the extra one if it is still there. Being declared
    // before the service, it acts after the service has been destroyed.
    const auto restore = qScopeGuard([&] {
        if (inUse && unloaded)
            pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), arguments});
        else if (!inUse && !unloaded)
            pactl({QStringLiteral("unload-module"), module});
    });

    PlaybackService service;
    load(service, m_tone);
    service.toggle();
    QTRY_VERIFY(service.position() > 0.2);
    pactl({QStringLiteral("unload-module"), module});
    // Set only once pactl has succeeded, since a failure throws and the sink then counts as still
    // loaded.
    unloaded = true;
    if (inUse) {
        QTRY_VERIFY(!service.isPlaying());
    } else {
        // Still being marked as playing is not enough: the position must also advance over the
        // half second after the removal.
        const double before = service.position();
        QTest::qWait(500);
        QVERIFY(service.isPlaying());
        QVERIFY(service.position() > before);
    }
}

// Supplies main() with the application object whose event loop the waits above rely on. The
// include after it is needed because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(PlaybackServiceTest)
#include "tst_playbackservice.moc"
