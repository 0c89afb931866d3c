/*
 * Checks the rule functions behind the conversion settings: a test builds a ConversionRecipe or
 * some sources, passes them to a rule and compares the recipes, figures or texts that come back.
 * Rules that return a list of recipes hand back successive writes, each one holding the changes of
 * those before it, so the tests check both the number of writes and their order. Slots ending in
 * _data fill a table, and the slot of the same name reads one row of it per run. Columns cannot
 * hold an empty optional, so the rows use values such as -1 for "none" and the test bodies turn
 * them back. The tests share no recipe or source; what they have in common is the language set
 * once at the start.
 */
#include "AdjustmentRules.h"
#include "AudioError.h"
#include "FormatRules.h"
#include "Localization.h"
#include "MetadataRules.h"
#include "PresetRules.h"
#include "SourceWithTracks.h"
#include "SummaryRules.h"
#include "UserDefaults.h"
#include "UuidText.h"

#include <QTest>

#include <limits>

namespace {

// The non-finite inputs of the tables below: typed numbers of this kind must leave a setting
// unchanged, and a length of this kind must give no byte count.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The recording the name template tests read.
MediaSource hallRecording(const QList<double>& trackDurations, double duration = 0) {
    // The file name matters: the name previews expect it back without its extension. The duration
    // argument belongs to the source as a whole and is separate from its tracks' durations, which
    // adjustmentDuration relies on.
    return sourceWithTracks(QStringLiteral("Live at the Hall.mp4"), trackDurations, duration);
}

// Writes a range as its two raw bounds, which count microseconds: 2 to 3 s becomes "2000000
// 3000000". Comparing whole ticks avoids any rounding of seconds, and a missing range has a text
// of its own.
QString ticks(const std::optional<AudioRange>& range) {
    return range ? QStringLiteral("%1 %2").arg(range->start).arg(range->end)
                 : QStringLiteral("none");
}

// Joins the titles in list order, so a comparison with one string checks order and duplicates as
// well as membership. An empty list gives an empty string.
QString formatNames(const QList<OutputFormat>& formats) {
    QStringList names;
    for (const OutputFormat format : formats)
        names.append(formatTitle(format));
    return names.join(u' ');
}

// The code of the AudioError a call throws, "none" when it returns.
template <typename Call> QString thrownCode(Call call) {
    // Other exception types are not caught here, so they leave the helper and fail the test
    // instead of passing for a code.
    try {
        call();
    } catch (const AudioError& error) {
        return error.rawValue();
    }
    return QStringLiteral("none");
}

} // namespace

// Qt Test runs the private slots as tests, initTestCase before the others. A slot named after a
// test with _data added is not a test itself: it runs first and supplies the rows, and the test
// then runs once for each row with fresh local variables.
class SectionRulesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The expected texts below, such as "Same as source", are English, so the language is
        // fixed before any test asks for a label.
        UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("en"));
    }

    // Loudness, peak normalization and gain are separate fields, so switching loudness on takes
    // three writes: set the target, clear the peak flag, zero the gain. Switching it off takes
    // one.
    void loudnessToggleWritesThreeTimesOnAndOnceOff() {
        ConversionRecipe recipe;
        recipe.gainDB = 6;
        recipe.peakNormalize = true;
        const QList<ConversionRecipe> on = FormatRules::loudnessToggled(recipe, true);
        QCOMPARE(on.size(), 3);
        QCOMPARE(on[0].targetLUFS, std::optional(-16.0));
        // The first write must leave the old peak flag in place; the second clears it while the
        // gain is still 6, and the third brings the gain to 0.
        QVERIFY(on[0].peakNormalize);
        QCOMPARE(on[1].peakNormalize, false);
        QCOMPARE(on[1].gainDB, 6.0);
        QCOMPARE(on[2].gainDB, 0.0);

        // Starts from the last write, where peak and gain are already cleared. Switching off
        // removes the target and does not bring back the earlier gain of 6 or the peak flag.
        const QList<ConversionRecipe> off = FormatRules::loudnessToggled(on.last(), false);
        QCOMPARE(off.size(), 1);
        QVERIFY(!off[0].targetLUFS);
        QCOMPARE(off[0].peakNormalize, false);
        QCOMPARE(off[0].gainDB, 0.0);
    }

    void sizeAndSplitToggles() {
        const ConversionRecipe sized = FormatRules::sizeTargetToggled(ConversionRecipe(), true);
        // Megabytes are decimal here: the default target of 10 MB is 10 × 1,000,000 bytes, not a
        // power of two. Switching off leaves no target at all, which the megabyte field shows as
        // 0.
        QCOMPARE(sized.maxBytes, std::optional<qint64>(10'000'000));
        QCOMPARE(FormatRules::sizeMegabytes(sized.maxBytes), 10.0);
        QVERIFY(!FormatRules::sizeTargetToggled(sized, false).maxBytes);
        QCOMPARE(FormatRules::sizeMegabytes(std::nullopt), 0.0);

        const ConversionRecipe split = FormatRules::splitToggled(ConversionRecipe(), true);
        QCOMPARE(split.splitSeconds, std::optional(30.0));
        QVERIFY(!FormatRules::splitToggled(split, false).splitSeconds);
    }

    void sizeInMegabytes_data() {
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<qint64>("bytes"); // -1: the entry changes nothing
        // The qint64 casts are needed because a value must have exactly the type its column was
        // declared with; a plain int would not match.
        QTest::newRow("2.5") << 2.5 << qint64(2'500'000);
        QTest::newRow("negative") << -3.0 << qint64(0);
        // Entries are held within 0 and 100,000 MB: 150,000 MB ends at the same 100,000,000,000
        // bytes as the largest entry, and -3 MB becomes 0.
        QTest::newRow("above the largest") << 150'000.0 << qint64(100'000'000'000);
        QTest::newRow("the largest") << 100'000.0 << qint64(100'000'000'000);
        // 0.0000015 MB is 1.5 bytes. The fraction is cut off, not rounded up, so 1 byte remains.
        QTest::newRow("one byte and a half") << 0.0000015 << qint64(1);
        // A clamp has no sensible answer for NaN, and infinity is not taken as "the largest"
        // either. The rule returns no value for all three, which the test reads as -1.
        QTest::newRow("NaN") << notANumber << qint64(-1);
        QTest::newRow("inf") << inf << qint64(-1);
        QTest::newRow("-inf") << -inf << qint64(-1);
    }

    void sizeInMegabytes() {
        QFETCH(double, megabytes);
        QFETCH(qint64, bytes);
        QCOMPARE(FormatRules::sizeBytes(megabytes).value_or(-1), bytes);
    }

    void extraTrackCandidates_data() {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<qint64>("trackIndex");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QList<qint64>>("candidates");
        QTest::newRow("three tracks, the first chosen")
            << 3 << qint64(0) << false << QList<qint64>{1, 2};
        QTest::newRow("three tracks, the middle chosen")
            << 3 << qint64(1) << false << QList<qint64>{0, 2};
        // Index 5 matches neither of the two tracks, so nothing is left out and both are offered.
        QTest::newRow("chosen index names none") << 2 << qint64(5) << false << QList<qint64>{0, 1};
        QTest::newRow("merging") << 3 << qint64(0) << true << QList<qint64>{};
        QTest::newRow("one track") << 1 << qint64(0) << false << QList<qint64>{};
        // A count of -1 means that no source is selected, which differs from a selected source
        // without tracks; the test then passes an empty list.
        QTest::newRow("no selection") << -1 << qint64(0) << false << QList<qint64>{};
    }

    void extraTrackCandidates() {
        QFETCH(int, tracks);
        QFETCH(qint64, trackIndex);
        QFETCH(bool, merge);
        QFETCH(QList<qint64>, candidates);
        QList<MediaSource> selected;
        if (tracks >= 0)
            selected.append(hallRecording(QList<double>(tracks, 10.0)));
        QList<qint64> ids;
        for (const AudioTrackInfo& track :
             FormatRules::extraTrackCandidates(selected, trackIndex, merge))
            ids.append(track.id);
        // Comparing ids instead of counts proves that the chosen track is the one missing: with
        // three tracks and index 1 chosen, 0 and 2 remain in source order.
        QCOMPARE(ids, candidates);
    }

    void extraTrackToggles() {
        // A recipe without a list of extra tracks counts as having an empty one, so the first
        // toggle starts the list.
        const QList<qint64> on = FormatRules::toggledExtraTrack(std::nullopt, 1, true);
        QCOMPARE(on, QList<qint64>{1});
        QCOMPARE(FormatRules::toggledExtraTrack(on, 1, false), QList<qint64>{});
        // Switching off removes all copies of the track, not just the first: {2, 1, 2} without 2
        // is {1}. A leftover copy would keep the track switched on.
        QCOMPARE(FormatRules::toggledExtraTrack(QList<qint64>{2, 1, 2}, 2, false),
                 QList<qint64>{1});
    }

    void extraFormats_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("candidates");
        // A string literal fits a QString column because QTestData turns it into a QString. The
        // candidates keep the order of the format picker, with the main format left out.
        QTest::newRow("mp3") << "mp3"
                             << "M4A WAV AIFF";
        QTest::newRow("m4a") << "m4a"
                             << "MP3 WAV AIFF";
        QTest::newRow("aiff") << "aiff"
                              << "MP3 M4A WAV";
    }

    void extraFormats() {
        QFETCH(QString, format);
        QFETCH(QString, candidates);
        // The dereference needs a raw value that names a format. A misspelled row would
        // dereference an empty optional instead of failing with a message.
        QCOMPARE(
            formatNames(FormatRules::extraFormatCandidates(*fromRawValue<OutputFormat>(format))),
            candidates);
    }

    void extraFormatToggles() {
        const QList<OutputFormat> on =
            FormatRules::toggledExtraFormat({OutputFormat::wav}, OutputFormat::m4a, true);
        // A format switched on goes to the end, so the list keeps the order of choice: M4A follows
        // WAV here although the picker shows it first.
        QCOMPARE(formatNames(on), QStringLiteral("WAV M4A"));
        QCOMPARE(formatNames(FormatRules::toggledExtraFormat(
                     {OutputFormat::wav, OutputFormat::m4a, OutputFormat::wav}, OutputFormat::wav,
                     false)),
                 QStringLiteral("M4A"));
    }

    void gainText_data() {
        QTest::addColumn<double>("gain");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // Gain is shown with one decimal even when it is whole, a positive gain gets no plus sign,
        // and the decimal separator follows the locale passed in, not the language setting.
        QTest::newRow("-3.5") << -3.5 << "en_US"
                              << "-3.5 dB";
        QTest::newRow("0") << 0.0 << "en_US"
                           << "0.0 dB";
        QTest::newRow("12") << 12.0 << "en_US"
                            << "12.0 dB";
        QTest::newRow("German comma") << -3.5 << "de_DE"
                                      << "-3,5 dB";
    }

    void gainText() {
        QFETCH(double, gain);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(FormatRules::gainText(gain, QLocale(locale)), text);
    }

    void pickerOptions() {
        QCOMPARE(FormatRules::formatTexts(), QStringList({"MP3", "M4A", "WAV", "AIFF"}));
        QCOMPARE(FormatRules::bitrateTexts().first(), QStringLiteral("64 kbps"));
        QCOMPARE(FormatRules::bitrateTexts().last(), QStringLiteral("320 kbps"));
        QCOMPARE(FormatRules::bitDepthTexts(), QStringList({"16 bit", "24 bit"}));
        QCOMPARE(FormatRules::sampleRateTexts(),
                 QStringList({"Same as source", "44.1 kHz", "48 kHz"}));
        // The lookups work both ways and neither may fail on a mismatch: a bit rate of 160 is not
        // on offer and gives index -1, while index 6 lies past the end and gives no value. Index 2
        // is the third rate, 128.
        QCOMPARE(FormatRules::optionIndex(FormatRules::bitrates, qint64(160)), -1);
        QCOMPARE(FormatRules::option(FormatRules::bitrates, 6), std::nullopt);
        QCOMPARE(FormatRules::option(FormatRules::bitrates, 2), std::optional<qint64>(128));
    }

    // The first output's figures: what each source keeps, merged sources joined by their gaps
    // less their crossfades; the estimate at the nominal bit rate within the size target.
    void summary_data() {
        QTest::addColumn<QList<double>>("selected"); // the selected sources' track durations
        QTest::addColumn<bool>("merge");
        QTest::addColumn<double>("start"); // -1: no range
        QTest::addColumn<double>("end");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("crossfade");
        QTest::addColumn<qint64>("maxBytes"); // -1: no size target
        QTest::addColumn<qint64>("bitrate");
        QTest::addColumn<double>("length");
        QTest::addColumn<qint64>("estimate");
        // The typed parameters turn plain numbers such as 10 or 720'000 into the double or qint64
        // that the columns demand. The name goes through "%s" because addRow takes a printf
        // format.
        const auto row = [](const char* name, const QList<double>& selected, bool merge,
                            double start, double end, bool remove, double gap, double crossfade,
                            qint64 maxBytes, qint64 bitrate, double length, qint64 estimate) {
            QTest::addRow("%s", name) << selected << merge << start << end << remove << gap
                                      << crossfade << maxBytes << bitrate << length << estimate;
        };
        // Kilobits per second times 125 gives bytes per second, so 192 kbps is 24,000. The 30 s
        // kept from 10 to 40 make 720,000 bytes; removing that range instead leaves 70 s and
        // 1,680,000.
        row("range 10 to 40 at 192", {100}, false, 10, 40, false, 0, 0, -1, 192, 30, 720'000);
        row("removed range: the rest", {100}, false, 10, 40, true, 0, 0, -1, 192, 70, 1'680'000);
        row("no range: the track", {65.5}, false, -1, 0, false, 0, 0, -1, 128, 65.5, 1'048'000);
        row("truncated", {0.001}, false, -1, 0, false, 0, 0, -1, 64, 0.001, 8);
        row("not merged: the first source", {5, 12}, false, -1, 0, false, 1, 0, -1, 192, 5,
            120'000);
        row("merged with a gap", {5, 12}, true, -1, 0, false, 1, 0, -1, 192, 18, 432'000);
        // The range applies to each source, so three sources give 2 s each. Three sources have two
        // joins, each overlapping by 0.5 s: 6 - 1 = 5 s.
        row("merged with crossfades", {10, 10, 10}, true, 2, 4, false, 0, 0.5, -1, 192, 5, 120'000);
        row("merged, removed ranges", {10, 12}, true, 2, 4, true, 0, 0, -1, 192, 18, 432'000);
        // The range starts at 10 s, beyond the end of the 5 s source, so that source adds nothing
        // and must not add a negative length. The 30 s of the first remain.
        row("merged, a range past one source", {100, 5}, true, 10, 40, false, 0, 0, -1, 192, 30,
            720'000);
        // The smaller figure wins: 100 s at 192 kbps would be 2,400,000 bytes, so the target of
        // 200,000 is shown. In the next row the nominal 240,000 is already below the target and
        // stays.
        row("size target below the nominal size", {100}, false, -1, 0, false, 0, 0, 200'000, 192,
            100, 200'000);
        row("size target above the nominal size", {10}, false, -1, 0, false, 0, 0, 10'000'000, 192,
            10, 240'000);
        row("nothing selected", {}, false, -1, 0, false, 0, 0, -1, 320, 0, 0);
    }

    void summary() {
        QFETCH(QList<double>, selected);
        QFETCH(bool, merge);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(bool, remove);
        QFETCH(double, gap);
        QFETCH(double, crossfade);
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, bitrate);
        QFETCH(double, length);
        QFETCH(qint64, estimate);
        QList<MediaSource> sources;
        for (const double duration : selected)
            sources.append(sourceWithTracks(QStringLiteral("a.wav"), {duration}));
        ConversionRecipe recipe;
        // The end column is ignored when start is -1, so the recipe is left without a range and
        // not given an empty one.
        if (start >= 0)
            recipe.range = AudioRange::fromSeconds(start, end);
        recipe.removeSelection = remove;
        recipe.gapSeconds = gap;
        recipe.crossfadeSeconds = crossfade;
        if (maxBytes >= 0)
            recipe.maxBytes = maxBytes;
        recipe.bitrate = bitrate;
        const double seconds = SummaryRules::outputLength(sources, recipe, merge);
        // Sums and differences of seconds can be off in the last digits, so a small absolute
        // tolerance is allowed. It also works for the row whose length is 0, where a relative one
        // would not.
        QVERIFY2(qAbs(seconds - length) < 1e-9, qPrintable(QString::number(seconds)));
        // The estimate is computed from the row's length and not from the measured seconds, so an
        // error in the length rule cannot show up here as a second failure.
        QCOMPARE(SummaryRules::sizeEstimate(length, bitrate, recipe.maxBytes).value_or(-1),
                 estimate);
    }

    // Without a merge the first source's own settings make its output.
    void summaryOfAnAdjustedSource() {
        const MediaSource first = sourceWithTracks(QStringLiteral("a.wav"), {100});
        SourceAdjustment adjustment = SourceAdjustment::fromRecipe(ConversionRecipe{});
        adjustment.range = AudioRange::fromSeconds(0, 20);
        adjustment.format = OutputFormat::wav;
        ConversionRecipe recipe;
        // Adjustments are found by the text of the source's id, so the key must come from this
        // very source.
        recipe.sourceAdjustments =
            QMap<QString, SourceAdjustment>{{uuidText(first.id), adjustment}};
        QCOMPARE(SummaryRules::outputLength({first}, recipe, false), 20.0);
        QCOMPARE(SummaryRules::outputRecipe({first}, recipe, false).format, OutputFormat::wav);
        // A merge has one output for all sources, so the format comes from the recipe, whose
        // default is MP3, and the WAV of the adjustment is left aside.
        QCOMPARE(SummaryRules::outputRecipe({first}, recipe, true).format, OutputFormat::mp3);
    }

    // A figure that is no byte count shows nothing, or the size target when there is one.
    void sizeEstimateBeyondAByteCount() {
        // 1e300 s is finite, but its byte count is far beyond what qint64 can hold; converting it
        // without a range check would be undefined behaviour.
        QCOMPARE(SummaryRules::sizeEstimate(1e300, 320, std::nullopt), std::nullopt);
        QCOMPARE(SummaryRules::sizeEstimate(inf, 320, std::nullopt), std::nullopt);
        QCOMPARE(SummaryRules::sizeEstimate(notANumber, 320, qint64(5000)),
                 std::optional<qint64>(5000));
    }

    void summaryNote() {
        QCOMPARE(SummaryRules::noteKey(true), QStringLiteral("passthrough.note"));
        QCOMPARE(SummaryRules::noteKey(false), QStringLiteral("encode.note"));
    }

    void tagRows() {
        QStringList keys;
        QStringList labels;
        for (const MetadataRules::TagRow& row : MetadataRules::tagRows()) {
            keys.append(row.key);
            labels.append(row.labelKey);
        }
        QCOMPARE(keys, QStringList({"title", "artist", "album", "year", "genre", "track"}));
        // A row's label key is separate from its tag key: the tag "track" is labelled through
        // "track.number".
        QCOMPARE(labels.last(), QStringLiteral("track.number"));
    }

    void tagEditsCreateTheMapFirst() {
        ConversionRecipe recipe;
        // Reading a tag from a recipe without a map gives a default edit, so callers need not
        // check for the map first.
        QCOMPARE(MetadataRules::currentEdit(recipe, QStringLiteral("title")), TagEdit());

        const QList<ConversionRecipe> first =
            MetadataRules::withTag(recipe, QStringLiteral("title"), {TagEdit::Mode::apply, ""});
        QCOMPARE(first.size(), 2);
        // The first write must hold an empty map that exists, and the second adds the entry. Once
        // the map is there, as in the next call, a single write is enough.
        QVERIFY(first[0].tagEdits && first[0].tagEdits->isEmpty());
        QCOMPARE(first[1].tagEdits->value(QStringLiteral("title")).mode, TagEdit::Mode::apply);

        const QList<ConversionRecipe> keep = MetadataRules::withTag(
            first.last(), QStringLiteral("title"), {TagEdit::Mode::keep, "Typed"});
        QCOMPARE(keep.size(), 1);
        // Changing the mode to keep does not discard the typed text, and a tag that was not edited
        // still reads as the default.
        QCOMPARE(MetadataRules::currentEdit(keep[0], QStringLiteral("title")),
                 (TagEdit{TagEdit::Mode::keep, "Typed"}));
        QCOMPARE(MetadataRules::currentEdit(keep[0], QStringLiteral("artist")), TagEdit());
    }

    void coverImportWritesTheFileThenTheFlag() {
        ConversionRecipe recipe;
        recipe.removeCover = true;
        const QList<ConversionRecipe> writes =
            MetadataRules::withCover(recipe, QStringLiteral("cover-1.jpg"));
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes[0].coverFile, std::optional<QString>("cover-1.jpg"));
        // The removal flag is still set beside the new file in the first write; the second write
        // clears it.
        QCOMPARE(writes[0].removeCover, std::optional(true));
        QCOMPARE(writes[1].removeCover, std::optional(false));
    }

    // The title the fan-out gives the first output, or the output name alone when the settings
    // would be refused.
    void namePreview_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("nameTemplate"); // invalid: none
        QTest::addColumn<double>("split");          // 0: none
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("preview");
        QTest::newRow("no name, no template")
            << "" << QVariant() << 0.0 << false << "Live at the Hall";
        QTest::newRow("output name") << "Concert" << QVariant() << 0.0 << false << "Concert";
        // The first source lasts 100 s, so splitting at 30 s gives several parts and the first
        // title is numbered "-1". Without a split the name stands alone.
        QTest::newRow("output name of parts")
            << "Concert" << QVariant() << 30.0 << false << "Concert-1";
        QTest::newRow("template over the name") << "Concert" << QVariant("{name}-{index}-{part}")
                                                << 0.0 << false << "Live at the Hall-001-001";
        // A QVariant holding an empty string is still valid, so this recipe has a template that is
        // empty, unlike the rows with none. The preview falls back to the source's title.
        QTest::newRow("emptied template")
            << "" << QVariant("") << 0.0 << false << "Live at the Hall";
        // With template, split and merge together the plain name is shown, without the "-1" that
        // the split alone would add.
        QTest::newRow("refused: the output name")
            << "Concert" << QVariant("{name}") << 30.0 << true << "Concert";
        QTest::newRow("name made file-safe") << "a/b" << QVariant() << 0.0 << false << "a_b";
    }

    void namePreview() {
        QFETCH(QString, name);
        QFETCH(QVariant, nameTemplate);
        QFETCH(double, split);
        QFETCH(bool, merge);
        QFETCH(QString, preview);
        ConversionRecipe recipe;
        recipe.name = name;
        if (nameTemplate.isValid())
            recipe.nameTemplate = nameTemplate.toString();
        if (split > 0)
            recipe.splitSeconds = split;
        const QList<MediaSource> selected{hallRecording({100}),
                                          sourceWithTracks(QStringLiteral("b.wav"), {10})};
        QCOMPARE(MetadataRules::namePreview(selected, recipe, merge), preview);
        // Without a source there is no first output to name, so the preview is empty whatever the
        // recipe says.
        QCOMPARE(MetadataRules::namePreview({}, recipe, merge), QString());
    }

    void presetSaveDecision_data() {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("name");
        QTest::newRow("typed name") << false << "Podcast"
                                    << "mp3" << false << "Podcast";
        QTest::newRow("empty: the format") << false << ""
                                           << "m4a" << false << "M4A";
        // Only a truly empty entry is replaced by the format's title. Two spaces pass through
        // unchanged, so the decision itself does no trimming.
        QTest::newRow("spaces stay for safeName") << false << "  "
                                                  << "wav" << false << "  ";
        // When a preset is being edited the decision carries its id and an empty name: the typed
        // "Podcast" is not used.
        QTest::newRow("editing updates") << true << "Podcast"
                                         << "mp3" << true << "";
    }

    void presetSaveDecision() {
        QFETCH(bool, editing);
        QFETCH(QString, typed);
        QFETCH(QString, format);
        QFETCH(bool, update);
        QFETCH(QString, name);
        const QUuid id = QUuid::createUuid();
        const PresetRules::Save decision = PresetRules::saveDecision(
            editing ? std::optional(id) : std::nullopt, typed, *fromRawValue<OutputFormat>(format));
        QCOMPARE(decision.update.has_value(), update);
        if (update)
            QCOMPARE(*decision.update, id);
        QCOMPARE(decision.name, name);
    }

    void adjustmentSeed_data() {
        QTest::addColumn<bool>("override");
        QTest::addColumn<qint64>("recipeTrack");
        QTest::addColumn<qint64>("track");
        QTest::addColumn<double>("gain");
        QTest::newRow("from the recipe") << false << qint64(1) << qint64(1) << -2.0;
        // An existing adjustment is taken whole: the gain is its 4 and not the recipe's -2, and
        // the recipe's track 1 does not replace the adjustment's own track.
        QTest::newRow("from the override") << true << qint64(1) << qint64(0) << 4.0;
        // The source has two tracks, so 7 and -1 name none of them and the first track is used.
        // The gain still comes from the recipe.
        QTest::newRow("a track the source lacks becomes 0")
            << false << qint64(7) << qint64(0) << -2.0;
        QTest::newRow("a negative track becomes 0") << false << qint64(-1) << qint64(0) << -2.0;
    }

    void adjustmentSeed() {
        QFETCH(bool, override);
        QFETCH(qint64, recipeTrack);
        QFETCH(qint64, track);
        QFETCH(double, gain);
        const MediaSource source = hallRecording({10, 5});
        ConversionRecipe recipe;
        recipe.gainDB = -2;
        recipe.trackIndex = recipeTrack;
        if (override) {
            SourceAdjustment adjustment;
            adjustment.gainDB = 4;
            recipe.sourceAdjustments =
                QMap<QString, SourceAdjustment>{{uuidText(source.id), adjustment}};
        }
        const SourceAdjustment edit = AdjustmentRules::seed(recipe, source);
        QCOMPARE(edit.trackIndex, track);
        QCOMPARE(edit.gainDB, gain);
    }

    void adjustmentDuration() {
        const MediaSource source = hallRecording({10, 5}, 12);
        QCOMPARE(AdjustmentRules::duration(source, 1), 5.0);
        // The source has tracks 0 and 1. An index outside them gives the source's own 12 s, which
        // differs from both track lengths so that the fallback can be told apart.
        QCOMPARE(AdjustmentRules::duration(source, 2), 12.0);
        QCOMPARE(AdjustmentRules::duration(source, -1), 12.0);
    }

    // The range 2 ... 3 s of a 10 s track.
    void adjustmentClamps_data() {
        QTest::addColumn<bool>("start");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("range");
        // A range keeps at least 1 ms: a start typed as 5 s stops at 3,000,000 - 1,000 ticks, and
        // an end typed as 1 s stops at 2,000,000 + 1,000.
        QTest::newRow("start past the end") << true << 5.0 << "2999000 3000000";
        QTest::newRow("start below 0") << true << -4.0 << "0 3000000";
        QTest::newRow("end before the start") << false << 1.0 << "2000000 2001000";
        QTest::newRow("end past the duration") << false << 99.0 << "2000000 10000000";
        QTest::newRow("start NaN") << true << notANumber << "unchanged";
        QTest::newRow("end inf") << false << inf << "unchanged";
        QTest::newRow("end -inf") << false << -inf << "unchanged";
    }

    void adjustmentClamps() {
        QFETCH(bool, start);
        QFETCH(double, seconds);
        QFETCH(QString, range);
        SourceAdjustment edit;
        edit.range = AudioRange::fromSeconds(2, 3);
        // Set so that the test can see whether typing a bound carries over the other fields of the
        // edit.
        edit.removeSelection = true;
        const std::optional<SourceAdjustment> typed =
            start ? AdjustmentRules::typedStart(edit, seconds)
                  : AdjustmentRules::typedEnd(edit, seconds, 10);
        QCOMPARE(typed ? ticks(typed->range) : QStringLiteral("unchanged"), range);
        if (typed)
            QVERIFY(typed->removeSelection);
    }

    void adjustmentClampAppliesTheUpperBoundFirst() {
        SourceAdjustment edit;
        edit.range = AudioRange{0, 500}; // half a millisecond
        // The highest start that leaves 1 ms is 500 - 1,000 = -500 ticks. Taking that bound first
        // and then the lower one gives 0; the other order would end at -500, a start before the
        // beginning.
        QCOMPARE(ticks(AdjustmentRules::typedStart(edit, 0.2)->range), QStringLiteral("0 500"));
        // Without a range there is no bound to change, so typing a start returns nothing and does
        // not create a range.
        QVERIFY(!AdjustmentRules::typedStart(SourceAdjustment(), 1));
    }

    void adjustmentTrimToggle() {
        const SourceAdjustment on = AdjustmentRules::trimToggled(SourceAdjustment(), 12.5, true);
        // Switching trim on begins with the full duration, so nothing is cut until a bound is
        // moved.
        QCOMPARE(ticks(on.range), QStringLiteral("0 12500000"));
        QVERIFY(!AdjustmentRules::trimToggled(on, 12.5, false).range);
    }

    void adjustmentSave_data() {
        QTest::addColumn<qint64>("track");
        QTest::addColumn<double>("end"); // -1: no range
        QTest::addColumn<double>("fadeIn");
        QTest::addColumn<bool>("mapped"); // the recipe already holds a map
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("writes");
        QTest::newRow("first adjustment: the map, then the entry")
            << qint64(0) << 4.0 << 0.0 << false << "none" << 2;
        QTest::newRow("into an existing map") << qint64(1) << -1.0 << 1.0 << true << "none" << 1;
        // The range is checked against the chosen track: 0 to 8 s would fit the 10 s track 0 but
        // not the 5 s track 1.
        QTest::newRow("range beyond the shorter track")
            << qint64(1) << 8.0 << 0.0 << false << "invalidRange" << 0;
        QTest::newRow("empty range (duration 0)")
            << qint64(0) << 0.0 << 0.0 << false << "invalidRange" << 0;
        QTest::newRow("negative fade")
            << qint64(0) << -1.0 << -1.0 << false << "invalidSettings" << 0;
        QTest::newRow("track the source lacks")
            << qint64(2) << -1.0 << 0.0 << false << "noAudio" << 0;
        QTest::newRow("negative track") << qint64(-1) << -1.0 << 0.0 << false << "noAudio" << 0;
    }

    void adjustmentSave() {
        QFETCH(qint64, track);
        QFETCH(double, end);
        QFETCH(double, fadeIn);
        QFETCH(bool, mapped);
        QFETCH(QString, code);
        QFETCH(int, writes);
        const MediaSource source = hallRecording({10, 5});
        // Both recordings have the same name, so this one can be told from the first by its id
        // alone.
        const MediaSource other = hallRecording({10});
        ConversionRecipe recipe;
        if (mapped)
            recipe.sourceAdjustments =
                QMap<QString, SourceAdjustment>{{uuidText(other.id), SourceAdjustment()}};
        SourceAdjustment edit = SourceAdjustment::fromRecipe(recipe);
        edit.trackIndex = track;
        edit.fadeIn = fadeIn;
        if (end >= 0)
            edit.range = AudioRange::fromSeconds(0, end);

        QList<ConversionRecipe> saved;
        // A throw leaves the list empty because the assignment never happens, so the failing rows
        // expect 0 writes.
        QCOMPARE(thrownCode([&] { saved = AdjustmentRules::saved(recipe, source, edit); }), code);
        QCOMPARE(saved.size(), writes);
        if (writes == 2)
            QVERIFY(saved[0].sourceAdjustments && saved[0].sourceAdjustments->isEmpty());
        if (writes > 0) {
            QCOMPARE(saved.last().sourceAdjustments->value(uuidText(source.id)), edit);
            // Saving one source must keep the entries of the others: the other source's entry is
            // there exactly when the recipe started with it.
            QCOMPARE(saved.last().sourceAdjustments->contains(uuidText(other.id)), mapped);
        }
    }

    // The sheet's refusal names the setting at fault, so that a person knows what to change.
    void adjustmentSaveSaysWhy() {
        const MediaSource source = hallRecording({10});
        ConversionRecipe recipe;
        recipe.targetLUFS = -16;
        SourceAdjustment edit = SourceAdjustment::fromRecipe(recipe);
        edit.gainDB = -6;
        try {
            AdjustmentRules::saved(recipe, source, edit);
            // Reached when the call returns normally; without it the test would pass although
            // nothing was refused.
            QFAIL("the gain was saved beside the loudness target");
        } catch (const AudioError& error) {
            // The expected message is built from the same translation keys, so the test checks
            // which two settings are named and in what order, not the wording.
            QCOMPARE(error.errorDescription(),
                     L(QStringLiteral("error.settings.together"))
                         .arg(L(QStringLiteral("normalize.lufs")), L(QStringLiteral("gain"))));
        }
    }

    void adjustmentReset() {
        const MediaSource source = hallRecording({10});
        const MediaSource other = hallRecording({10});
        // Resetting a recipe that has no map must not create one.
        QVERIFY(!AdjustmentRules::reset(ConversionRecipe(), source).sourceAdjustments);
        ConversionRecipe recipe;
        recipe.sourceAdjustments = QMap<QString, SourceAdjustment>{
            {uuidText(source.id), SourceAdjustment()}, {uuidText(other.id), SourceAdjustment()}};
        const ConversionRecipe once = AdjustmentRules::reset(recipe, source);
        QCOMPARE(once.sourceAdjustments->keys(), QStringList{uuidText(other.id)});
        const ConversionRecipe emptied = AdjustmentRules::reset(once, other);
        // Removing the last entry leaves an empty map, not a missing one, so a recipe that has
        // held adjustments stays distinct from one that never did.
        QVERIFY(emptied.sourceAdjustments && emptied.sourceAdjustments->isEmpty());
    }
};

// Supplies a main with a QCoreApplication, so the tests run without a display. The moc include has
// to follow the class because a Q_OBJECT class defined in a source file needs its meta-object code
// in the same unit.
QTEST_GUILESS_MAIN(SectionRulesTest)
#include "tst_sectionrules.moc"
