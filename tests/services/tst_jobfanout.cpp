/*
 * Checks how one recipe and a list of sources become queued jobs: their order, names, tracks and
 * time ranges, and which requests are refused with what error. Most tables hold an Edit, a
 * function that the test applies to a fresh default recipe before it calls JobFanOut::jobs().
 * Accepted requests are flattened by describe() into lines that can be compared as text; refused
 * ones are reduced to a word by outcome() or caught to read their message. The sources are shared
 * constants, so their ids can also serve as keys for per-source settings.
 */
#include "AudioError.h"
#include "JobFanOut.h"
#include "Localization.h"
#include "Outcome.h"
#include "UuidText.h"

#include <QTest>

#include <functional>
#include <limits>

namespace {

using Edit = std::function<void(ConversionRecipe&)>;

// Builds a source with one stereo track per duration, in seconds, without any file behind it. The
// stored path is made from the length of the name, "9.bin" for "Intro.mp3", so a job name taken
// from it instead of from originalName would show at once. The source's own duration is that of
// its first track, or 0 without tracks.
MediaSource source(const QString& originalName, const QList<double>& trackDurations) {
    MediaSource source;
    source.originalName = originalName;
    source.relativePath = QStringLiteral("%1.bin").arg(originalName.size());
    for (qsizetype i = 0; i < trackDurations.size(); ++i)
        source.tracks.append(
            AudioTrackInfo{i, QStringLiteral("lpcm"), std::nullopt, 44100, 2, trackDurations[i]});
    source.duration = trackDurations.value(0);
    return source;
}

// The expected ranges follow from these lengths: 100 s, 150 s, and 100 s and 90 s for the two
// tracks. The first and the last share the base name "Intro".
const MediaSource intro = source(QStringLiteral("Intro.mp3"), {100});
const MediaSource talk = source(QStringLiteral("Talk.m4a"), {150});
const MediaSource twoTracks = source(QStringLiteral("Intro.mkv"), {100, 90});

// One job as "name format track start-end", the range "whole" when absent.
QString describe(const ConversionJob& job) {
    const ConversionRecipe& r = job.recipe;
    // Ranges are counted in microseconds, so a part from 0 to 60 s reads "0-60000000". A job
    // without a name gives a line that starts with a space, as in " mp3 0 whole".
    const QString range = r.range ? QStringLiteral("%1-%2").arg(r.range->start).arg(r.range->end)
                                  : QStringLiteral("whole");
    return QStringLiteral("%1 %2 %3 %4")
        .arg(r.name, rawValue(r.format))
        .arg(r.trackIndex)
        .arg(range);
}

QStringList describe(const QList<ConversionJob>& jobs) {
    QStringList lines;
    for (const ConversionJob& job : jobs)
        lines.append(describe(job));
    return lines;
}

QList<double> ones(qsizetype count) {
    // The parentheses matter: with braces this would be a list of two numbers, the count and 1.0.
    return QList<double>(count, 1.0);
}

} // namespace

class TestJobFanOut : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration and fills a test's rows from the slot
    // with the same name plus "_data", so the two have to be renamed together.
    void workedExample();
    void names_data();
    void names();
    void recipeOfEachJob();
    void splitParts_data();
    void splitParts();
    void refusals_data();
    void refusals();
    void refusalsNameTheSetting_data();
    void refusalsNameTheSetting();
    void absurdSplits_data();
    void absurdSplits();
};

// Shows the nesting order: sources outermost, then parts, then formats. Intro's 100 s give 2 parts
// and Talk's 150 s give 3, each in 2 formats, so 4 + 6 = 10 jobs.
void TestJobFanOut::workedExample() {
    ConversionRecipe recipe;
    // MP3 is the recipe's default main format, so naming it again among the extras adds no second
    // MP3 job.
    recipe.extraFormats = {OutputFormat::wav, OutputFormat::mp3};
    recipe.splitSeconds = 60;
    const QList<ConversionJob> jobs = JobFanOut::jobs({intro, talk}, recipe, false, 42.5);

    QCOMPARE(describe(jobs), QStringList({
                                 "Intro-1 mp3 0 0-60000000",
                                 "Intro-1 wav 0 0-60000000",
                                 "Intro-2 mp3 0 60000000-100000000",
                                 "Intro-2 wav 0 60000000-100000000",
                                 "Talk-1 mp3 0 0-60000000",
                                 "Talk-1 wav 0 0-60000000",
                                 "Talk-2 mp3 0 60000000-120000000",
                                 "Talk-2 wav 0 60000000-120000000",
                                 "Talk-3 mp3 0 120000000-150000000",
                                 "Talk-3 wav 0 120000000-150000000",
                             }));
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const ConversionJob& job = jobs[i];
        // The first four jobs are Intro's. Each job carries just its own source, since this is not
        // a merge.
        QCOMPARE(job.sources, QList<MediaSource>{i < 4 ? intro : talk});
        QCOMPARE(job.state, JobState::queued);
        QVERIFY(!job.outputID && !job.errorCode);
        QCOMPARE(job.createdAt, 42.5);
        // The split and the extra formats stay in each job's recipe, although they have already
        // been carried out.
        QCOMPARE(job.recipe.splitSeconds, std::optional<double>(60));
        QCOMPARE(job.recipe.extraFormats, recipe.extraFormats);
        ids.insert(job.id);
    }
    QCOMPARE(ids.size(), jobs.size());

    // {index} counts sources and {part} counts parts within one source, both padded to three
    // digits. Job 8 is Talk's third part, hence 002-003 and not 009.
    recipe.nameTemplate = QStringLiteral("{index}-{part}-{name}");
    const QList<ConversionJob> templated = JobFanOut::jobs({intro, talk}, recipe, false);
    QCOMPARE(templated[0].recipe.name, QStringLiteral("001-001-Intro"));
    QCOMPARE(templated[8].recipe.name, QStringLiteral("002-003-Talk"));
}

// The default recipe these rows start from has no name, format MP3, track 0 and no range. A row
// that changes none of these expects " mp3 0 whole" for each source.
void TestJobFanOut::names_data() {
    QTest::addColumn<QList<MediaSource>>("sources");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("expected");

    // The rows' functions copy these two ranges, because names() runs them after this function has
    // returned.
    const AudioRange first{0, 10'000'000};
    const AudioRange second{20'000'000, 30'000'000};

    // A name is made up only when jobs of one source must be told apart. Otherwise it stays empty,
    // even with several sources.
    QTest::addRow("two sources, empty name stays empty")
        << QList{intro, talk} << false << Edit([](auto&) {})
        << QStringList{" mp3 0 whole", " mp3 0 whole"};
    QTest::addRow("recipe name on each source")
        << QList{intro, talk} << false << Edit([](auto& r) { r.name = QStringLiteral("Mix"); })
        << QStringList{"Mix mp3 0 whole", "Mix mp3 0 whole"};
    // Only a repeat of the main format is dropped. WAV listed twice gives two WAV jobs.
    QTest::addRow("repeated extra formats stay") << QList{intro} << false << Edit([](auto& r) {
        r.extraFormats = {OutputFormat::wav, OutputFormat::wav};
    }) << QStringList{" mp3 0 whole", " wav 0 whole", " wav 0 whole"};
    // Without a main range the extra ranges are the complete list, and no job for the whole track
    // is added. Two ranges count as two parts, which brings in the source's name and a number.
    QTest::addRow("extra ranges without a range") << QList{intro} << false << Edit([=](auto& r) {
        r.extraRanges = {first, second};
    }) << QStringList{"Intro-1 mp3 0 0-10000000", "Intro-2 mp3 0 20000000-30000000"};
    // Parts are numbered in the order given, not by time: 20-30 s is part 1 and 0-10 s is part 2.
    QTest::addRow("range first, then the extra range")
        << QList{intro} << false << Edit([=](auto& r) {
               r.range = second;
               r.extraRanges = {first};
           })
        << QStringList{"Intro-1 mp3 0 20000000-30000000", "Intro-2 mp3 0 0-10000000"};
    QTest::addRow("one extra range has no part suffix")
        << QList{intro} << false << Edit([=](auto& r) { r.extraRanges = {first}; })
        << QStringList{" mp3 0 0-10000000"};
    QTest::addRow("recipe name with parts") << QList{intro} << false << Edit([](auto& r) {
        r.name = QStringLiteral("Mix");
        r.splitSeconds = 50;
    }) << QStringList{"Mix-1 mp3 0 0-50000000", "Mix-2 mp3 0 50000000-100000000"};
    // The suffix counts from 1 while the track index counts from 0, so "track-2" goes with index
    // 1.
    QTest::addRow("two tracks") << QList{twoTracks} << false << Edit([](auto& r) {
        r.extraTracks = QList<qint64>{1};
    }) << QStringList{"Intro-track-1 mp3 0 whole", "Intro-track-2 mp3 1 whole"};
    // Of {0, 1, 1} the 0 is the main track and is dropped, and both 1s remain. The two jobs then
    // have the same name.
    QTest::addRow("main track dropped from the extras, repeats stay")
        << QList{twoTracks} << false << Edit([](auto& r) {
               r.extraTracks = QList<qint64>{0, 1, 1};
           })
        << QStringList{"Intro-track-1 mp3 0 whole", "Intro-track-2 mp3 1 whole",
                       "Intro-track-2 mp3 1 whole"};
    // Tracks are the outer loop and parts the inner one. Each track is split by its own length, so
    // the second part ends at 100 s on the first track but at 90 s on the second.
    QTest::addRow("tracks and parts, track suffix last")
        << QList{twoTracks} << false << Edit([](auto& r) {
               r.extraTracks = QList<qint64>{1};
               r.splitSeconds = 60;
           })
        << QStringList{
               "Intro-1-track-1 mp3 0 0-60000000", "Intro-2-track-1 mp3 0 60000000-100000000",
               "Intro-1-track-2 mp3 1 0-60000000", "Intro-2-track-2 mp3 1 60000000-90000000"};
    // {name} is the source's base name, so "Mix" has no effect here, and no "-1" is added after
    // the template's own number.
    QTest::addRow("template replaces the part suffix")
        << QList{intro} << false << Edit([](auto& r) {
               r.name = QStringLiteral("Mix");
               r.nameTemplate = QStringLiteral("{name}_{part}");
               r.splitSeconds = 50;
           })
        << QStringList{"Intro_001 mp3 0 0-50000000", "Intro_002 mp3 0 50000000-100000000"};
    // A single part still counts as 001 in a template, although it would get no suffix without
    // one.
    QTest::addRow("template of a single part") << QList{intro} << false << Edit([](auto& r) {
        r.nameTemplate = QStringLiteral("{part}-{format}");
        r.extraFormats = {OutputFormat::aiff};
    }) << QStringList{"001-mp3 mp3 0 whole", "001-aiff aiff 0 whole"};
    // The track suffix is added after the template's text, because both tracks would otherwise be
    // named "001".
    QTest::addRow("template keeps the track suffix")
        << QList{twoTracks} << false << Edit([](auto& r) {
               r.nameTemplate = QStringLiteral("{index}");
               r.extraTracks = QList<qint64>{1};
           })
        << QStringList{"001-track-1 mp3 0 whole", "001-track-2 mp3 1 whole"};
    QTest::addRow("empty template is no template")
        << QList{intro} << false << Edit([](auto& r) { r.nameTemplate = QString(); })
        << QStringList{" mp3 0 whole"};
    // The list of extra tracks is present but empty, which a merge accepts. Both sources go into
    // each job, so there is one job for MP3 and one for M4A.
    QTest::addRow("merge: one job per format") << QList{intro, talk} << true << Edit([](auto& r) {
        r.extraFormats = {OutputFormat::m4a};
        r.extraTracks = QList<qint64>{};
    }) << QStringList{" mp3 0 whole", " m4a 0 whole"};
}

void TestJobFanOut::names() {
    QFETCH(QList<MediaSource>, sources);
    QFETCH(bool, merge);
    QFETCH(Edit, edit);
    QFETCH(QStringList, expected);

    ConversionRecipe recipe;
    edit(recipe);
    const QList<ConversionJob> jobs = JobFanOut::jobs(sources, recipe, merge);
    QCOMPARE(describe(jobs), expected);
    // A merged job holds the complete source list and any other job exactly one source.
    for (const ConversionJob& job : jobs)
        QCOMPARE(job.sources.size(), merge ? sources.size() : 1);
}

void TestJobFanOut::recipeOfEachJob() {
    // Starts as a copy of the default recipe's settings, so the three fields changed below are the
    // only ones in which this source differs.
    SourceAdjustment adjustment = SourceAdjustment::fromRecipe(ConversionRecipe{});
    adjustment.format = OutputFormat::wav;
    adjustment.trackIndex = 1;
    adjustment.gainDB = -6;
    ConversionRecipe recipe;
    // An empty list and an empty template are set on purpose, to see which of the two survives
    // into the jobs: the list is cleared and the template is kept.
    recipe.extraTracks = QList<qint64>{};
    recipe.nameTemplate = QString();
    recipe.coverFile = QStringLiteral("cover-A.jpg");
    recipe.sourceAdjustments =
        QMap<QString, SourceAdjustment>{{uuidText(twoTracks.id), adjustment}};

    // Without a merge each source's own settings apply and the map is gone.
    const QList<ConversionJob> jobs = JobFanOut::jobs({twoTracks, talk}, recipe, false);
    // The adjusted source uses its own format and track, WAV and 1. Talk has no entry in the map
    // and follows the main recipe.
    QCOMPARE(describe(jobs), QStringList({" wav 1 whole", " mp3 0 whole"}));
    QCOMPARE(jobs[0].recipe.gainDB, -6.0);
    QVERIFY(!jobs[0].recipe.sourceAdjustments);
    // Only the job whose settings were applied loses the map. Talk's job keeps it unchanged, since
    // nothing was taken from it.
    QVERIFY(jobs[1].recipe.sourceAdjustments == recipe.sourceAdjustments);
    for (const ConversionJob& job : jobs) {
        QVERIFY(!job.recipe.extraTracks);
        QCOMPARE(job.recipe.coverFile, recipe.coverFile);
        QCOMPARE(job.recipe.nameTemplate, recipe.nameTemplate);
    }

    // Merged, the map travels with the job for the pipeline to apply per source.
    const QList<ConversionJob> merged = JobFanOut::jobs({twoTracks, talk}, recipe, true);
    // The adjustment belongs to the first source, yet the merged job keeps the main recipe's MP3
    // and track 0.
    QCOMPARE(describe(merged), QStringList{" mp3 0 whole"});
    QCOMPARE(merged[0].sources, QList({twoTracks, talk}));
    // Comparing the whole recipe shows that clearing the extra tracks is the only change made for
    // a merge.
    ConversionRecipe expected = recipe;
    expected.extraTracks.reset();
    QVERIFY(merged[0].recipe == expected);
}

// The count is the duration divided by the part length, rounded up: 100 s in parts of 30 s gives
// 4, and the last runs from 90 to 100 s. "last" is that range in microseconds.
void TestJobFanOut::splitParts_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("last");

    QTest::addRow("last part shorter") << 100.0 << 30.0 << qsizetype(4) << "90000000-100000000";
    QTest::addRow("exact multiple") << 120.0 << 60.0 << qsizetype(2) << "60000000-120000000";
    QTest::addRow("part longer than the track") << 10.0 << 60.0 << qsizetype(1) << "0-10000000";
    // Neither 1.1 nor 0.1 has an exact binary form. Eleven parts of 100,000 microseconds already
    // fill the 1,100,000, so a rounding error must not add a twelfth, empty one.
    QTest::addRow("no empty part from rounding")
        << 1.1 << 0.1 << qsizetype(11) << "1000000-1100000";
    // 1000 is the largest number of jobs accepted; refusals_data() has the row with 1001.
    QTest::addRow("1000 parts") << 100.0 << 0.1 << qsizetype(1000) << "99900000-100000000";
    // A track of length zero is no error here. It simply yields no jobs.
    QTest::addRow("empty track") << 0.0 << 1.0 << qsizetype(0) << "";
    // The last part starts at 999 x 604.8 s = 604,195.2 s, so errors that build up from part to
    // part would show in this row.
    QTest::addRow("a week in 1000 parts")
        << 604800.0 << 604.8 << qsizetype(1000) << "604195200000-604800000000";
    // A part of 1e300 s does not fit a 64-bit count of microseconds. Its end has to be cut to the
    // track's length, here 100 s.
    QTest::addRow("part longer than any range") << 100.0 << 1e300 << qsizetype(1) << "0-100000000";
}

void TestJobFanOut::splitParts() {
    QFETCH(double, duration);
    QFETCH(double, seconds);
    QFETCH(qsizetype, count);
    QFETCH(QString, last);

    ConversionRecipe recipe;
    recipe.splitSeconds = seconds;
    recipe.range = AudioRange{0, 1}; // a split ignores the range and the extra ranges
    recipe.extraRanges = {AudioRange{2, 3}};
    const QList<ConversionJob> jobs =
        JobFanOut::jobs({source(QStringLiteral("a.wav"), {duration})}, recipe, false);
    QCOMPARE(jobs.size(), count);
    // Each part must start where the one before it ended and must not be empty, so the parts cover
    // the track from 0 without gaps or overlaps.
    qint64 end = 0;
    for (const ConversionJob& job : jobs) {
        QCOMPARE(job.recipe.range->start, end);
        QVERIFY(job.recipe.range->end > job.recipe.range->start);
        end = job.recipe.range->end;
    }
    // An empty list has no last job to look at. The space before the range makes the whole range
    // count: "99900000-100000000" also ends with "0-100000000".
    if (count > 0)
        QVERIFY(describe(jobs.last()).endsWith(u' ' + last));
}

// Several rows come in pairs, one that is refused and a near neighbour that is "ok", so that they
// fix the limit and not just the error.
void TestJobFanOut::refusals_data() {
    QTest::addColumn<QList<MediaSource>>("sources");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("result");

    const auto row = [](const char* name, const QList<MediaSource>& sources, bool merge,
                        const Edit& edit, const char* result) {
        QTest::addRow("%s", name) << sources << merge << edit << QString::fromLatin1(result);
    };
    // tracks({}) sets an empty list, which is not the same as leaving the setting out. Rows about
    // something else use it as an edit without effect on the jobs.
    const auto tracks = [](const QList<qint64>& extra) {
        return Edit([=](auto& r) { r.extraTracks = extra; });
    };
    // Repeated extra formats are kept, so WAV given count times beside the main MP3 makes count +
    // 1 formats. That is a simple way to reach large job numbers.
    const auto formats = [](qsizetype count) {
        return [=](ConversionRecipe& r) {
            r.extraFormats = QList<OutputFormat>(count, OutputFormat::wav);
        };
    };
    const MediaSource eightTracks = source(QStringLiteral("many.mka"), ones(8));

    row("no sources", {}, false, tracks({}), "missingSource");
    row("merge with extra tracks", {twoTracks, talk}, true, tracks({1}), "invalidSettings");
    row("merge with empty extra tracks", {twoTracks, talk}, true, tracks({}), "ok");
    row(
        "merge with a split", {intro, talk}, true, [](auto& r) { r.splitSeconds = 10; },
        "invalidSettings");
    row(
        "merge with extra ranges", {intro, talk}, true,
        [](auto& r) {
            r.extraRanges = {AudioRange{0, 1}};
        },
        "invalidSettings");
    row(
        "merge with a range", {intro, talk}, true,
        [](auto& r) {
            r.range = AudioRange{0, 1};
        },
        "ok");
    // Intro has track 0 only, so index 1 is the first one past its end.
    row(
        "track past the first source's", {intro}, false, [](auto& r) { r.trackIndex = 1; },
        "noAudio");
    row(
        "negative track", {intro}, false, [](auto& r) { r.trackIndex = -1; }, "noAudio");
    row("extra track past the source's", {twoTracks}, false, tracks({2}), "noAudio");
    row("source without tracks", {source(QStringLiteral("x.txt"), {})}, false, tracks({}),
        "noAudio");
    // The second source does have a track 1, but for a merge the main track is looked up in the
    // first source, which has not.
    row(
        "merge reads the first source's tracks", {intro, twoTracks}, true,
        [](auto& r) { r.trackIndex = 1; }, "noAudio");
    row(
        "range past the track", {intro}, false,
        [](auto& r) {
            // 20 microseconds past the end of the 100 s track, so a tolerance for rounding, if
            // there is one, has to be smaller than that.
            r.range = AudioRange{0, 100'000'020};
        },
        "invalidRange");
    row(
        "bad setting", {intro}, false, [](auto& r) { r.bitrate = 100; }, "invalidSettings");
    // Just below 0.1 s, the shortest part that other rows use with success.
    row(
        "split too short", {intro}, false, [](auto& r) { r.splitSeconds = 0.09; },
        "invalidSettings");
    row(
        "1001 parts", {source(QStringLiteral("a.wav"), {100.1})}, false,
        [](auto& r) { r.splitSeconds = 0.1; }, "tooManyOutputs");
    // 1e300 parts could not be held in any list, so the number has to be refused before the parts
    // are made.
    row(
        "a very long track in parts", {source(QStringLiteral("a.wav"), {1e300})}, false,
        [](auto& r) { r.splitSeconds = 1; }, "tooManyOutputs");
    row(
        "1000 jobs of formats and tracks", {eightTracks}, false,
        [&](auto& r) {
            // 124 extra formats and the MP3 are 125, times 8 tracks gives exactly 1000 jobs.
            formats(124)(r);
            r.extraTracks = QList<qint64>{1, 2, 3, 4, 5, 6, 7};
        },
        "ok");
    row(
        "1001 jobs of formats and tracks", {eightTracks}, false,
        [&](auto& r) {
            // 142 extra formats and the MP3 are 143, times 7 tracks gives 1001, one too many.
            formats(142)(r);
            r.extraTracks = QList<qint64>{1, 2, 3, 4, 5, 6};
        },
        "tooManyOutputs");
    // Intro's 1000 parts are allowed by themselves; the single part of the second source makes
    // 1001. The limit is on the total and not on each source.
    row(
        "1001 jobs over two sources", {intro, source(QStringLiteral("b.wav"), {0.1})}, false,
        [](auto& r) { r.splitSeconds = 0.1; }, "tooManyOutputs");
    // Every group is checked before the count is.
    row(
        "a later group's fault comes first", {intro, source(QStringLiteral("b.txt"), {})}, false,
        [&](auto& r) {
            // Intro alone would give 1000 parts in 2 formats, 2000 jobs, which is too many. The
            // second source has no track, and that error is the one reported.
            formats(1)(r);
            r.splitSeconds = 0.1;
        },
        "noAudio");
}

// Settings that pass the main recipe's check but that the pipeline would refuse for a job or
// one of its sources are refused before anything is queued, with a message that names them.
void TestJobFanOut::refusalsNameTheSetting_data() {
    QTest::addColumn<QList<MediaSource>>("sources");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // Fills the message about two settings that exclude each other. The order of the labels is
    // part of the expected text, so swapping the arguments makes a row fail.
    const auto together = [](const char* first, const char* second) {
        return L(QStringLiteral("error.settings.together"))
            .arg(L(QString::fromLatin1(first)), L(QString::fromLatin1(second)));
    };
    // Adjusts Talk only. The main recipe has no gain of its own in these rows, so the conflict is
    // found only by looking into the map.
    const auto talkGain = [](double gain) {
        SourceAdjustment adjustment = SourceAdjustment::fromRecipe(ConversionRecipe{});
        adjustment.gainDB = gain;
        return QMap<QString, SourceAdjustment>{{uuidText(talk.id), adjustment}};
    };

    QTest::addRow("gap beside a crossfade") << QList{intro, talk} << true << Edit([](auto& r) {
        r.gapSeconds = 1;
        r.crossfadeSeconds = 1;
    }) << "invalidSettings" << together("gap.seconds", "crossfade.seconds");
    // MP3 and M4A can both be made to fit a size. The last extra format, WAV, cannot, so the check
    // has to go through all the formats and not stop at the main one.
    QTest::addRow("+ WAV beside a size target")
        << QList{intro} << false << Edit([](auto& r) {
               r.maxBytes = 1'000'000;
               r.extraFormats = {OutputFormat::m4a, OutputFormat::wav};
           })
        << "invalidSettings"
        << L(QStringLiteral("error.size.lossless")).arg(L(QStringLiteral("size.target")));
    QTest::addRow("merged source's gain under loudness")
        << QList{intro, talk} << true << Edit([&](auto& r) {
               r.targetLUFS = -16;
               r.sourceAdjustments = talkGain(-6);
           })
        << "invalidSettings" << together("normalize.lufs", "gain");
    // Same conflict and same message as in the merge above, this time with a positive gain.
    QTest::addRow("source's gain under loudness")
        << QList{intro, talk} << false << Edit([&](auto& r) {
               r.targetLUFS = -16;
               r.sourceAdjustments = talkGain(3);
           })
        << "invalidSettings" << together("normalize.lufs", "gain");
    // 10-120 s fits Talk's 150 s but not Intro's 100 s. Talk comes first, so checking just the
    // first source would let it through. A merge has its own message for this, unlike the next
    // row.
    QTest::addRow("range past a later merged source")
        << QList{talk, intro} << true
        << Edit([](auto& r) { r.range = AudioRange::fromSeconds(10, 120); }) << "invalidRange"
        << L(QStringLiteral("error.range.merged"));
    QTest::addRow("extra range past a later source")
        << QList{talk, intro} << false
        << Edit([](auto& r) { r.extraRanges = {AudioRange::fromSeconds(10, 120)}; })
        << "invalidRange" << L(QStringLiteral("error.invalidRange"));
    QTest::addRow("merge with a split")
        << QList{intro, talk} << true << Edit([](auto& r) { r.splitSeconds = 10; })
        << "invalidSettings" << together("merge.mode", "split.equal");
}

void TestJobFanOut::refusalsNameTheSetting() {
    QFETCH(QList<MediaSource>, sources);
    QFETCH(bool, merge);
    QFETCH(Edit, edit);
    QFETCH(QString, code);
    QFETCH(QString, message);

    ConversionRecipe recipe;
    edit(recipe);
    // QFAIL ends the test if the request is accepted. Both the error's code and its full text are
    // compared, since two rows can share a code and differ in the message.
    try {
        JobFanOut::jobs(sources, recipe, merge);
        QFAIL("the request was accepted");
    } catch (const AudioError& error) {
        QCOMPARE(error.rawValue(), code);
        QCOMPARE(error.errorDescription(), message);
    }
}

void TestJobFanOut::refusals() {
    QFETCH(QList<MediaSource>, sources);
    QFETCH(bool, merge);
    QFETCH(Edit, edit);
    QFETCH(QString, result);

    ConversionRecipe recipe;
    edit(recipe);
    // The jobs themselves are dropped, so "ok" says only that nothing was thrown. What accepted
    // requests produce is checked by names() and splitParts().
    QCOMPARE(outcome([&] { JobFanOut::jobs(sources, recipe, merge); }), result);
}

// Durations a damaged or hostile draft may hold: refused before they are counted in microseconds.
void TestJobFanOut::absurdSplits_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("result");

    // A signed 64-bit count of microseconds ends near 9.22e12 s. This duration still fits and the
    // next row's 9.3e12 s does not, but both must be refused in the same way.
    QTest::addRow("two parts of 4.6e12 s") << 9e12 << 4.6e12 << "invalidRange";
    QTest::addRow("two parts of 4.7e12 s") << 9.3e12 << 4.7e12 << "invalidRange";
    QTest::addRow("ten parts of 1e299 s") << 1e300 << 1e299 << "invalidRange";
    // The quotient is 1, so the number of parts is fine, and the length alone has to cause the
    // refusal.
    QTest::addRow("one part of the largest double")
        << std::numeric_limits<double>::max() << std::numeric_limits<double>::max()
        << "invalidRange";
    // 605 parts are well below 1000, so this is about the length: splitParts() accepts 604,800 s,
    // and half a second more is refused.
    QTest::addRow("just past a week") << 604800.5 << 1000.0 << "invalidRange";
    // Infinity divided by 1e300 is still infinite, so the limit on the number of jobs is what
    // refuses this one.
    QTest::addRow("endless") << std::numeric_limits<double>::infinity() << 1e300
                             << "tooManyOutputs";
    // Comparisons with NaN are false, so it does not trip a limit written as "greater than". The
    // row asks only that nothing is thrown and does not say how many jobs come back.
    QTest::addRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << "ok";
}

void TestJobFanOut::absurdSplits() {
    QFETCH(double, duration);
    QFETCH(double, seconds);
    QFETCH(QString, result);

    ConversionRecipe recipe;
    recipe.splitSeconds = seconds;
    QCOMPARE(outcome([&] {
                 JobFanOut::jobs({source(QStringLiteral("a.wav"), {duration})}, recipe, false);
             }),
             result);
}

QTEST_GUILESS_MAIN(TestJobFanOut)
#include "tst_jobfanout.moc"
