/*
 * Tests the functions of EditorRules and the two stacks of RecipeHistory on plain values, without
 * an editor or a workspace. Tests that take rows come in pairs: a function ending in _data fills a
 * table, and Qt Test runs the function of the same name once for each row. Many results are turned
 * into short text, such as "2000000 3000000" or "BAC", so that a missing result can be an expected
 * value as well. Times go in as seconds and come back as ticks of one microsecond.
 */
#include "EditorRules.h"
#include "RecipeHistory.h"
#include "SourceWithTracks.h"
#include "UuidText.h"

#include <QTest>

#include <limits>

using EditorRules::Section;

// Lets a QVariant hold the bounds, which is how Qt Test stores the cells of a table.
Q_DECLARE_METATYPE(EditorRules::SliderBounds)

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Builds the list anew on each call. A test that needs ids as well as rows has to keep one list
// and take both from it, as moveByOffset does.
QList<MediaSource> abc() {
    return {sourceWithTracks(QStringLiteral("A"), {}), sourceWithTracks(QStringLiteral("B"), {}),
            sourceWithTracks(QStringLiteral("C"), {})};
}

// A missing list means that the move was refused. That differs from a move that was accepted and
// leaves the order as it was, which reads "ABC".
QString names(const std::optional<QList<MediaSource>>& sources) {
    if (!sources)
        return QStringLiteral("unchanged");
    QString text;
    for (const MediaSource& source : *sources)
        text += source.originalName;
    return text;
}

// The enum value is the index into the list of names, so the names have to stand in the order of
// the Section enumerators. A section added there needs its name at the same place here, or the
// texts shift or the index runs past the end.
QString sectionNames(const QList<Section>& sections) {
    static const QStringList all{"sources",  "listen", "trim",    "format", "advanced",
                                 "metadata", "merge",  "presets", "summary"};
    QStringList names;
    for (const Section section : sections)
        names.append(all[int(section)]);
    return names.join(u' ');
}

// Ticks of a range, or "none".
QString ticks(const std::optional<AudioRange>& range) {
    return range ? QStringLiteral("%1 %2").arg(range->start).arg(range->end)
                 : QStringLiteral("none");
}

} // namespace

class EditorRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Each "e" records the current recipe and then edits it (its bitrate counts the edits), "u"
    // undoes and "r" redoes.
    void history_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("undoCount");
        QTest::addColumn<int>("redoCount");
        QTest::addColumn<int>("current");
        // Bitrate of the oldest undo entry; -1 marks an empty stack, where it is not compared.
        QTest::addColumn<int>("oldestUndo");

        // The checkpoints record the bitrates 0 to 50, which is one too many. The oldest, 0, is
        // dropped, so 1 comes first and the current recipe has 51.
        QTest::newRow("51 checkpoints keep the newest 50")
            << QString(51, u'e') << 50 << 0 << 51 << 1;
        // After two edits the bitrate is 2. Undo goes back to 1 and redo returns to 2, with 0 and
        // 1 on the undo stack again.
        QTest::newRow("undo then redo restores") << "eeur" << 2 << 0 << 2 << 0;
        // From 3 back to 2 and then to 1: one entry is left to undo and two wait for redo.
        QTest::newRow("undo twice") << "eeeuu" << 1 << 2 << 1 << 0;
        // Two undos lead back to 0 with two entries to redo. The new edit drops both, since they
        // belong to a course that was left.
        QTest::newRow("a checkpoint after an undo empties redo") << "eeuue" << 1 << 0 << 1 << 0;
        QTest::newRow("undo with nothing to undo") << "u" << 0 << 0 << 0 << -1;
        QTest::newRow("redo with nothing to redo") << "eer" << 2 << 0 << 2 << 0;
        QTest::newRow("all undone and redone") << "eeeuuurrr" << 3 << 0 << 3 << 0;
        // The undos move all fifty entries to the redo stack and the redos bring back every one, 0
        // to 49. The last edit records 50 as the 51st entry, and only then does 0 drop out.
        QTest::newRow("redo does not trim, the next checkpoint does")
            << QString(50, u'e') + QString(50, u'u') + QString(50, u'r') + u'e' << 50 << 0 << 51
            << 1;
    }

    void history() {
        QFETCH(QString, steps);
        QFETCH(int, undoCount);
        QFETCH(int, redoCount);
        QFETCH(int, current);
        QFETCH(int, oldestUndo);

        RecipeHistory history;
        ConversionRecipe recipe;
        recipe.bitrate = 0;
        for (const QChar step : steps) {
            if (step == u'e') {
                // The checkpoint has to come before the edit: it keeps the recipe that undo will
                // return to.
                history.checkpoint(recipe);
                ++recipe.bitrate;
            } else if (const auto other =
                           step == u'u' ? history.undo(recipe) : history.redo(recipe)) {
                // Undo and redo are given the current recipe, so that the opposite step can bring
                // it back. They return nothing when there is no entry, and the recipe then stays
                // as it is.
                recipe = *other;
            }
            // The limit covers both stacks together and is checked after every step. An undo or
            // redo only moves an entry across, so the sum stays the same.
            QVERIFY(history.undoStack().size() + history.redoStack().size() <=
                    RecipeHistory::limit);
        }
        QCOMPARE(history.undoStack().size(), undoCount);
        QCOMPARE(history.redoStack().size(), redoCount);
        QCOMPARE(history.canUndo(), undoCount > 0);
        QCOMPARE(history.canRedo(), redoCount > 0);
        QCOMPARE(recipe.bitrate, current);
        // Only a stack with entries has a first one to read; it is the oldest.
        if (undoCount > 0)
            QCOMPARE(history.undoStack().first().bitrate, oldestUndo);
    }

    void duration_data() {
        QTest::addColumn<QList<MediaSource>>("selected");
        QTest::addColumn<qint64>("trackIndex");
        QTest::addColumn<double>("expected");

        // The numbers are track lengths in seconds: two tracks here, a single one in the source
        // below.
        const MediaSource two = sourceWithTracks(QStringLiteral("two"), {12.5, 30});
        const MediaSource other = sourceWithTracks(QStringLiteral("other"), {99});
        QTest::newRow("nothing selected") << QList<MediaSource>() << qint64(0) << 0.0;
        QTest::newRow("first track") << QList{two} << qint64(0) << 12.5;
        QTest::newRow("second track") << QList{two} << qint64(1) << 30.0;
        // An index outside the tracks gives 0 and not the length of the nearest track.
        QTest::newRow("index -1") << QList{two} << qint64(-1) << 0.0;
        QTest::newRow("index equal to the count") << QList{two} << qint64(2) << 0.0;
        QTest::newRow("the first selected source counts") << QList{other, two} << qint64(0) << 99.0;
        // Later sources are not searched: the second one has a track 1 of 30 s, but the first has
        // none, so the result is 0.
        QTest::newRow("a track the first source lacks") << QList{other, two} << qint64(1) << 0.0;
        QTest::newRow("a source without tracks")
            << QList{sourceWithTracks(QStringLiteral("none"), {})} << qint64(0) << 0.0;
    }

    void duration() {
        QFETCH(QList<MediaSource>, selected);
        QFETCH(qint64, trackIndex);
        QFETCH(double, expected);
        QCOMPARE(EditorRules::duration(selected, trackIndex), expected);
    }

    // The identity is the id of the first source, a dash and the track index, so it changes with
    // either of them. Without a source the id part is empty and the dash remains.
    void identity() {
        const MediaSource first = sourceWithTracks(QStringLiteral("a"), {1});
        const MediaSource second = sourceWithTracks(QStringLiteral("b"), {1});
        QCOMPARE(EditorRules::identity({}, 0), QStringLiteral("-0"));
        QCOMPARE(EditorRules::identity({}, 3), QStringLiteral("-3"));
        QCOMPARE(EditorRules::identity({first, second}, 2),
                 uuidText(first.id) + QStringLiteral("-2"));
        // The index goes in unchecked: -1 gives two dashes, the separator and the minus sign.
        QCOMPARE(EditorRules::identity({first}, -1), uuidText(first.id) + QStringLiteral("--1"));
        // Strings compare with regard to case, so an id has to be spelled in one way wherever it
        // is part of a text.
        QVERIFY(uuidText(first.id) == uuidText(first.id).toUpper());
    }

    void sections_data() {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("expected");

        const QString selectedNarrow =
            QStringLiteral("sources listen trim format advanced metadata presets summary");
        // Without a selection a narrow editor keeps the sources section alone, and the merge flag
        // in the next row adds nothing to it.
        QTest::newRow("narrow, nothing selected") << false << false << false << "sources";
        QTest::newRow("narrow, nothing selected, merging") << false << false << true << "sources";
        // The wide layout leaves out the sources section, so with nothing selected no section
        // remains.
        QTest::newRow("wide, nothing selected") << true << false << false << "";
        QTest::newRow("narrow, selected") << false << true << false << selectedNarrow;
        QTest::newRow("wide, selected")
            << true << true << false << "listen trim format advanced metadata presets summary";
        // The merge section stands between metadata and presets; the rest is the same as without
        // merging.
        QTest::newRow("narrow, merging")
            << false << true << true
            << "sources listen trim format advanced metadata merge presets summary";
        QTest::newRow("wide, merging")
            << true << true << true << "listen trim format advanced metadata merge presets summary";
    }

    void sections() {
        QFETCH(bool, wide);
        QFETCH(bool, hasSelection);
        QFETCH(bool, merge);
        QFETCH(QString, expected);
        // The names are joined in the order returned, so this checks the order of the sections as
        // well as which ones are present.
        QCOMPARE(sectionNames(EditorRules::visibleSections(wide, hasSelection, merge)), expected);
    }

    void convertButton_data() {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("largeText");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");

        QTest::newRow("convert") << false << false << "convert.action"
                                 << "convert.action";
        // Large text shortens the visible title of the convert button only. The label keeps its
        // full key, and merging has no shorter title.
        QTest::newRow("convert, large text") << false << true << "convert"
                                             << "convert.action";
        QTest::newRow("merge") << true << false << "merge.action"
                               << "merge.action";
        QTest::newRow("merge, large text") << true << true << "merge.action"
                                           << "merge.action";
    }

    void convertButton() {
        QFETCH(bool, merge);
        QFETCH(bool, largeText);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QCOMPARE(EditorRules::convertTitleKey(merge, largeText), title);
        QCOMPARE(EditorRules::convertLabelKey(merge), label);
        // Large text plays no part in the title key; the merge flag alone decides.
        QCOMPARE(EditorRules::titleKey(merge), merge ? "audio.merge" : "edit");
    }

    void convertEnabled_data() {
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<bool>("converting");
        QTest::addColumn<bool>("enabled");

        // The only combination of the four that enables the button: something is selected and no
        // job is converting.
        QTest::newRow("selected, idle") << true << false << true;
        QTest::newRow("selected, a job converting") << true << true << false;
        QTest::newRow("nothing selected") << false << false << false;
        QTest::newRow("nothing selected, converting") << false << true << false;
    }

    void convertEnabled() {
        QFETCH(bool, hasSelection);
        QFETCH(bool, converting);
        QFETCH(bool, enabled);
        QCOMPARE(EditorRules::convertEnabled(hasSelection, converting), enabled);
    }

    void parseNumber_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // The value as QString::number writes it, with a decimal point in every locale, or "none"
        // when the text is refused.
        QTest::addColumn<QString>("expected");

        QTest::newRow("english decimal") << "en_US"
                                         << "2.5"
                                         << "2.5";
        QTest::newRow("surrounding spaces") << "en_US"
                                            << " 12 "
                                            << "12";
        QTest::newRow("negative") << "en_US"
                                  << "-4"
                                  << "-4";
        QTest::newRow("german decimal comma") << "de_DE"
                                              << "2,5"
                                              << "2.5";
        // In German the point groups thousands and the comma starts the decimals, so this is one
        // thousand and a half.
        QTest::newRow("german thousands") << "de_DE"
                                          << "1.000,5"
                                          << "1000.5";
        QTest::newRow("not a number") << "en_US"
                                      << "abc"
                                      << "none";
        QTest::newRow("empty") << "en_US"
                               << ""
                               << "none";
        // Words for infinity and NaN are refused like any other text, so the rules that take typed
        // numbers are not handed one from a field.
        QTest::newRow("inf") << "en_US"
                             << "inf"
                             << "none";
        QTest::newRow("-inf") << "en_US"
                              << "-inf"
                              << "none";
        QTest::newRow("nan") << "en_US"
                             << "nan"
                             << "none";
        QTest::newRow("german nan") << "de_DE"
                                    << "nan"
                                    << "none";
        // The largest double is about 1.8e308. A larger number is refused and does not turn into
        // infinity.
        QTest::newRow("overflow") << "en_US"
                                  << "1e400"
                                  << "none";
    }

    void parseNumber() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<double> value = EditorRules::parseNumber(text, QLocale(locale));
        // QString::number keeps six significant digits by default, which is enough for the values
        // in the table; the longest, 1000.5, has five.
        QCOMPARE(value ? QString::number(*value) : QStringLiteral("none"), expected);
    }

    // What a field shows reads back as the same number, grouping and digits included.
    void numberTextReadsBack_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("english") << "en_US" << 2.5 << "2.5";
        // The text is shown with a grouping comma, so the parser has to accept grouping too.
        QTest::newRow("english thousands") << "en_US" << 1234.25 << "1,234.25";
        // A double cannot hold -0.1 exactly. The text has to be short and still read back as the
        // same number.
        QTest::newRow("german") << "de_DE" << -0.1 << "-0,1";
        QTest::newRow("whole") << "de_DE" << 3.0 << "3";
        // Both the digits and the decimal sign come from the locale, and the parser has to read
        // them back.
        QTest::newRow("arabic digits") << "ar_EG" << 1.5 << QStringLiteral("١٫٥");
    }

    void numberTextReadsBack() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString shown = EditorRules::numberText(value, QLocale(locale));
        QCOMPARE(shown, text);
        QCOMPARE(EditorRules::parseNumber(shown, QLocale(locale)), std::optional(value));
    }

    // Ranges in seconds; the results in ticks.
    void typedTimes_data() {
        // True tests typedStart and false typedEnd; the duration matters for the end alone.
        QTest::addColumn<bool>("start");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("typed");
        QTest::addColumn<QString>("expected");

        QTest::newRow("start inside") << true << 2.0 << 3.0 << 10.0 << 2.5 << "2500000 3000000";
        // The start stops 1 ms before the end: 3000000 - 1000 = 2999000.
        QTest::newRow("start past the end")
            << true << 2.0 << 3.0 << 10.0 << 5.0 << "2999000 3000000";
        QTest::newRow("start below 0") << true << 2.0 << 3.0 << 10.0 << -4.0 << "0 3000000";
        // The end less 1 ms would be 500 - 1000 = -500 ticks. The lower bound 0 wins, although 0.3
        // ms itself lies inside the range.
        QTest::newRow("start in a range under 1 ms")
            << true << 0.0 << 0.0005 << 10.0 << 0.0003 << "0 500";
        // NaN and both infinities give no range at all when typed. The handles further down move
        // to a bound instead.
        QTest::newRow("start NaN") << true << 2.0 << 3.0 << 10.0 << notANumber << "none";
        QTest::newRow("start +inf") << true << 2.0 << 3.0 << 10.0 << inf << "none";
        QTest::newRow("start -inf") << true << 2.0 << 3.0 << 10.0 << -inf << "none";
        QTest::newRow("end inside") << false << 2.0 << 3.0 << 10.0 << 4.25 << "2000000 4250000";
        QTest::newRow("end before the start")
            << false << 2.0 << 3.0 << 10.0 << 1.0 << "2000000 2001000";
        QTest::newRow("end past the duration")
            << false << 2.0 << 3.0 << 10.0 << 99.0 << "2000000 10000000";
        // The start plus 1 ms is 10000500 ticks, past the track. The duration wins over the
        // minimum length, which leaves a range of 500 ticks.
        QTest::newRow("end when start + 1 ms passes the duration")
            << false << 9.9995 << 10.0 << 10.0 << 3.0 << "9999500 10000000";
        QTest::newRow("end NaN") << false << 2.0 << 3.0 << 10.0 << notANumber << "none";
        QTest::newRow("end +inf") << false << 2.0 << 3.0 << 10.0 << inf << "none";
        QTest::newRow("end -inf") << false << 2.0 << 3.0 << 10.0 << -inf << "none";
    }

    void typedTimes() {
        QFETCH(bool, start);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, duration);
        QFETCH(double, typed);
        QFETCH(QString, expected);
        const AudioRange range = AudioRange::fromSeconds(from, to);
        QCOMPARE(ticks(start ? EditorRules::typedStart(typed, range)
                             : EditorRules::typedEnd(typed, range, duration)),
                 expected);
    }

    void sliderBounds_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("duration");
        QTest::addColumn<EditorRules::SliderBounds>("start");
        QTest::addColumn<EditorRules::SliderBounds>("end");

        using B = EditorRules::SliderBounds;
        // Each slider stops 1 ms from the other: the start at 3 - 0.001 and the end at 2 + 0.001.
        QTest::newRow("2 to 3 of 10") << 2.0 << 3.0 << 10.0 << B{0, 2.999} << B{2.001, 10};
        // The end less 1 ms would be -0.0005 s. The upper bound of the start is held at 0.001, so
        // it stays above the lower one.
        QTest::newRow("under 1 ms") << 0.0 << 0.0005 << 10.0 << B{0, 0.001} << B{0.001, 10};
        // 9.9995 + 0.001 lies past the track, so the lower bound of the end is cut to 10 and the
        // slider has a single position.
        QTest::newRow("start + 1 ms past the duration")
            << 9.9995 << 10.0 << 10.0 << B{0, 9.999} << B{10, 10};
        // With no length the end can only be 0, while the start slider still keeps its span of 1
        // ms.
        QTest::newRow("duration 0") << 0.0 << 0.0 << 0.0 << B{0, 0.001} << B{0, 0};
    }

    void sliderBounds() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, duration);
        QFETCH(EditorRules::SliderBounds, start);
        QFETCH(EditorRules::SliderBounds, end);
        const AudioRange range = AudioRange::fromSeconds(from, to);
        const EditorRules::SliderBounds startBounds = EditorRules::startSliderBounds(range);
        const EditorRules::SliderBounds endBounds = EditorRules::endSliderBounds(range, duration);
        // Compared number by number, because QCOMPARE allows for tiny rounding differences between
        // doubles, as a subtraction such as 3 - 0.001 can leave.
        QCOMPARE(startBounds.from, start.from);
        QCOMPARE(startBounds.to, start.to);
        QCOMPARE(endBounds.from, end.from);
        QCOMPARE(endBounds.to, end.to);
    }

    void handles_data() {
        QTest::addColumn<bool>("start");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");

        // A 10 s track.
        QTest::newRow("start moved") << true << 1.0 << 9.0 << 1.5 << "1500000 9000000";
        QTest::newRow("start past the end") << true << 1.0 << 9.0 << 12.0 << "8999000 9000000";
        QTest::newRow("start before 0") << true << 1.0 << 9.0 << -3.0 << "0 9000000";
        // NaN goes to the lower bound, just as -inf does: 0 for the start, and 1 ms after the
        // start for the end.
        QTest::newRow("start NaN") << true << 1.0 << 9.0 << notANumber << "0 9000000";
        // +inf goes to the upper bound, here 9000000 - 1000 ticks.
        QTest::newRow("start +inf") << true << 1.0 << 9.0 << inf << "8999000 9000000";
        QTest::newRow("start -inf") << true << 1.0 << 9.0 << -inf << "0 9000000";
        QTest::newRow("start in a range under 1 ms is never negative")
            << true << 0.0 << 0.0005 << 0.0003 << "0 500";
        QTest::newRow("end moved") << false << 1.0 << 9.0 << 5.0 << "1000000 5000000";
        // A step of 0.1 s from 9.98 s would pass the track, so the end stops at exactly 10 s.
        QTest::newRow("end stepped past the duration")
            << false << 1.0 << 9.98 << 10.08 << "1000000 10000000";
        QTest::newRow("end before the start") << false << 1.0 << 9.0 << 0.5 << "1000000 1001000";
        QTest::newRow("end NaN") << false << 1.0 << 9.0 << notANumber << "1000000 1001000";
        QTest::newRow("end +inf") << false << 1.0 << 9.0 << inf << "1000000 10000000";
        QTest::newRow("end -inf") << false << 1.0 << 9.0 << -inf << "1000000 1001000";
        // As with typed times, the duration wins over the distance of 1 ms, and 500 ticks remain.
        QTest::newRow("end when start + 1 ms passes the duration")
            << false << 9.9995 << 10.0 << 3.0 << "9999500 10000000";
        // The start can leave a range of no length, as 3 s lies below the limit of 4 s less 1 ms.
        QTest::newRow("start of a range of no length")
            << true << 4.0 << 4.0 << 3.0 << "3000000 4000000";
        // The end cannot go below the start, so the range opens to the smallest length, 1 ms.
        QTest::newRow("end of a range of no length")
            << false << 4.0 << 4.0 << 3.0 << "4000000 4001000";
        QTest::newRow("start of the whole track onto the end")
            << true << 0.0 << 10.0 << 10.0 << "9999000 10000000";
        QTest::newRow("end of the whole track past it")
            << false << 0.0 << 10.0 << 10.1 << "0 10000000";
        // An end dragged onto the start leaves 1 ms, which is 1000 ticks.
        QTest::newRow("end of the whole track onto the start")
            << false << 0.0 << 10.0 << 0.0 << "0 1000";
    }

    void handles() {
        QFETCH(bool, start);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        const AudioRange range = AudioRange::fromSeconds(from, to);
        // The end of the range already limits the start, so only adjustEnd is given the length of
        // the track, 10 s.
        QCOMPARE(ticks(start ? EditorRules::adjustStart(seconds, range)
                             : EditorRules::adjustEnd(seconds, range, 10.0)),
                 expected);
    }

    // A handle's step by key, from how many seconds the least visible move spans at the zoom.
    void handleSteps_data() {
        // In these rows the step is the smallest power of ten that covers the visible move, held
        // between 0.1 and 1e6. A large step is ten times as long.
        QTest::addColumn<double>("visible");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("largeStep");

        // 3 points of a 10 s waveform 600 points wide, then zoomed to 6 times that width.
        QTest::newRow("short track") << 0.05 << 0.1 << 1.0;
        // About 0.0083 s would be covered by a step of 0.01, but 0.1 is the smallest one.
        QTest::newRow("short track zoomed") << 0.05 / 6 << 0.1 << 1.0;
        // An hour on 600 points, then zoomed.
        QTest::newRow("an hour") << 18.0 << 100.0 << 1000.0;
        // 18 / 6 = 3 s, and the next power of ten is 10.
        QTest::newRow("an hour zoomed") << 3.0 << 10.0 << 100.0;
        // A move that is itself a power of ten is not raised to the next one.
        QTest::newRow("exactly a step") << 1.0 << 1.0 << 10.0;
        QTest::newRow("no length") << 0.0 << 0.1 << 1.0;
        // NaN gets the smallest step, as a length of 0 does.
        QTest::newRow("not a number") << notANumber << 0.1 << 1.0;
        // No power of ten covers infinity, so the upper limit is what gives a usable step here.
        QTest::newRow("endless") << inf << 1e6 << 1e7;
    }

    void handleSteps() {
        QFETCH(double, visible);
        // QTEST compares with the named column directly, so the two steps need no QFETCH.
        QTEST(EditorRules::handleStep(visible, false), "step");
        QTEST(EditorRules::handleStep(visible, true), "largeStep");
    }

    void moveByOffset_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");

        // A move past either end is refused and not shortened to the rows that exist.
        QTest::newRow("up on the first") << 0 << -1 << "unchanged";
        QTest::newRow("down on the last") << 2 << 1 << "unchanged";
        QTest::newRow("down on the first") << 0 << 1 << "BAC";
        QTest::newRow("up on the last") << 2 << -1 << "ACB";
        // The two rows change places. Taking A out and putting it in at the end would give "BCA"
        // instead.
        QTest::newRow("two down swaps") << 0 << 2 << "CBA";
        // The row -1 stands for an id that is not in the list.
        QTest::newRow("an unknown id") << -1 << 1 << "unchanged";
    }

    void moveByOffset() {
        QFETCH(int, row);
        QFETCH(int, offset);
        QFETCH(QString, expected);
        const QList<MediaSource> sources = abc();
        // A newly created id matches none of the three sources.
        const QUuid id = row < 0 ? QUuid::createUuid() : sources[row].id;
        QCOMPARE(names(EditorRules::movedBy(sources, id, offset)), expected);
    }

    void moveByDrag_data() {
        QTest::addColumn<QList<qsizetype>>("rows");
        // The gap to drop into, counted before a row is taken out: 0 is above the first of three
        // rows and 3 below the last.
        QTest::addColumn<qsizetype>("destination");
        QTest::addColumn<QString>("expected");

        using Rows = QList<qsizetype>;
        QTest::newRow("first to the end") << Rows{0} << qsizetype(3) << "BCA";
        QTest::newRow("last to the top") << Rows{2} << qsizetype(0) << "CAB";
        // Gap 2 lies before C. Once A is taken out that gap moves up by one, and A lands between B
        // and C.
        QTest::newRow("first before the last") << Rows{0} << qsizetype(2) << "BAC";
        // The gaps 1 and 2 both touch B, so the order stays the same, yet the move counts as
        // accepted.
        QTest::newRow("onto itself") << Rows{1} << qsizetype(1) << "ABC";
        QTest::newRow("just after itself") << Rows{1} << qsizetype(2) << "ABC";
        // A and C are gathered at the gap before B and keep their own order, so B comes last.
        QTest::newRow("two rows together") << Rows{0, 2} << qsizetype(1) << "ACB";
        // The last gap is 3. A destination or a row outside the list refuses the whole move.
        QTest::newRow("destination past the end") << Rows{0} << qsizetype(4) << "unchanged";
        QTest::newRow("a row past the end") << Rows{3} << qsizetype(0) << "unchanged";
        QTest::newRow("a negative row") << Rows{-1} << qsizetype(0) << "unchanged";
    }

    void moveByDrag() {
        QFETCH(QList<qsizetype>, rows);
        QFETCH(qsizetype, destination);
        QFETCH(QString, expected);
        QCOMPARE(names(EditorRules::movedTo(abc(), rows, destination)), expected);
    }
};

// These tests need no window system, so a main with a QCoreApplication is enough.
QTEST_GUILESS_MAIN(EditorRulesTest)
#include "tst_editorrules.moc"
