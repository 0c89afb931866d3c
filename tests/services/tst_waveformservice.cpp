/*
 * These tests check how a stereo or mono stream is reduced to 8192 peak bins, how progress reports
 * are spaced, and how the finished row is stored and read back as a cache file. The first ones
 * feed WaveformPeaks by hand, chunk by chunk. The rest await WaveformService over a temporary
 * workspace holding one generated tone, whose file initTestCase must write before they run. Cache
 * files are keyed by source id and track, so tests that need an empty cache take a copy of the
 * tone under a fresh id. The failure tests expect an error and no cache file left behind.
 */
#include "AudioError.h"
#include "AwaitTask.h"
#include "CancellationError.h"
#include "JsonCodec.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "Outcome.h"
#include "TestFiles.h"
#include "TestSignal.h"
#include "UuidText.h"
#include "Watchdog.h"
#include "WaveformCache.h"
#include "WaveformPeaks.h"
#include "WaveformService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

// addColumn and QFETCH carry this type in binsOfOddStreams. The macro specialises a Qt template,
// so it stands outside the namespaces and before the first use.
Q_DECLARE_METATYPE(std::vector<float>)

namespace {

constexpr int rate = 44100;
constexpr double seconds = 5;
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

std::vector<float> joined(std::vector<float> first, const std::vector<float>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// One progress call as the callback got it: the bins finished so far, counted from the start of
// the row, and their share of the whole.
struct Report {
    QList<float> leading;
    double fraction = 0;
};

// What the track's own frames give: every report is a true prefix of the finished row.
void verifyReportsArePrefixes(const QList<Report>& reports, const QList<float>& row) {
    qsizetype previous = 0;
    for (const Report& report : reports) {
        // Starting from 0, this rejects an empty first report as well as one that brings no new
        // bins.
        QVERIFY(report.leading.size() > previous);
        QCOMPARE(report.fraction, double(report.leading.size()) / 8192);
        QCOMPARE(report.leading, row.first(report.leading.size()));
        previous = report.leading.size();
    }
}

// Every value of a level is the largest of its slice of the full row.
void verifyLevelMaxima(const QList<float>& level, const QList<float>& row) {
    // The level's size must divide the row's: 8192 / 512 gives slices of 16 bins, 8192 / 2048
    // slices of 4. The impulse in bin 1638 thus shows up at index 102 of the first level and 409
    // of the second.
    const qsizetype width = row.size() / level.size();
    for (qsizetype j = 0; j < level.size(); ++j) {
        const auto first = row.cbegin() + j * width;
        QCOMPARE(level[j], *std::max_element(first, first + width));
    }
}

// Runs the action once, as the first call posted to a bare QObject of this thread (a progress
// report on its way) is about to be delivered.
class BeforeFirstReport : public QObject {
public:
    // A filter on the application object sees events before their receivers do. Qt removes it when
    // this object is destroyed, so the filter lasts as long as the test's local variable.
    explicit BeforeFirstReport(std::function<void()> action) : m_action(std::move(action)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Comparing meta-objects by address leaves out receivers whose class has its own Q_OBJECT. The
    // exchange empties m_action before the call, so events delivered while the action runs cannot
    // start it again. Returning false lets the event go on to its receiver, which is how the test
    // sees whether the report is still applied.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (m_action && event->type() == QEvent::MetaCall &&
            receiver->metaObject() == &QObject::staticMetaObject && receiver->thread() == thread())
            std::exchange(m_action, {})();
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

class WaveformServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The order of these members matters: the workspace path comes from m_dir and the fixtures
    // write into the workspace's sources. Destruction runs backwards, so the directory is removed
    // last.
    Workspace m_workspace{m_dir.filePath(QStringLiteral("workspace"))};
    MediaFixtures m_fixtures{m_workspace.sources()};
    MediaSource m_tone; // 5 s of stereo 44.1 kHz with a negative impulse at 1 s

    QString cachePath(const QUuid& id, qint64 track = 0) const {
        return m_workspace.cache() + QLatin1Char('/') + WaveformService::cacheName(id, track);
    }

    // Each call makes its own service, so a row can come back without decoding only through the
    // cache file, not through anything an earlier service remembered. The service outlives the
    // awaited task.
    QList<float> waveform(const MediaSource& source, qint64 track = 0,
                          const std::optional<QString>& url = std::nullopt,
                          const WaveformService::UpdateCallback& onUpdate = {},
                          std::stop_token stop = {}) {
        WaveformService service(m_workspace);
        return awaitTask(service.waveform(source, track, url, onUpdate, stop));
    }

    // The copy still points to the same audio file, but no cache file exists yet under its new id.
    MediaSource withNewId(MediaSource source) const {
        source.id = QUuid::createUuid();
        return source;
    }

private slots:
    void initTestCase() {
        m_workspace.prepare();
        std::vector<float> samples = TestSignal::sweep(qint64(seconds * rate), 2, rate);
        // Samples are interleaved, so frame 44,100 starts at index 88,200 and the loop sets both
        // channels. The value is negative to show that peaks count by magnitude, and -15/16 is
        // exact in binary.
        for (qsizetype i = 0; i < 2; ++i)
            samples[std::size_t(rate * 2 + i)] = -0.9375f;
        m_fixtures.write(QStringLiteral("tone.wav"), MediaFixtures::Format::wav, samples, rate, 2);
        m_tone = MediaProbe().inspect(m_workspace.sources() + QStringLiteral("/tone.wav"),
                                      QStringLiteral("tone.wav"), QStringLiteral("tone.wav"));
    }

    // Reports fed by chunks of 0.1 s: the threshold, the first two reports and how many come.
    void reportsAreSpacedByTheThreshold_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<QList<qsizetype>>("firstTwo");
        QTest::addColumn<int>("count");

        // A twentieth of 5 s would be 0.25 s, yet a whole second is expected; a twentieth of 600 s
        // would be 30 s, yet ten are. The bins are rounded down: 44,100 * 8192 / 220,500 = 1638.4
        // gives 1638.
        QTest::newRow("5 s, every second")
            << 5.0 << qint64(44100) << QList<qsizetype>{1638, 3276} << 5;
        QTest::newRow("60 s, every twentieth")
            << 60.0 << qint64(132300) << QList<qsizetype>{409, 819} << 20;
        QTest::newRow("600 s, every ten seconds")
            << 600.0 << qint64(441000) << QList<qsizetype>{136, 273} << 60;
    }

    void reportsAreSpacedByTheThreshold() {
        QFETCH(double, duration);
        QFETCH(qint64, threshold);
        QFETCH(QList<qsizetype>, firstTwo);
        QFETCH(int, count);

        WaveformPeaks peaks(duration, rate);
        QCOMPARE(peaks.threshold(), threshold);
        // A chunk of 4410 mono frames divides the three thresholds evenly, into 10, 30 and 100
        // chunks. The reports therefore fall exactly on the threshold, and the last one on the
        // final frame with all 8192 bins complete.
        const std::vector<float> chunk(rate / 10, 0.25f);
        QList<qsizetype> reports;
        for (qint64 frame = 0; frame < qint64(duration * rate); frame += rate / 10) {
            if (const auto complete = peaks.add(chunk, 1))
                reports.append(*complete);
        }
        QCOMPARE(reports.size(), count);
        QCOMPARE(reports.first(2), firstTwo);
        QCOMPARE(reports.last(), qsizetype(8192));
    }

    void aReportWaitsForAChunkThatReachesTheThreshold() {
        WaveformPeaks peaks(60, rate);
        const std::vector<float> chunk(132299, 0.5f);
        QVERIFY(!peaks.add(chunk, 1));
        // 133,299 * 8192 / 2,646,000 = 412.7, so 412 bins are complete.
        QCOMPARE(peaks.add(std::vector<float>(1000, 0.5f), 1), qsizetype(412)); // at 133,299
        // The total is now 265,598, past twice the threshold, but only 132,299 frames have come
        // since the last report, one too few.
        QVERIFY(!peaks.add(chunk, 1)); // counted from the last report, not from 132,300
    }

    void binsOfOddStreams_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<std::vector<float>>("samples"); // mono
        QTest::addColumn<QList<float>>("firstTwo");
        QTest::addColumn<float>("last");
        QTest::addColumn<float>("sum");

        // 1.4 frames expected: frame 0 goes to bin 0, every later one to the last bin.
        QTest::newRow("one expected frame") << 1.4 / rate << std::vector<float>{0.5f, 0.25f, 0.75f}
                                            << QList<float>{0.5f, 0} << 0.75f << 1.25f;
        // With 8192 frames expected, a frame maps to the bin of its own index. The 11 frames
        // beyond that land in the last bin, where the closing 0.5 wins over 0.125.
        QTest::newRow("more frames than expected")
            << 8192.0 / rate << joined(std::vector<float>(8192 + 10, 0.125f), {0.5f})
            << QList<float>{0.125f, 0.125f} << 0.5f << 8191 * 0.125f + 0.5f;
        // Frames 0 to 4095 fill the first half of the row; bins that got no frame stay 0.
        QTest::newRow("fewer frames than expected")
            << 8192.0 / rate << std::vector<float>(4096, 0.125f) << QList<float>{0.125f, 0.125f}
            << 0.0f << 4096 * 0.125f;
        QTest::newRow("no frames")
            << 1.0 << std::vector<float>{} << QList<float>{0, 0} << 0.0f << 0.0f;
        // Two frames are expected, so frame 0 goes to bin 0, frame 1 to bin 4096 and the later two
        // to the last bin. Only -0.5 is finite, which leaves 0.5 there and 0 elsewhere.
        QTest::newRow("non-finite samples are skipped, negatives count by magnitude")
            << 2.0 / rate << std::vector<float>{notANumber, -infinity, infinity, -0.5f}
            << QList<float>{0, 0} << 0.5f << 0.5f;
    }

    void binsOfOddStreams() {
        QFETCH(double, duration);
        QFETCH(std::vector<float>, samples);
        QFETCH(QList<float>, firstTwo);
        QFETCH(float, last);
        QFETCH(float, sum);

        WaveformPeaks peaks(duration, rate);
        if (!samples.empty())
            peaks.add(samples, 1);
        const QList<float>& row = peaks.peaks();
        QCOMPARE(row.size(), qsizetype(8192));
        QCOMPARE(row.first(2), firstTwo);
        QCOMPARE(row.last(), last);
        QCOMPARE(std::accumulate(row.cbegin(), row.cend(), 0.0f), sum);
    }

    void computesReportsAndStoresTheLevels() {
        QList<Report> reports;
        QList<bool> onCaller;
        const QList<float> row =
            waveform(m_tone, 0, std::nullopt, [&](const QList<float>& leading, double fraction) {
                // Updates must arrive on the thread that awaits the task, since callers touch
                // their own state in them.
                onCaller.append(QThread::currentThread() == QCoreApplication::instance()->thread());
                reports.append({leading, fraction});
            });
        QCOMPARE(row.size(), qsizetype(8192));
        // The impulse at 1 s, in the bin of frame 44,100 of 220,500.
        QCOMPARE(row[1638], 0.9375f);
        // The impulse must stay within its single bin; the neighbours show only the sweep, at
        // about half scale.
        QVERIFY(row[1637] < 0.51f && row[1639] < 0.51f);
        QVERIFY(std::all_of(row.cbegin(), row.cend(), [](float peak) { return peak > 0; }));

        // The threshold is a fifth of the tone. Decoded chunks need not end on it, and counting
        // restarts at each report, so any overshoot can push the fifth report past the end.
        QVERIFY(reports.size() >= 4 && reports.size() <= 5);
        QVERIFY(reports.first().leading.size() >= 1638);
        verifyReportsArePrefixes(reports, row);
        QVERIFY(!onCaller.contains(false));

        const QByteArray stored = TestFiles::read(cachePath(m_tone.id));
        QVERIFY(!stored.contains(' ') && !stored.contains('\n'));
        const Json json = parseJson(stored);
        // The levels are the only key in the file, ordered from coarse to fine.
        QCOMPARE(json.size(), std::size_t(1));
        const auto levels = decodeDocument<WaveformCache>(stored).levels;
        QCOMPARE(levels.size(), qsizetype(3));
        QCOMPARE(levels[0].size(), qsizetype(512));
        QCOMPARE(levels[1].size(), qsizetype(2048));
        QCOMPARE(levels[2], row); // every number reads back as the same float
        verifyLevelMaxima(levels[0], row);
        verifyLevelMaxima(levels[1], row);
    }

    void withoutUpdatesTheResultAndCacheAreTheSame() {
        // Two ids are needed: with one, the second call would read the first call's cache file
        // instead of decoding.
        const MediaSource first = withNewId(m_tone);
        const MediaSource second = withNewId(m_tone);
        int calls = 0;
        const QList<float> reported =
            waveform(first, 0, std::nullopt, [&](const QList<float>&, double) { ++calls; });
        QVERIFY(calls > 0);
        QCOMPARE(waveform(second), reported);
        QCOMPARE(TestFiles::read(cachePath(second.id)), TestFiles::read(cachePath(first.id)));
    }

    void nonFiniteSamplesNeverReachTheCache() {
        std::vector<float> samples = TestSignal::constant(16384, {0.25f, -0.25f});
        // Indexes 10 and 11 are both channels of frame 5. With 16,384 frames a bin holds two, so
        // frame 4 still gives bin 2 its 0.25. The sample at 5000 likewise has finite company in
        // its bin.
        samples[10] = notANumber;
        samples[11] = infinity;
        samples[5000] = -infinity;
        const QString file = QStringLiteral("float.wav");
        // The file is stored as 32-bit float, because integer samples could not carry NaN or
        // infinity to the decoder.
        m_fixtures.ffmpeg(m_fixtures.rawInput(QStringLiteral("float.raw"), samples, rate, 2) +
                          QStringList{"-c:a", "pcm_f32le", file});
        const MediaSource source = MediaProbe().inspect(m_fixtures.path(file), file, file);

        const QList<float> row = waveform(source);
        QVERIFY(std::all_of(row.cbegin(), row.cend(), [](float peak) { return peak == 0.25f; }));
        QCOMPARE(decodeDocument<WaveformCache>(TestFiles::read(cachePath(source.id))).levels[2],
                 row);
    }

    // Cache files placed by hand; the source's own file is gone, so a hit decodes nothing.
    void readsTheCacheFirst_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<qint64>("track");
        QTest::addColumn<bool>("hit");
        QTest::addColumn<QList<float>>("expected");

        QList<float> hundred;
        for (int i = 0; i < 100; ++i)
            hundred.append(float(i) / 7);
        // Nine significant digits are enough for a float to read back as the same value, so the
        // sevenths can be compared exactly.
        QByteArray hundredJson = "{\"levels\":[[1],[";
        for (int i = 0; i < 100; ++i)
            hundredJson +=
                QByteArray(i ? "," : "") + QByteArray::number(double(hundred[i]), 'g', 9);
        hundredJson += "]]}";

        QTest::newRow("the last level as stored, 100 values")
            << hundredJson << qint64(0) << true << hundred;
        QTest::newRow("one empty level")
            << QByteArray("{\"levels\":[[]]}") << qint64(0) << true << QList<float>{};
        QTest::newRow("other keys ignored")
            << QByteArray("{\"version\":9,\"levels\":[[0.5],[1.5,2]]}") << qint64(0) << true
            << QList<float>{1.5f, 2};
        // The tone has no track 7, so the hit shows that a stored row is returned before the track
        // is looked up.
        QTest::newRow("before the track check")
            << QByteArray("{\"levels\":[[0.5]]}") << qint64(7) << true << QList<float>{0.5f};
        QTest::newRow("no levels")
            << QByteArray("{\"levels\":[]}") << qint64(0) << false << QList<float>{};
        QTest::newRow("levels missing")
            << QByteArray("{\"peaks\":[[1]]}") << qint64(0) << false << QList<float>{};
        QTest::newRow("not numbers")
            << QByteArray("{\"levels\":[[\"1\"]]}") << qint64(0) << false << QList<float>{};
        // 1e39 is a valid JSON number but exceeds the largest float, about 3.4e38.
        QTest::newRow("beyond a float")
            << QByteArray("{\"levels\":[[1e39]]}") << qint64(0) << false << QList<float>{};
        QTest::newRow("torn") << QByteArray("{\"levels\":[[0.5],[0.2") << qint64(0) << false
                              << QList<float>{};
    }

    void readsTheCacheFirst() {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, track);
        QFETCH(bool, hit);
        QFETCH(QList<float>, expected);

        MediaSource source = withNewId(m_tone);
        TestFiles::write(cachePath(source.id, track), stored);
        int calls = 0;
        const auto count = [&](const QList<float>&, double) { ++calls; };
        if (hit) {
            // Any attempt to decode would now fail, so the result can only come from the stored
            // file, which must also stay unchanged.
            source.relativePath = QStringLiteral("gone.wav");
            QCOMPARE(waveform(source, track, std::nullopt, count), expected);
            QCOMPARE(calls, 0);
            QCOMPARE(TestFiles::read(cachePath(source.id, track)), stored);
        } else {
            // An unusable cache file counts as a miss: the tone is decoded again and the file
            // replaced by one with three levels.
            const QList<float> row = waveform(source, track, std::nullopt, count);
            QCOMPARE(row.size(), qsizetype(8192));
            QVERIFY(calls > 0);
            QCOMPARE(decodeDocument<WaveformCache>(TestFiles::read(cachePath(source.id, track)))
                         .levels.size(),
                     qsizetype(3));
        }
    }

    void aTrackTheSourceLacksWritesNothing_data() {
        QTest::addColumn<qint64>("track");
        QTest::newRow("negative") << qint64(-1);
        QTest::newRow("past the last") << qint64(1);
    }

    void aTrackTheSourceLacksWritesNothing() {
        QFETCH(qint64, track);
        const MediaSource source = withNewId(m_tone);
        QCOMPARE(outcome([&] { waveform(source, track); }), QStringLiteral("noAudio"));
        QVERIFY(!QFileInfo::exists(cachePath(source.id, track)));
    }

    void failuresStoreNothing() {
        MediaSource source = withNewId(m_tone);
        source.relativePath = QStringLiteral("gone.wav");
        QCOMPARE(outcome([&] { waveform(source); }), QStringLiteral("platform"));
        QVERIFY(!QFileInfo::exists(cachePath(source.id)));

        // "Waveforms" missing: the computed row is dropped.
        const Workspace bare(m_dir.filePath(QStringLiteral("bare")), m_workspace.sources());
        // This workspace shares the sources, so decoding works, but has a cache folder of its own
        // that was never prepared. The call fails on storing instead of returning the row.
        WaveformService service(bare);
        QCOMPARE(outcome([&] { awaitTask(service.waveform(m_tone, 0)); }),
                 QStringLiteral("platform"));
    }

    void cancellingLeavesNoFile() {
        const MediaSource source = withNewId(m_tone);
        std::stop_source stop;
        int calls = 0;
        const auto cancel = [&](const QList<float>&, double) {
            ++calls;
            stop.request_stop();
        };
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 waveform(source, 0, std::nullopt, cancel, stop.get_token()));
        // The tone would otherwise give at least four reports; after the stop none follows the
        // first.
        QCOMPARE(calls, 1);
        QVERIFY(!QFileInfo::exists(cachePath(source.id)));
        // The cancelled call leaves nothing that hinders a later one for the same id.
        QCOMPARE(waveform(source).size(), qsizetype(8192));
        QVERIFY(QFileInfo::exists(cachePath(source.id)));
    }

    void anUpdateThatThrowsFailsTheCall() {
        const MediaSource source = withNewId(m_tone);
        const auto refuse = [](const QList<float>&, double) {
            throw AudioError(AudioError::Code::encode);
        };
        QCOMPARE(outcome([&] { waveform(source, 0, std::nullopt, refuse); }),
                 QStringLiteral("encode"));
        QVERIFY(!QFileInfo::exists(cachePath(source.id)));
    }

    // A screen that owns the service may close while a report is on its way to it, or while it
    // applies one. The service's end cancels the decoding and returns without waiting for it; a
    // report not yet applied is dropped, since what it reports to may be gone.
    void droppedWhileReporting_data() {
        QTest::addColumn<bool>("pending");
        QTest::newRow("report pending") << true;
        QTest::newRow("report being applied") << false;
    }

    void droppedWhileReporting() {
        QFETCH(bool, pending);
        const MediaSource source = withNewId(m_tone);
        auto service = std::make_unique<WaveformService>(m_workspace);
        const Watchdog watchdog;
        int applied = 0;
        const auto onUpdate = [&](const QList<float>&, double) {
            // Counted before the early return, so a report that arrives after the service is gone
            // would still make the final comparison fail.
            ++applied;
            if (pending || !service)
                return;
            // reset() nulls the pointer before destroying the service, so a nested call would
            // return early. The wait then keeps the event loop turning while this report is still
            // being applied.
            service.reset();
            // The decoding waits for this very report, so it cannot have finished meanwhile.
            QVERIFY(QTest::qWaitFor([&] { return watchdog.ticks() >= 3; }));
        };
        // In the pending case the service ends here, after the report was posted but before its
        // delivery. In the other case the action does nothing and onUpdate ends the service.
        const BeforeFirstReport beforeReport([&] {
            if (pending)
                service.reset();
        });

        QCoro::Task<QList<float>> running = service->waveform(source, 0, std::nullopt, onUpdate);
        QVERIFY_THROWS_EXCEPTION(CancellationError, awaitTask(std::move(running)));
        QVERIFY(!service);
        QCOMPARE(applied, pending ? 0 : 1);
        QVERIFY(!QFileInfo::exists(cachePath(source.id)));
    }

    // The result screen's request: a finished file, cached under the library item's id.
    void aGivenFileIsDecodedAndCachedUnderTheId() {
        // The item's own path leads nowhere, so the row can only come from the given URL, while
        // the cache file takes the item's id.
        MediaSource item = withNewId(m_tone);
        item.relativePath = QStringLiteral("gone.wav");
        const QList<float> row = waveform(item, 0, m_workspace.sourceURL(m_tone));
        QCOMPARE(row, waveform(m_tone));
        QVERIFY(QFileInfo::exists(cachePath(item.id)));
    }
};

// Creates a QCoreApplication without a GUI; the event filter and the queued reports depend on it.
QTEST_GUILESS_MAIN(WaveformServiceTest)
#include "tst_waveformservice.moc"
