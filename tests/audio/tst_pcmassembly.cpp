/*
 * Tests how decoded sources are joined into one output: AssemblyPlan works out ranges, overlap and
 * disk estimate in advance, and PCMAssembler applies the plan while blocks flow through. The
 * assembler tests feed ramps, so a misplaced or wrongly weighted sample shows up as a wrong
 * number. For each source in order the calls are beginSource, addBlock as often as needed and
 * endSource, with one finish at the end. Many plans run at 1000 Hz, where a frame is a
 * millisecond.
 */
#include "AssemblyPlan.h"
#include "AudioError.h"
#include "Outcome.h"
#include "PCMAssembler.h"
#include "UuidText.h"

#include <QTest>

#include <cmath>

namespace {

// Builds only a description, with no audio behind it: one-channel tracks at 1000 Hz that all last
// `seconds`. The source's id, size and overall length keep their defaults.
MediaSource sourceOf(double seconds, int tracks = 1) {
    MediaSource source;
    for (int i = 0; i < tracks; ++i)
        source.tracks.append(
            AudioTrackInfo{i, QStringLiteral("lpcm"), std::nullopt, 1000, 1, seconds});
    return source;
}

struct Output {
    std::vector<float> samples;
    std::vector<qint64> blockFrames;
    QList<PipelineProgress> reports;
};

// Feeds each source as a ramp (source i's frame t has value (i + 1) * 1000 + t, scaled down),
// in blocks of `blockFrames`, with `frames[i]` frames decoded per source.
double assemble(const AssemblyPlan& plan, double rate, int channels,
                const std::vector<qint64>& frames, Output& out, qint64 blockFrames = 100,
                float masterGain = 1, bool limit = false) {
    PCMAssembler assembler(
        plan, rate, channels, masterGain, limit,
        [&](std::span<const float> s) {
            out.samples.insert(out.samples.end(), s.begin(), s.end());
            out.blockFrames.push_back(qint64(s.size()) / channels);
        },
        [&](const PipelineProgress& p) { out.reports.append(p); });
    // The plan is made for the described length, while `frames` says how much is really fed, which
    // lets a test deliver too much or too little.
    for (int i = 0; i < int(frames.size()); ++i) {
        assembler.beginSource(i);
        for (qint64 t = 0; t < frames[i];) {
            const qint64 n = std::min(blockFrames, frames[i] - t);
            std::vector<float> block(std::size_t(n * channels));
            for (qint64 f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    block[std::size_t(f * channels + c)] = float((i + 1) * 1000 + t + f) / 1e5f;
            assembler.addBlock(block);
            t += n;
        }
        assembler.endSource();
    }
    return assembler.finish();
}

// Repeats the formula used in assemble, so both sides round to the same float. Source 0 starts at
// 0.01 and source 1 at 0.02; up to 1000 frames per source the two ranges do not meet.
float ramp(int source, qint64 frame) {
    return float((source + 1) * 1000 + frame) / 1e5f;
}

} // namespace

class PCMAssemblyTest : public QObject {
    Q_OBJECT

private slots:
    void singleSourcePassesThrough();
    void crossfadeMixesTheOverlap();
    void gapArrivesInBlocksOfSilence();
    void fadesShapeTheSource();
    void gainsAndClamping_data();
    void gainsAndClamping();
    void nonFiniteSampleIsCorrupt();
    void endCheckTolerance_data();
    void endCheckTolerance();
    void progressIsThrottled();
    void ranges_data();
    void ranges();
    void planRefusals_data();
    void planRefusals();
    void freeSpaceEstimate();
};

void PCMAssemblyTest::singleSourcePassesThrough() {
    ConversionRecipe recipe;
    recipe.crossfadeSeconds = 0.5; // a single source is never crossfaded
    const auto plan = AssemblyPlan::make({sourceOf(1.0)}, recipe, 1000, 2);
    Output out;
    QCOMPARE(assemble(plan, 1000, 2, {1000}, out), 1.0);
    QCOMPARE(out.samples.size(), std::size_t(2000));
    for (qint64 t = 0; t < 1000; ++t)
        QCOMPARE(out.samples[std::size_t(2 * t + 1)], ramp(0, t));
}

void PCMAssemblyTest::crossfadeMixesTheOverlap() {
    ConversionRecipe recipe;
    recipe.crossfadeSeconds = 0.01; // 10 frames at 1 kHz
    const auto plan = AssemblyPlan::make({sourceOf(0.5), sourceOf(0.3)}, recipe, 1000, 1);
    QCOMPARE(plan.crossFrames, qint64(10));
    Output out;
    // Blocks of 7 frames split the overlap on both sides: the last ten frames of source 0 come as
    // 7 and 3, and the first ten of source 1 do too, so mixing has to carry on across block
    // borders.
    assemble(plan, 1000, 1, {500, 300}, out, 7);
    QCOMPARE(out.samples.size(), std::size_t(500 + 300 - 10));
    QCOMPARE(out.samples[489], ramp(0, 489)); // before the overlap
    QCOMPARE(out.samples[490], ramp(0, 490)); // first mixed frame: all previous source
    QCOMPARE(out.samples[499], ramp(1, 9));   // last mixed frame: all next source
    // The weight of the next source rises from 0 to 1 over ten frames, in nine steps. Output frame
    // 494 is step 4, hence 4/9 for source 1's frame 4 and 5/9 for source 0's frame 494.
    const float w = 4.0f / 9.0f;
    QCOMPARE(out.samples[494], ramp(1, 4) * w + ramp(0, 494) * (1 - w));
    QCOMPARE(out.samples[500], ramp(1, 10));
}

void PCMAssemblyTest::gapArrivesInBlocksOfSilence() {
    ConversionRecipe recipe;
    recipe.gapSeconds = 10.0;
    const auto plan = AssemblyPlan::make({sourceOf(0.1), sourceOf(0.1)}, recipe, 1000, 1);
    Output out;
    assemble(plan, 1000, 1, {100, 100}, out, 100);
    QCOMPARE(out.samples.size(), std::size_t(100 + 10000 + 100));
    // Ten seconds are 10,000 frames of silence, passed on in pieces of at most 4096: 4096 + 4096 +
    // 1808. The first and last entries are the two sources.
    const std::vector<qint64> expected{100, 4096, 4096, 1808, 100};
    QCOMPARE(out.blockFrames, expected);
    QCOMPARE(out.samples[100], 0.0f);
    QCOMPARE(out.samples[10100], ramp(1, 0));
}

void PCMAssemblyTest::fadesShapeTheSource() {
    ConversionRecipe recipe;
    recipe.fadeIn = 5;    // longer than half the source: shortened to 0.5 s
    recipe.fadeOut = 0.1; // the last frame keeps (1 / rate) / 0.1
    const auto plan = AssemblyPlan::make({sourceOf(1.0)}, recipe, 1000, 1);
    Output out;
    assemble(plan, 1000, 1, {1000}, out);
    QCOMPARE(out.samples[0], 0.0f);
    // Frame 250 lies at 0.25 s of a 0.5 s fade-in and so is halved. Frame 600 is past the fade-in
    // and before the fade-out, which begins at 0.9 s, and stays as it was.
    QCOMPARE(out.samples[250], ramp(0, 250) * float(0.25 / 0.5));
    QCOMPARE(out.samples[600], ramp(0, 600));
    QCOMPARE(out.samples[999], ramp(0, 999) * float(0.001 / 0.1));
}

void PCMAssemblyTest::gainsAndClamping_data() {
    QTest::addColumn<bool>("limit");
    QTest::newRow("clamped") << true;
    QTest::newRow("unclamped") << false;
}

// A source's own gain, the recipe's gain for the others and the common gain multiply; the clamp
// comes last, on both sides of zero.
void PCMAssemblyTest::gainsAndClamping() {
    QFETCH(bool, limit);
    MediaSource loud = sourceOf(0.5);
    loud.id = QUuid::createUuid();
    const MediaSource plain = sourceOf(0.5);
    ConversionRecipe recipe;
    recipe.gainDB = -3;
    // Copied from the recipe first, so only the gain differs. The map is keyed by the id's text;
    // `plain` has no entry and falls back to the recipe's -3 dB.
    SourceAdjustment own = SourceAdjustment::fromRecipe(recipe);
    own.gainDB = 6;
    recipe.sourceAdjustments = QMap<QString, SourceAdjustment>{{uuidText(loud.id), own}};
    const auto plan = AssemblyPlan::make({loud, plain}, recipe, 1000, 2);
    constexpr float master = 40;
    // The factors are about 79.8 and 28.3. Source 0 runs from 0.01 to 0.015 and passes 1.0 at
    // frame 253, which leaves 247 frames above it; source 1 peaks near 0.71 and never reaches the
    // limit.
    const float gains[] = {master * float(std::pow(10.0, 6 / 20.0)),
                           master * float(std::pow(10.0, -3 / 20.0))};

    std::vector<float> out;
    PCMAssembler assembler(
        plan, 1000, 2, master, limit,
        [&](std::span<const float> s) { out.insert(out.end(), s.begin(), s.end()); },
        [](const PipelineProgress&) {});
    for (int i = 0; i < 2; ++i) {
        assembler.beginSource(i);
        for (qint64 t = 0; t < 500; t += 100) {
            std::vector<float> block;
            // The second channel mirrors the first, so the lower limit is tested with the same
            // numbers.
            for (qint64 f = t; f < t + 100; ++f)
                block.insert(block.end(), {ramp(i, f), -ramp(i, f)});
            assembler.addBlock(block);
        }
        assembler.endSource();
    }
    QCOMPARE(assembler.finish(), 1.0);

    QCOMPARE(out.size(), std::size_t(2 * 1000));
    int clamped = 0;
    for (int i = 0; i < 2; ++i) {
        for (qint64 t = 0; t < 500; ++t) {
            const float y = gains[i] * ramp(i, t);
            const float expected = limit ? std::min(y, 1.0f) : y;
            clamped += y > 1 ? 1 : 0;
            const std::size_t at = std::size_t(2 * (i * 500 + t));
            QCOMPARE(out[at], expected);
            QCOMPARE(out[at + 1], -expected);
        }
    }
    QVERIFY(clamped > 100 && clamped < 400); // the loud source crosses full scale midway
}

void PCMAssemblyTest::nonFiniteSampleIsCorrupt() {
    const auto plan = AssemblyPlan::make({sourceOf(1.0)}, ConversionRecipe(), 1000, 1);
    int consumed = 0;
    PCMAssembler assembler(
        plan, 1000, 1, 1, true, [&](std::span<const float>) { ++consumed; },
        [](const PipelineProgress&) {});
    assembler.beginSource(0);
    std::vector<float> good(100, 0.5f);
    assembler.addBlock(good);
    std::vector<float> bad(100, 0.5f);
    bad[50] = std::nanf("");
    QCOMPARE(outcome([&] { assembler.addBlock(bad); }), "corrupt");
    // Only the good block got through. The 50 valid samples ahead of the NaN are held back with
    // it, so a bad block is refused as a whole.
    QCOMPARE(consumed, 1);
}

void PCMAssemblyTest::endCheckTolerance_data() {
    QTest::addColumn<qint64>("decoded");
    QTest::addColumn<QString>("expected");
    // The limit is 0.03 s: 0.03 * 44100 = 1323 frames, in either direction.
    QTest::newRow("1,323 short") << qint64(44100 - 1323) << "ok";
    QTest::newRow("1,324 short") << qint64(44100 - 1324) << "validation";
    QTest::newRow("1,323 over") << qint64(44100 + 1323) << "ok";
    QTest::newRow("1,324 over") << qint64(44100 + 1324) << "validation";
}

void PCMAssemblyTest::endCheckTolerance() {
    QFETCH(qint64, decoded);
    QFETCH(QString, expected);
    const auto plan = AssemblyPlan::make({sourceOf(1.0)}, ConversionRecipe(), 44100, 1);
    Output out;
    QCOMPARE(outcome([&] { assemble(plan, 44100, 1, {decoded}, out, 4096); }), expected);
}

void PCMAssemblyTest::progressIsThrottled() {
    const auto plan = AssemblyPlan::make({sourceOf(10.0)}, ConversionRecipe(), 48000, 1);
    Output out;
    assemble(plan, 48000, 1, {480000}, out, 1000);
    QVERIFY(!out.reports.isEmpty());
    // A report only once more than 12,000 frames were written since the last: every 13th block.
    QCOMPARE(out.reports.first().fraction, 13000.0 / 480000 * 0.94);
    for (const auto& report : out.reports) {
        QCOMPARE(report.stage, JobState::converting);
        QVERIFY(report.fraction <= 0.94);
    }
}

void PCMAssemblyTest::ranges_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QList<AudioRange>>("expected");
    // Times are in microseconds, and the source lasts 10 s. With removeSelection set, the given
    // range is cut out and the expected list holds what remains, so a cut inside leaves two
    // pieces.
    QTest::newRow("from the start")
        << qint64(0) << qint64(4'000'000) << QList<AudioRange>{{4'000'000, 10'000'000}};
    QTest::newRow("to the end") << qint64(4'000'000) << qint64(10'000'000)
                                << QList<AudioRange>{{0, 4'000'000}};
    QTest::newRow("inside") << qint64(2'000'000) << qint64(3'000'000)
                            << QList<AudioRange>{{0, 2'000'000}, {3'000'000, 10'000'000}};
    QTest::newRow("everything") << qint64(0) << qint64(10'000'000) << QList<AudioRange>{};
}

void PCMAssemblyTest::ranges() {
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QList<AudioRange>, expected);
    ConversionRecipe clip;
    clip.range = AudioRange{start, end};
    clip.removeSelection = true;
    // An empty list marks the case where nothing would remain, which is refused and not returned
    // as an empty result.
    if (expected.isEmpty()) {
        QCOMPARE(outcome([&] { AssemblyPlan::ranges(sourceOf(10.0), clip); }), "invalidRange");
    } else {
        QCOMPARE(AssemblyPlan::ranges(sourceOf(10.0), clip), expected);
    }
}

void PCMAssemblyTest::planRefusals_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");
    QTest::newRow("crossfade and gap") << 0 << "invalidSettings";
    QTest::newRow("source shorter than two crossfades") << 1 << "invalidRange";
    QTest::newRow("track -1") << 2 << "noAudio";
    QTest::newRow("track past the last") << 3 << "noAudio";
    QTest::newRow("range 1 tick too long") << 4 << "invalidRange";
    QTest::newRow("range 10 us over still fits") << 5 << "ok";
}

void PCMAssemblyTest::planRefusals() {
    QFETCH(int, row);
    QFETCH(QString, expected);
    ConversionRecipe recipe;
    QList<MediaSource> sources{sourceOf(10.0), sourceOf(10.0)};
    switch (row) {
    // Setting both is refused even for one source, which has no neighbour to join.
    case 0:
        sources = {sourceOf(10.0)};
        recipe.crossfadeSeconds = 1;
        recipe.gapSeconds = 1;
        break;
    case 1:
        recipe.crossfadeSeconds = 2;
        // Two crossfades of 2 s need 4 s, and 3.999 s falls just short.
        sources[1] = sourceOf(3.999);
        break;
    case 2:
        recipe.trackIndex = -1;
        break;
    case 3:
        recipe.trackIndex = 1;
        break;
    case 4:
        // The source ends at 10,000,000 microseconds. An overrun of 10 is tolerated and 11 is not;
        // a frame at 44.1 kHz lasts about 22.7.
        recipe.range = AudioRange{0, 10'000'011};
        break;
    case 5:
        recipe.range = AudioRange{0, 10'000'010};
        break;
    }
    QCOMPARE(outcome([&] { AssemblyPlan::make(sources, recipe, 44100, 2); }), expected);
}

void PCMAssemblyTest::freeSpaceEstimate() {
    ConversionRecipe recipe;
    QCOMPARE(AssemblyPlan::make({sourceOf(10.0)}, recipe, 44100, 2).estimate, qint64(1'000'000));
    recipe.format = OutputFormat::wav;
    // The estimate is in bytes. Ten seconds at 44,100 Hz with two channels and two bytes a sample
    // are 1,764,000, added to the same 1,000,000 as above.
    QCOMPARE(AssemblyPlan::make({sourceOf(10.0)}, recipe, 44100, 2).estimate, qint64(2'764'000));
}

QTEST_GUILESS_MAIN(PCMAssemblyTest)
#include "tst_pcmassembly.moc"
