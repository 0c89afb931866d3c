/*
 * Runs PreviewService against real files: previewURL gives back a source's own file or a decoded
 * copy of an Opus one, and mergeBoundary renders the seconds around the join of two neighbouring
 * sources. The workspace and its three generated sources are made once and shared, so several
 * tests clear the cache first or compare folder listings taken before and after. Rendered audio is
 * decoded again and compared with a second decoding or with values calculated from the time alone,
 * while the windows and settings of a join are read from boundaryJob without rendering. Space
 * limits, a lost race and a cancelled render come from a faulty file system under a second
 * Workspace on the same root.
 */
#include "AudioError.h"
#include "AudioPipeline.h"
#include "AwaitTask.h"
#include "CancellationError.h"
#include "DecodedAudio.h"
#include "FaultyFileSystem.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "OpusPCMStream.h"
#include "Outcome.h"
#include "PreviewService.h"
#include "TestFiles.h"
#include "TestSignal.h"
#include "UuidText.h"
#include "WorkerGate.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <semaphore>

// Makes the optional range usable as a test data column. The macro specialises a Qt template, so
// it has to stand outside the namespace below.
Q_DECLARE_METATYPE(std::optional<AudioRange>)

namespace {

constexpr int rate = 44100;
constexpr qint64 spaceMargin = 50'000'000; // what the workspace keeps free beyond a need

// The two sides of the rendered joins: each sample tells its side (by its sign) and its time.
float firstSide(double seconds) {
    // Runs from 0.05 to 0.3 over 10 s, so it stays positive and well below clipping.
    return float(0.05 + seconds / 40);
}
float secondSide(double seconds) {
    // Runs from -0.1 to -0.35 over 10 s; the sign alone shows which side a rendered sample came
    // from.
    return float(-(0.1 + seconds / 40));
}

std::vector<float> slope(double seconds, float (*side)(double)) {
    // The count is cut down to whole samples: 10 s give 441,000. There is one value per frame, so
    // the result suits a mono file.
    std::vector<float> samples(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = side(double(i) / rate);
    return samples;
}

// A probed source as stored, with no file behind it.
MediaSource stored(double duration) {
    // No id is set here, yet callers use the ids as keys for their adjustments, so two calls have
    // to yield different ones.
    MediaSource source;
    source.relativePath = QStringLiteral("stored.wav");
    source.duration = duration;
    source.tracks = {AudioTrackInfo{0, QStringLiteral("lpcm"), std::nullopt, rate, 2, duration}};
    return source;
}

SourceAdjustment adjustment(std::optional<AudioRange> range, bool removeSelection) {
    // Starts from a default recipe's values, so a test built on this differs just in its range and
    // in whether that range is kept or cut out.
    SourceAdjustment adjustment = SourceAdjustment::fromRecipe(ConversionRecipe{});
    adjustment.range = range;
    adjustment.removeSelection = removeSelection;
    return adjustment;
}

AudioRange seconds(double start, double end) {
    return AudioRange::fromSeconds(start, end);
}

// Joined into one string, so "no previews" is an empty string and a failed comparison prints the
// names. The filter matches anywhere in a name, which also catches temporary names with something
// put before the prefix.
QString previewFiles(const QString& folder) {
    return TestFiles::entries(folder).filter(QStringLiteral("preview-")).join(QLatin1Char(','));
}

// The real disk, except that its free-space check, which every render makes before it decodes,
// waits at the gate.
class HeldSpaceCheck : public FaultyFileSystem {
public:
    // Holding before the base call stops the render while it is under way but has no answer about
    // space yet.
    QList<qint64> capacityFigures(const QString& path) const override {
        gate.hold();
        return FaultyFileSystem::capacityFigures(path);
    }

    // Mutable because the const override above has to hold at it; public so that the test can
    // watch and open it.
    mutable WorkerGate gate;
};

} // namespace

class PreviewServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The order of these members matters: the workspace takes its path from m_dir and the fixtures
    // take theirs from the workspace. Destruction runs the other way, so the directory is removed
    // last.
    Workspace m_workspace{m_dir.filePath(QStringLiteral("workspace"))};
    MediaFixtures m_fixtures{m_workspace.sources()};
    MediaSource m_opus;   // 2 s of stereo Ogg Opus
    MediaSource m_first;  // 10 s, mono 44.1 kHz WAV
    MediaSource m_second; // 10 s

    // Probes a file that has to be written already. Its bare name is enough as the stored path
    // because the fixtures lie in the workspace's own sources folder.
    MediaSource imported(const QString& file) const {
        return MediaProbe().inspect(m_fixtures.path(file), file, file);
    }

    // Works out the expected path apart from the service. It depends on the source's id alone, so
    // a copy with another relativePath shares the preview and a copy with a new id does not.
    QString cachedPreview(const MediaSource& source) const {
        return m_workspace.cache() + QStringLiteral("/preview-") + uuidText(source.id) +
               QStringLiteral(".caf");
    }

    // Each call has a new service, so a preview found again must come from the disk and not from
    // the service's memory. The service has to live until awaitTask returns, since its end cancels
    // the render.
    QString preview(const MediaSource& source, const Workspace* workspace = nullptr) {
        PreviewService service(workspace ? *workspace : m_workspace);
        return awaitTask(service.previewURL(source), longTaskDeadline);
    }

    // The boundary is the index of the source before the join, so with these two sources 0 is the
    // one that exists.
    QString merge(const ConversionRecipe& recipe, qint64 boundary = 0) {
        PreviewService service(m_workspace);
        return awaitTask(service.mergeBoundary({m_first, m_second}, recipe, boundary),
                         longTaskDeadline);
    }

    // Merge folders stay after their service has gone, so callers compare with an earlier listing
    // and don't expect an empty one.
    QStringList mergeFolders() const {
        return TestFiles::entries(m_workspace.temporary()).filter(QStringLiteral("merge-"));
    }

private slots:
    void initTestCase() {
        m_workspace.prepare();
        // 96,000 frames at 48,000 a second make the 2 s on which the space figures and frame
        // counts below rest.
        m_fixtures.write(QStringLiteral("voice.opus"), MediaFixtures::Format::opus,
                         TestSignal::sweep(96000, 2, 48000), 48000, 2);
        m_opus = imported(QStringLiteral("voice.opus"));
        m_fixtures.write(QStringLiteral("first.wav"), MediaFixtures::Format::wav,
                         slope(10, firstSide), rate, 1);
        m_first = imported(QStringLiteral("first.wav"));
        m_fixtures.write(QStringLiteral("second.wav"), MediaFixtures::Format::wav,
                         slope(10, secondSide), rate, 1);
        m_second = imported(QStringLiteral("second.wav"));
    }

    void aSourceThatIsNotOpusPlaysItsOwnFile() {
        // Equal listings before and after show that no copy was made and nothing was left half
        // done.
        const QStringList cache = TestFiles::entries(m_workspace.cache());
        const QStringList temporary = TestFiles::entries(m_workspace.temporary());
        QCOMPARE(preview(m_first), m_workspace.sourceURL(m_first));
        QCOMPARE(TestFiles::entries(m_workspace.cache()), cache);
        QCOMPARE(TestFiles::entries(m_workspace.temporary()), temporary);
    }

    void anOpusSourceIsDecodedOnceAndReused() {
        const QString path = preview(m_opus);
        QCOMPARE(path, cachedPreview(m_opus));
        QCOMPARE(previewFiles(m_workspace.temporary()), QString());

        const DecodedAudio decoded = decodeWithFFmpeg(path);
        QCOMPARE(decoded.codec, QStringLiteral("pcm_f32le"));
        QCOMPARE(decoded.sampleRate, 48000);
        QCOMPARE(decoded.channels, 2);
        // The reference is a second decoding over the same range. Exact equality is fair because
        // the preview stores 32-bit floats, so no rounding to integers comes between.
        OpusPCMStream stream(m_workspace.sourceURL(m_opus), seconds(0, m_opus.duration), 48000, 2,
                             {});
        std::vector<float> expected;
        while (const auto chunk = stream.next())
            expected.insert(expected.end(), chunk->begin(), chunk->end());
        QCOMPARE(decoded.frames, qint64(m_opus.duration * 48000));
        QVERIFY(decoded.samples == expected);

        // Found again without decoding: the source's file may as well be gone.
        MediaSource gone = m_opus;
        // The id is unchanged, and so is the cache path; just a cached file can answer for a
        // source whose own file is missing.
        gone.relativePath = QStringLiteral("gone.opus");
        QCOMPARE(preview(gone), path);

        m_workspace.clearCache();
        QVERIFY(!QFileInfo::exists(path));
        // With the cache empty the same source has to be decoded and fails, which proves that the
        // success above came from the cache. The next call shows that the failure does not stop a
        // later render.
        QCOMPARE(outcome([&] { preview(gone); }), QStringLiteral("corrupt"));
        QCOMPARE(preview(m_opus), path);
        QCOMPARE(decodeWithFFmpeg(path).samples, expected);
    }

    // 2 s of stereo need 2 x 48,000 x 2 x 4 = 768,000 bytes besides the margin.
    void theFreeSpaceRuleRefusesARender_data() {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<QString>("expected");
        // The limit itself is allowed: 50,768,000 free bytes pass and 50,767,999 are refused.
        QTest::newRow("one byte short") << 768'000 + spaceMargin - 1 << "diskFull";
        QTest::newRow("just enough") << 768'000 + spaceMargin << "ok";
    }

    void theFreeSpaceRuleRefusesARender() {
        QFETCH(qint64, free);
        QFETCH(QString, expected);
        // A preview left by an earlier test would be returned without a render, and the space
        // check would never be reached.
        m_workspace.clearCache();
        const auto fileSystem = std::make_shared<FaultyFileSystem>();
        fileSystem->setCapacityFigures({free});
        // Shares the root with m_workspace, so paths taken from either name the same files, but
        // this one reports the chosen free space.
        const Workspace workspace(m_workspace.root(), std::nullopt, fileSystem);
        QCOMPARE(outcome([&] { preview(m_opus, &workspace); }), expected);
        QCOMPARE(previewFiles(m_workspace.temporary()), QString());
        // A refused render may leave neither a temporary file nor a cached one; a successful one
        // has moved its file out of the temporary folder.
        QCOMPARE(QFileInfo::exists(cachedPreview(m_opus)), expected == "ok");
    }

    // The other render moves its file into place just before this one's move.
    void aRenderThatLosesTheRaceKeepsTheWinnersPreview() {
        m_workspace.clearCache();
        const QString cached = cachedPreview(m_opus);
        const auto fileSystem = std::make_shared<FaultyFileSystem>(
            [&](int, FileSystem::Operation operation, const QString& path) {
                // A rename is reported under its target path, so this matches the move into the
                // cache and no earlier step. Returning 0 lets the step go ahead.
                if (operation == FileSystem::Operation::rename && path == cached)
                    TestFiles::write(cached, "winner");
                return 0;
            });
        const Workspace workspace(m_workspace.root(), std::nullopt, fileSystem);
        QCOMPARE(preview(m_opus, &workspace), cached);
        // Losing is no error: the caller gets the same path, with the winner's bytes untouched.
        // These bytes stay in the shared cache, so a later test that needs a real preview of
        // m_opus must clear it first.
        QCOMPARE(TestFiles::read(cached), QByteArray("winner"));
        QCOMPARE(previewFiles(m_workspace.temporary()), QString());
    }

    void anOpusSourceWithoutTracksIsRefused() {
        MediaSource source = m_opus;
        // A new id gives the source a cache path of its own, so no preview kept for m_opus can
        // answer for it.
        source.id = QUuid::createUuid();
        source.tracks.clear();
        QCOMPARE(outcome([&] { preview(source); }), QStringLiteral("noAudio"));
    }

    // A window is at most 8 s long: the end of what the first side keeps and the start of what the
    // second side keeps. Both sources last 60 s.
    void theWindowsSitNextToTheJoin_data() {
        QTest::addColumn<std::optional<AudioRange>>("firstRange");
        QTest::addColumn<bool>("firstRemoved");
        QTest::addColumn<std::optional<AudioRange>>("secondRange");
        QTest::addColumn<bool>("secondRemoved");
        QTest::addColumn<AudioRange>("firstWindow");
        QTest::addColumn<AudioRange>("secondWindow");

        const std::optional<AudioRange> none;
        // The first window starts at 60 - 8 = 52.
        QTest::newRow("whole tracks")
            << none << false << none << false << seconds(52, 60) << seconds(0, 8);
        QTest::newRow("a short range plays whole")
            << std::optional(seconds(10, 15)) << false << std::optional(seconds(1, 4)) << false
            << seconds(10, 15) << seconds(1, 4);
        // The windows are counted from the range's edges, not the track's: 30 - 8 = 22 on the
        // first side and 10 + 8 = 18 on the second.
        QTest::newRow("ranges longer than the window")
            << std::optional(seconds(10, 30)) << false << std::optional(seconds(10, 30)) << false
            << seconds(22, 30) << seconds(10, 18);
        // Without 50 to 60 the first side ends at 50, so its window is 42 to 50; without 0 to 10
        // the second side begins at 10.
        QTest::newRow("removed at the join: the other piece")
            << std::optional(seconds(50, 60)) << true << std::optional(seconds(0, 10)) << true
            << seconds(42, 50) << seconds(10, 18);
        // Cutting out 20 to 30 leaves 0 to 20 and 30 to 60. The first side meets the join with its
        // later piece and the second with its earlier one, so a cut away from the join changes
        // neither window.
        QTest::newRow("removed in the middle: the piece at the join")
            << std::optional(seconds(20, 30)) << true << std::optional(seconds(20, 30)) << true
            << seconds(52, 60) << seconds(0, 8);
        // With no range there is nothing to cut, so the flag has no effect.
        QTest::newRow("a removal flag without a range")
            << none << true << none << true << seconds(52, 60) << seconds(0, 8);
    }

    void theWindowsSitNextToTheJoin() {
        QFETCH(std::optional<AudioRange>, firstRange);
        QFETCH(bool, firstRemoved);
        QFETCH(std::optional<AudioRange>, secondRange);
        QFETCH(bool, secondRemoved);
        QFETCH(AudioRange, firstWindow);
        QFETCH(AudioRange, secondWindow);

        // boundaryJob just builds a job, so sources without files are enough.
        const MediaSource first = stored(60);
        const MediaSource second = stored(60);
        ConversionRecipe recipe;
        recipe.sourceAdjustments = {{uuidText(first.id), adjustment(firstRange, firstRemoved)},
                                    {uuidText(second.id), adjustment(secondRange, secondRemoved)}};
        const ConversionJob job = PreviewService::boundaryJob(first, second, recipe);
        QCOMPARE(job.sources, (QList<MediaSource>{first, second}));
        const auto& clips = *job.recipe.sourceAdjustments;
        QCOMPARE(clips.size(), qsizetype(2));
        QCOMPARE(clips[uuidText(first.id)].range, firstWindow);
        QCOMPARE(clips[uuidText(second.id)].range, secondWindow);
        // The windows already say what is to be heard. If the flag were carried over, the window
        // itself would be cut out.
        QVERIFY(!clips[uuidText(first.id)].removeSelection);
        QVERIFY(!clips[uuidText(second.id)].removeSelection);
    }

    void theJobIsAPlainWavOfTheJoin() {
        const MediaSource first = stored(60);
        MediaSource second = stored(60);
        // Gives the second source a track at index 1 for its adjustment to choose; an index
        // without a track is refused with noAudio.
        second.tracks.append(second.tracks.first());
        ConversionRecipe recipe;
        recipe.bitrate = 320;
        recipe.fadeIn = 2;
        recipe.fadeOut = 3;
        recipe.gainDB = -6;
        recipe.gapSeconds = 1.5;
        recipe.targetLUFS = -16;
        recipe.peakNormalize = true;
        recipe.maxBytes = 1'000'000;
        recipe.splitSeconds = 10;
        recipe.extraRanges = {seconds(1, 2)};
        recipe.extraFormats = {OutputFormat::m4a};
        recipe.extraTracks = QList<qint64>{1};
        recipe.coverFile = QStringLiteral("cover-X.jpg");
        recipe.nameTemplate = QStringLiteral("{name}");
        recipe.fastExtract = true;
        recipe.bitDepth = 24;
        // Takes over the recipe's values and then departs from them, so the checks can tell a
        // side's own setting from the shared one.
        SourceAdjustment secondOwn = SourceAdjustment::fromRecipe(recipe);
        secondOwn.trackIndex = 1;
        secondOwn.gainDB = 3;
        secondOwn.fadeIn = 4;
        secondOwn.fadeOut = 5;
        recipe.sourceAdjustments = {{uuidText(second.id), secondOwn}};

        const ConversionRecipe preview = PreviewService::boundaryJob(first, second, recipe).recipe;
        QCOMPARE(preview.format, OutputFormat::wav);
        // The depth is 16 though the recipe asks for 24, while the bitrate and the gap pass
        // through unchanged.
        QCOMPARE(preview.bitDepth, qint64(16));
        QCOMPARE(preview.bitrate, qint64(320));
        QCOMPARE(preview.gapSeconds, 1.5);
        QVERIFY(!preview.peakNormalize && !preview.targetLUFS && !preview.maxBytes);
        QVERIFY(!preview.preserveTags && !preview.fastExtract && !preview.splitSeconds);
        QVERIFY(preview.extraRanges.isEmpty() && preview.extraFormats.isEmpty());
        QVERIFY(!preview.extraTracks && !preview.coverFile && !preview.nameTemplate);
        QCOMPARE(preview.removeCover, std::optional(true));

        // Only the fades that meet at the join; each side's own gain and track.
        const SourceAdjustment before = preview.sourceAdjustments->value(uuidText(first.id));
        const SourceAdjustment after = preview.sourceAdjustments->value(uuidText(second.id));
        // The first source has no adjustment of its own, so its 3 s fade-out, gain of -6 and track
        // 0 come from the recipe. The recipe's 2 s fade-in lies at the far end and is dropped, as
        // is the second side's 5 s fade-out.
        QCOMPARE(before.fadeIn, 0.0);
        QCOMPARE(before.fadeOut, 3.0);
        QCOMPARE(before.gainDB, -6.0);
        QCOMPARE(before.trackIndex, qint64(0));
        QCOMPARE(after.fadeIn, 4.0);
        QCOMPARE(after.fadeOut, 0.0);
        QCOMPARE(after.gainDB, 3.0);
        QCOMPARE(after.trackIndex, qint64(1));
    }

    void aSideWithNothingLeftIsRefused_data() {
        QTest::addColumn<bool>("onFirst");
        QTest::addColumn<qint64>("track");
        QTest::addColumn<QString>("expected");
        // These rows remove the whole 60 s. The noAudio rows keep it and name a track beside the
        // single one at index 0.
        QTest::newRow("first side, whole track removed") << true << qint64(0) << "invalidRange";
        QTest::newRow("second side, whole track removed") << false << qint64(0) << "invalidRange";
        QTest::newRow("first side, no such track") << true << qint64(1) << "noAudio";
        QTest::newRow("second side, negative track") << false << qint64(-1) << "noAudio";
    }

    void aSideWithNothingLeftIsRefused() {
        QFETCH(bool, onFirst);
        QFETCH(qint64, track);
        QFETCH(QString, expected);
        const MediaSource first = stored(60);
        const MediaSource second = stored(60);
        // The expected error also picks the setup: removing 0 to 60 leaves nothing, while keeping
        // it leaves the track index as the sole thing wrong.
        SourceAdjustment side = adjustment(seconds(0, 60), expected == "invalidRange");
        side.trackIndex = track;
        ConversionRecipe recipe;
        // The other side gets no adjustment and stays playable, so the error has to come from the
        // side under test.
        recipe.sourceAdjustments = {{uuidText(onFirst ? first.id : second.id), side}};
        QCOMPARE(outcome([&] { PreviewService::boundaryJob(first, second, recipe); }), expected);
    }

    void aBoundaryWithoutANextSourceIsRefused_data() {
        QTest::addColumn<qint64>("boundary");
        QTest::newRow("-1") << qint64(-1);
        // Index 1 is a real source, but none follows it, so there is no join.
        QTest::newRow("the last source") << qint64(1);
        QTest::newRow("past the end") << qint64(2);
    }

    void aBoundaryWithoutANextSourceIsRefused() {
        QFETCH(qint64, boundary);
        // Shows that a refused boundary leaves no merge folder behind.
        const QStringList before = mergeFolders();
        QCOMPARE(outcome([&] { merge(ConversionRecipe{}, boundary); }),
                 QStringLiteral("invalidSettings"));
        QCOMPARE(mergeFolders(), before);
    }

    // 10 s sides: the first plays 2 s to 10 s, the second 0 s to 8 s.
    void aGapIsRenderedBetweenTheWindows() {
        ConversionRecipe recipe;
        recipe.gapSeconds = 1;
        recipe.targetLUFS = -16; // a preview never normalises
        recipe.extraFormats = {OutputFormat::m4a};
        const QStringList before = mergeFolders();
        const QString path = merge(recipe);

        // Folders from earlier merges are still there, so the new one is found by taking the old
        // names away.
        QStringList added = mergeFolders();
        for (const QString& name : before)
            added.removeOne(name);
        QCOMPARE(added.size(), qsizetype(1));
        const QString folder = m_workspace.temporary() + QLatin1Char('/') + added.first();
        QCOMPARE(QFileInfo(path).absolutePath(), folder + QStringLiteral("/Library"));
        QVERIFY(QFileInfo::exists(path));

        const DecodedAudio audio = decodeWithFFmpeg(path);
        QCOMPARE(audio.codec, QStringLiteral("pcm_s16le"));
        QCOMPARE(audio.sampleRate, rate);
        QCOMPARE(audio.channels, 1);
        // 8 s + 1 s of gap + 8 s = 17 s, or 749,700 frames.
        QCOMPARE(audio.frames, qint64(17 * rate));
        const auto at = [&](double second) { return audio.samples[std::size_t(second * rate)]; };
        // The slopes change by 1/40 a second, so 2e-4 allows an error of about 8 ms in time and
        // still covers a 16-bit rounding step of about 3e-5.
        constexpr float tolerance = 2e-4f;
        // Output time 0 is 2 s into the first source, because its window starts at 10 - 8. From 9
        // s on, the output follows the second source from its beginning.
        QCOMPARE_LT(std::fabs(at(0) - firstSide(2)), tolerance);
        QCOMPARE_LT(std::fabs(at(7.99) - firstSide(9.99)), tolerance);
        QCOMPARE(at(8.01), 0.0f);
        QCOMPARE(at(8.99), 0.0f);
        QCOMPARE_LT(std::fabs(at(9) - secondSide(0)), tolerance);
        QCOMPARE_LT(std::fabs(at(16.99) - secondSide(7.99)), tolerance);

        // A second call makes a folder of its own.
        QVERIFY(merge(recipe) != path);
        QCOMPARE(mergeFolders().size(), before.size() + 2);
    }

    void aCrossfadeMixesTheWindows() {
        ConversionRecipe recipe;
        recipe.crossfadeSeconds = 2;
        const DecodedAudio audio = decodeWithFFmpeg(merge(recipe));
        // The windows overlap by the crossfade: 8 + 8 - 2 = 14 s, or 617,400 frames, with the mix
        // lying between 6 s and 8 s.
        QCOMPARE(audio.frames, qint64(14 * rate));
        const auto at = [&](double second) { return audio.samples[std::size_t(second * rate)]; };
        // At 7 s the sides are 0.275 and -0.125, so an even mix gives 0.075. An equal-power curve
        // would give about 0.106, far outside this tolerance.
        constexpr float tolerance = 2e-3f;
        QCOMPARE_LT(std::fabs(at(5.9) - firstSide(7.9)), tolerance);
        // Halfway through the crossfade, half of each side.
        QCOMPARE_LT(std::fabs(at(7) - (firstSide(9) + secondSide(1)) / 2), tolerance);
        QCOMPARE_LT(std::fabs(at(8.1) - secondSide(2.1)), tolerance);
    }

    // The screen that owns the service may close while it renders: the service's end cancels
    // the render without waiting for it, and the render, which then goes on over its own
    // copies, ends cancelled and leaves no file behind.
    void droppedMidRender_data() {
        QTest::addColumn<bool>("join");
        QTest::newRow("Opus preview") << false;
        QTest::newRow("merge join") << true;
    }

    void droppedMidRender() {
        QFETCH(bool, join);
        // With a preview of m_opus in the cache there would be no render to hold.
        m_workspace.clearCache();
        const QStringList folders = mergeFolders();
        // The test keeps a share of the disk, so the gate can still be opened after the service is
        // gone.
        const auto disk = std::make_shared<HeldSpaceCheck>();
        auto service =
            std::make_unique<PreviewService>(Workspace(m_workspace.root(), std::nullopt, disk));
        QCoro::Task<QString> rendering =
            join ? service->mergeBoundary({m_first, m_second}, {}, 0) : service->previewURL(m_opus);
        // Waits until the render has reached the gate; dropping the service earlier could cancel
        // it before it had begun.
        QTRY_VERIFY(disk->gate.holding());

        service.reset();
        // The gate is opened just after this, so a held render here means that the service's
        // destructor returned without it.
        QVERIFY2(disk->gate.holding(), "the service's end waited for the render");
        disk->gate.open();
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 awaitTask(std::move(rendering), longTaskDeadline));
        QVERIFY(!QFileInfo::exists(cachedPreview(m_opus)));
        QCOMPARE(previewFiles(m_workspace.temporary()), QString());
        QStringList added = mergeFolders();
        for (const QString& folder : folders)
            added.removeOne(folder);
        // A cancelled join leaves its folder, but the library inside has to be empty. An Opus
        // preview makes no merge folder at all.
        QCOMPARE(added.size(), join ? 1 : 0);
        if (join) {
            const Workspace left(m_workspace.temporary() + u'/' + added.first());
            QCOMPARE(TestFiles::entries(left.library()), QStringList());
        }
    }

    // The queue's own pipeline holds its conversion at its first report until the preview is
    // done: the preview never waits for the queue.
    void aPreviewRendersWhileTheQueueConverts() {
        std::atomic<bool> held = false;
        // Starts at zero, so the first acquire blocks. The guard that releases it is declared
        // after the pipeline and so is destroyed before it, even when a failed check returns
        // early.
        std::binary_semaphore release(0);
        AudioPipeline queue(m_workspace, [](const MediaSource&, const ConversionRecipe&) {
            return ResolvedMetadata{};
        });
        // However this test ends, the queue's conversion is let go before the pipeline waits
        // for it.
        std::unique_ptr<std::binary_semaphore, void (*)(std::binary_semaphore*)> letGo(
            &release, [](std::binary_semaphore* semaphore) { semaphore->release(); });
        ConversionJob job;
        job.sources = {m_first};
        job.recipe.format = OutputFormat::wav;
        QCoro::Task<LibraryItem> converting = queue.convert(job, [&](const PipelineProgress&) {
            // exchange gives back the old value, so the first report blocks and later ones pass
            // straight through.
            if (!held.exchange(true))
                release.acquire();
        });
        QTRY_VERIFY(held.load());

        ConversionRecipe recipe;
        recipe.gapSeconds = 0.5;
        // 8 + 0.5 + 8 = 16.5 s. The queue's conversion is still held here, so a preview that had
        // to wait for it could not finish.
        QCOMPARE(decodeWithFFmpeg(merge(recipe)).frames, qint64(16.5 * rate));
        // Has to come before the wait for the conversion, which cannot end while held. The reset
        // also empties the guard, so the semaphore is not released a second time at the end of the
        // test.
        letGo.reset();
        QCOMPARE(awaitTask(std::move(converting), longTaskDeadline).id, job.id);
    }
};

QTEST_GUILESS_MAIN(PreviewServiceTest)
#include "tst_previewservice.moc"
