/*
 * Drives an EditorModel and its trim, listening and source list models on a workspace set up by
 * EditorHarness, then compares the stored draft, the live recipe, the undo stack and the player. A
 * trim edit goes through the trim model into the recipe and from there into a draft write, and the
 * tests count writes from a number noted after the editor was opened. Waveform analysis runs in
 * the background, so those tests poll with the QTRY macros and wait for the global thread pool to
 * empty before they look for cache files.
 */
#include "EditorHarness.h"
#include "EditorTrimModel.h"
#include "Localization.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThreadPool>

#include <algorithm>
#include <limits>

namespace {

// Text form of a range in ticks of one microsecond: 2 s to 3 s reads "2000000 3000000". A missing
// range becomes a value of its own, so it can stand in a test row.
QString ticks(const std::optional<AudioRange>& range) {
    return range ? QStringLiteral("%1 %2").arg(range->start).arg(range->end)
                 : QStringLiteral("none");
}

// Joins the first letters in list order, so a.wav, b.wav and c.wav read "abc" and a whole order is
// compared as one word.
QString names(const QList<MediaSource>& sources) {
    QString text;
    for (const MediaSource& source : sources)
        text += source.originalName.left(1);
    return text;
}

// An empty waveform counts as 0, because max_element would return the end iterator, which must not
// be dereferenced.
float loudest(const QList<float>& peaks) {
    return peaks.isEmpty() ? 0 : *std::max_element(peaks.cbegin(), peaks.cend());
}

// Runs one step of a trim edit, as the view would: "toggle", "typeStart 5", "typeEnd 99",
// "slideStart 2.2 2.4" (one drag), "handles 2.5 3 2.4 3" (one drag reporting two selections),
// "addRange".
void perform(EditorModel& editor, EditorTrimModel& trim, const QString& step) {
    const QStringList words = step.split(u' ');
    const QString action = words.first();
    QList<double> values;
    // These numbers serve the slide and handles steps only. Typed steps pass words[1] on as text,
    // so "abc" or "inf" reaches the trim model's own parsing.
    for (const QString& word : words.mid(1))
        values.append(word == u"nan" ? std::numeric_limits<double>::quiet_NaN() : word.toDouble());
    if (action == u"toggle") {
        trim.setTrimEnabled(!trim.trimEnabled());
    } else if (action == u"typeStart") {
        trim.typeStart(words[1]);
    } else if (action == u"typeEnd") {
        trim.typeEnd(words[1]);
    } else if (action.startsWith(u"slide")) {
        // One checkpoint before the drag and none between its values: all values of a drag share
        // one undo point. It is taken even if no value is accepted afterwards.
        editor.checkpoint();
        for (const double value : values)
            action == u"slideStart" ? trim.slideStart(value) : trim.slideEnd(value);
    } else if (action == u"handles") {
        editor.checkpoint();
        // Values are read in pairs of start and end; the bound i + 1 keeps an unpaired last value
        // from being read past the list.
        for (qsizetype i = 0; i + 1 < values.size(); i += 2)
            trim.setSelection(values[i], values[i + 1]);
    } else if (action == u"addRange") {
        trim.addRange();
    } else {
        // QFAIL returns from this function only. The test is marked as failed, but its caller goes
        // on to the comparisons.
        QFAIL("unknown step");
    }
}

} // namespace

// Each test function builds its own EditorHarness, so sources, history and drafts do not carry
// over from one to the next.
class EditorModelTest : public QObject {
    Q_OBJECT

private slots:
    // A 10 s source trimmed to 2 ... 3 s; each edit writes the draft once per value it stores.
    void trimEdits_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("undoPoints");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("extraRanges");

        QTest::newRow("toggle off") << "toggle" << 1 << 1 << "none" << 0;
        // The start may come no closer to the end than 1 ms: 3000000 - 1000 = 2999000 ticks.
        QTest::newRow("typed start past the end")
            << "typeStart 5" << 1 << 1 << "2999000 3000000" << 0;
        QTest::newRow("typed start below 0") << "typeStart -4" << 1 << 1 << "0 3000000" << 0;
        // The same distance holds the other way round: 2000000 + 1000 = 2001000 ticks.
        QTest::newRow("typed end before the start")
            << "typeEnd 1" << 1 << 1 << "2000000 2001000" << 0;
        // 99 s is cut to the 10 s length of the source.
        QTest::newRow("typed end past the duration")
            << "typeEnd 99" << 1 << 1 << "2000000 10000000" << 0;
        // Here and in the next three rows the text gives no finite number, so the entry is dropped
        // before it can write a draft or leave an undo point.
        QTest::newRow("typed start inf") << "typeStart inf" << 0 << 0 << "2000000 3000000" << 0;
        QTest::newRow("typed start nan") << "typeStart nan" << 0 << 0 << "2000000 3000000" << 0;
        QTest::newRow("typed end -inf") << "typeEnd -inf" << 0 << 0 << "2000000 3000000" << 0;
        QTest::newRow("typed end, no number") << "typeEnd abc" << 0 << 0 << "2000000 3000000" << 0;
        // Three values are stored, hence three writes, but the drag took a single checkpoint.
        QTest::newRow("one start slider drag")
            << "slideStart 2.2 2.4 2.6" << 3 << 1 << "2600000 3000000" << 0;
        // No value is stored, yet the undo point remains, since the checkpoint comes before the
        // first value.
        QTest::newRow("end slider NaN") << "slideEnd nan" << 0 << 1 << "2000000 3000000" << 0;
        // Both selections are written and the later one, 2.4 s to 3 s, stays.
        QTest::newRow("one handle drag")
            << "handles 2.5 3 2.4 3" << 2 << 1 << "2400000 3000000" << 0;
        QTest::newRow("handle selection NaN")
            << "handles nan 3" << 0 << 1 << "2000000 3000000" << 0;
        // Adding a range writes the draft without leaving an undo point; the main range keeps its
        // place and the new one goes into extraRanges.
        QTest::newRow("range added") << "addRange" << 1 << 0 << "2000000 3000000" << 1;
    }

    void trimEdits() {
        QFETCH(QString, step);
        QFETCH(int, writes);
        QFETCH(int, undoPoints);
        QFETCH(QString, range);
        QFETCH(int, extraRanges);

        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 10);
        // Set before the editor opens, so it is the starting point of the edits and not one of the
        // undo points counted below.
        harness.setRange(2, 3);
        EditorModel& editor = harness.open();
        EditorTrimModel trim;
        trim.setEditor(&editor);
        // Rows that type an end past the track rely on this length.
        QCOMPARE(editor.listening()->duration(), 10.0);
        // Importing, setting the range and opening may have written drafts already; only the
        // difference belongs to the step.
        const int before = harness.draftWrites();

        perform(editor, trim, step);
        QCOMPARE(harness.draftWrites() - before, writes);
        QCOMPARE(editor.history().undoStack().size(), undoPoints);
        QCOMPARE(ticks(harness.stored().recipe.range), range);
        // The draft and the live recipe are compared apart, since an edit could show in the model
        // and still be missing from the draft.
        QCOMPARE(ticks(harness.model->recipe().range), range);
        QCOMPARE(harness.stored().recipe.extraRanges.size(), extraRanges);
    }

    // Goes through trim on, trim off, undo and redo, and checks after each that the stored range
    // and the player's selection have followed.
    void trimToggleUndoAndRedo() {
        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 10);
        EditorModel& editor = harness.open();
        EditorTrimModel trim;
        trim.setEditor(&editor);
        PlaybackService& player = *harness.model->playback();
        QSignalSpy history(&editor, &EditorModel::historyChanged);
        const int before = harness.draftWrites();

        trim.setTrimEnabled(true);
        // With no earlier range, switching the trim on selects the whole track, 0 s to 10 s.
        QCOMPARE(ticks(harness.stored().recipe.range), QStringLiteral("0 10000000"));
        QCOMPARE(player.selection(), harness.model->recipe().range);
        QVERIFY(editor.canUndo());
        QVERIFY(trim.trimDetailsVisible());

        trim.setTrimEnabled(false);
        QCOMPARE(ticks(harness.stored().recipe.range), QStringLiteral("none"));
        // Without a trim the player holds no selection at all, not one that spans the track.
        QCOMPARE(player.selection(), std::nullopt);
        QCOMPARE(editor.history().undoStack().size(), 2);

        // One undo leads back to the full range of the first toggle. The untrimmed start lies one
        // more step back.
        editor.undo();
        QCOMPARE(ticks(harness.stored().recipe.range), QStringLiteral("0 10000000"));
        QCOMPARE(player.selection(), harness.model->recipe().range);
        QVERIFY(editor.canRedo());
        editor.redo();
        QCOMPARE(ticks(harness.stored().recipe.range), QStringLiteral("none"));
        QCOMPARE(player.selection(), std::nullopt);
        // Two toggles, one undo and one redo make four: undo and redo write the draft and report a
        // history change just as an edit does.
        QCOMPARE(harness.draftWrites() - before, 4);
        QCOMPARE(history.count(), 4);
    }

    // A source never stays on a track it lacks: track 2 of a two-track file, then a one-track
    // file as the first selected source, brings the recipe back to track 0 with its length and
    // waveform; so does a recipe that names a track the shown source lacks.
    void missingTrackSeededAsTheFirst() {
        EditorHarness harness;
        const std::vector<float> tone = makeTone(8000 * 3, 1, 8000, 440, 0.5f);
        const QString path = harness.media.twoTracks(QStringLiteral("two.m4a"), tone, 1, tone, 1,
                                                     8000, QStringLiteral("eng"));
        awaitTask(harness.model->importURLs({QUrl::fromLocalFile(path)}));
        const MediaSource two = harness.model->sources().last();
        QCOMPARE(two.tracks.size(), 2);
        EditorModel& editor = harness.open();
        EditorListeningModel& listening = *editor.listening();
        EditorTrimModel trim;
        trim.setEditor(&editor);
        listening.setTrackIndex(1);
        QCOMPARE(harness.stored().recipe.trackIndex, 1);

        const MediaSource one = harness.import(QStringLiteral("one.wav"), 5);
        // This call alone has to bring the track index back into range; the recipe still names
        // track 1 when the one-track file becomes the first source.
        harness.model->setSources({one, two});
        QCOMPARE(harness.model->recipe().trackIndex, 0);
        // The corrected index reaches the draft too, so the stored recipe does not go on naming a
        // track that the source lacks.
        QCOMPARE(harness.stored().recipe.trackIndex, 0);
        QCOMPARE(editor.listening()->duration(), 5.0);
        QVERIFY(!listening.trackPickerVisible());
        trim.setTrimEnabled(true);
        QVERIFY(trim.trimDetailsVisible());
        // The new source is analysed in the background, so the test polls until the waveform is
        // complete.
        QTRY_COMPARE(editor.listening()->waveFraction(), 1.0);
        QVERIFY(!editor.listening()->waveError());

        ConversionRecipe recipe = harness.model->recipe();
        // Index 3 does not exist in one.wav. A recipe handed over as a whole is corrected like one
        // left behind by a change of sources.
        recipe.trackIndex = 3;
        harness.model->setRecipe(recipe);
        QCOMPARE(harness.model->recipe().trackIndex, 0);
        QCOMPARE(editor.listening()->duration(), 5.0);
    }

    // Moves, deselects and removes rows of a list of three, and checks the draft writes, the
    // stored order and the row signals that a view would receive.
    void sourceMovesAndRemoval() {
        EditorHarness harness;
        const MediaSource a = harness.import(QStringLiteral("a.wav"), 1);
        const MediaSource b = harness.import(QStringLiteral("b.wav"), 2);
        const MediaSource c = harness.import(QStringLiteral("c.wav"), 3);
        EditorModel& editor = harness.open();
        EditorSourceList& list = *editor.sources();
        // Listens to the list and checks its row signals and indexes at each change. It has to
        // exist before the first move, and it reports problems as test failures.
        const QAbstractItemModelTester tester(
            &list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        // Gives the writes since the previous call: exchange returns the old count and keeps the
        // current one, so every call starts a new count.
        auto writes = [&, before = harness.draftWrites()]() mutable {
            return harness.draftWrites() - std::exchange(before, harness.draftWrites());
        };
        // Reads the order through the model's role, as a view would, while names() reads it from
        // the stored draft.
        const auto rowNames = [&] {
            QString text;
            for (int row = 0; row < list.rowCount(); ++row)
                text += list.data(list.index(row), EditorSourceList::nameRole).toString().left(1);
            return text;
        };
        QCOMPARE(editor.listening()->duration(), 1.0);

        // Row a is already first and c already last, so both moves are refused and nothing is
        // written.
        editor.moveUp(uuidText(a.id));
        editor.moveDown(uuidText(c.id));
        QCOMPARE(writes(), 0);
        editor.moveDown(uuidText(a.id));
        QCOMPARE(writes(), 1);
        QCOMPARE(names(harness.stored().sources), QStringLiteral("bac"));
        // The order is "bac" by now, so row 2 is c, and moving it to row 0 gives "cba".
        editor.moveRow(2, 0);
        QCOMPARE(writes(), 1);
        QCOMPARE(names(harness.stored().sources), QStringLiteral("cba"));
        QCOMPARE(rowNames(), QStringLiteral("cba"));
        // Only the two accepted moves are announced; the refused ones send no signal.
        QCOMPARE(moved.count(), 2);
        QCOMPARE(editor.listening()->duration(), 3.0); // c is the first selected source now

        const ConversionRecipe recipe = harness.model->recipe();
        editor.setSelected(uuidText(b.id), false);
        QCOMPARE(writes(), 1);
        QVERIFY(!harness.stored().selectedIDs.contains(b.id));
        QCOMPARE(changed.count(), 1);
        // In the order "cba", b stands in row 1.
        QCOMPARE(changed.first().first().value<QModelIndex>().row(), 1);
        QVERIFY(!list.data(list.index(1), EditorSourceList::selectedRole).toBool());
        // The first selected source is still c, so the recipe does not change. Neither the moves
        // nor the selection have left an undo point.
        QCOMPARE(harness.model->recipe(), recipe);
        QVERIFY(!editor.canUndo());

        // This takes away the source being shown. As b is deselected, a becomes the first selected
        // one and the duration goes from 3 s to 1 s.
        editor.removeSource(uuidText(c.id));
        QCOMPARE(writes(), 2);
        QCOMPARE(names(harness.stored().sources), QStringLiteral("ba"));
        QVERIFY(!harness.stored().selectedIDs.contains(c.id));
        // Removal takes the source out of the draft; its file stays in the workspace.
        QVERIFY(QFileInfo::exists(harness.model->workspace().sourceURL(c)));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(rowNames(), QStringLiteral("ba"));
        QCOMPARE(editor.listening()->duration(), 1.0);
        // Each change came as its own row signal. A reset would make a view forget its current row
        // and scroll position.
        QCOMPARE(reset.count(), 0);
    }

    void frameFollowsTheModel() {
        EditorHarness harness;
        const MediaSource a = harness.import(QStringLiteral("a.wav"), 1);
        const MediaSource b = harness.import(QStringLiteral("b.wav"), 1);
        EditorModel& editor = harness.open();
        // Nothing is selected, but both sources are still in the list, so the narrow editor shows
        // the empty state together with the sources section.
        harness.select({});
        QVERIFY(editor.emptyStateVisible());
        QVERIFY(editor.sourcesSectionVisible());
        QVERIFY(!editor.listenVisible());
        QVERIFY(!editor.convertEnabled());
        QVERIFY(editor.mergeToggleVisible());
        QCOMPARE(editor.title(), L(QStringLiteral("edit")));

        QSignalSpy frame(&editor, &EditorModel::frameChanged);
        editor.setWide(true);
        QVERIFY(editor.sidebarVisible());
        // In the wide layout the sidebar is visible and the sources section is not.
        QVERIFY(!editor.sourcesSectionVisible());
        harness.select({a});
        harness.model->setMerge(true);
        QVERIFY(!editor.emptyStateVisible());
        QVERIFY(editor.listenVisible());
        QVERIFY(editor.convertEnabled());
        // One selected source is never merged: the flag waits for a second one.
        QVERIFY(!editor.mergeVisible());
        QCOMPARE(editor.title(), L(QStringLiteral("edit")));
        QCOMPARE(editor.convertTitle(), L(QStringLiteral("convert.action")));
        QCOMPARE(editor.convertLabel(), L(QStringLiteral("convert.action")));
        // The merge flag is already set; selecting a second source is what turns title and button
        // to merging.
        harness.select({a, b});
        QVERIFY(editor.mergeVisible());
        QCOMPARE(editor.title(), L(QStringLiteral("audio.merge")));
        QCOMPARE(editor.convertTitle(), L(QStringLiteral("merge.action")));
        // One signal for each change since the spy was made: setWide, the selection of a,
        // setMerge, and the selection of a and b.
        QCOMPARE(frame.count(), 4);
    }

    // The analysis of a source is dropped when another becomes the first selected one, even
    // while a report of it is on its way: nothing of it is shown or stored.
    void waveformRestartsWhenTheSourceChanges() {
        EditorHarness harness;
        const MediaSource tone = harness.import(QStringLiteral("tone.wav"), 10);
        // The amplitude 0 makes this source silent, so a peak above 0 after the switch could only
        // come from the tone.
        const MediaSource quiet = harness.import(QStringLiteral("quiet.wav"), 4, 0.0f);
        harness.select({tone});
        EditorModel& editor = harness.open();
        bool switched = false;
        float loudestAfterSwitch = 0;
        // The switch happens inside the first report that carries peaks, while the analysis of the
        // tone is still under way. Later reports only add to the loudest peak seen.
        connect(editor.listening(), &EditorListeningModel::waveformChanged, this, [&] {
            if (switched) {
                loudestAfterSwitch =
                    std::max(loudestAfterSwitch, loudest(editor.listening()->waveform()));
            } else if (!editor.listening()->waveform().isEmpty()) {
                // Makes sure that the analysis is unfinished; otherwise there would be nothing
                // left to drop.
                QVERIFY(editor.listening()->waveFraction() < 1);
                QVERIFY(loudest(editor.listening()->waveform()) > 0.4f);
                // Set before the selection changes, because a report sent from within that call
                // already has to count as one after the switch.
                switched = true;
                harness.select({quiet});
                QVERIFY(editor.listening()->waveform().isEmpty());
                QCOMPARE(editor.listening()->waveFraction(), 0.0);
            }
        });

        QTRY_COMPARE(editor.listening()->waveFraction(), 1.0);
        QVERIFY(switched);
        QCOMPARE(editor.listening()->waveform().size(), 8192);
        QCOMPARE(loudestAfterSwitch, 0.0f);
        QVERIFY(!editor.listening()->waveError());
        QVERIFY(QFileInfo::exists(harness.waveCache(quiet)));
        // The dropped analysis has to leave the pool first. Looking earlier would find no cache
        // file even if the task were still about to write one.
        QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QVERIFY(!QFileInfo::exists(harness.waveCache(tone)));
    }

    // An editor that goes while its analysis runs cancels it: the decoding stops, stores
    // nothing, and reports to nobody.
    void destroyedEditorCancelsItsAnalysis() {
        EditorHarness harness;
        const MediaSource tone = harness.import(QStringLiteral("tone.wav"), 10);
        EditorModel& editor = harness.open();
        // The reference named editor must not be used once reset has run, neither here nor below,
        // so the wait checks harness.editor instead.
        connect(editor.listening(), &EditorListeningModel::waveformChanged, this, [&] {
            if (!editor.listening()->waveform().isEmpty())
                harness.editor.reset();
        });
        QTRY_VERIFY(!harness.editor);
        // As long as a task is running it could still write the cache file, so its absence means
        // something only when the pool is empty.
        QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QVERIFY(!QFileInfo::exists(harness.waveCache(tone)));

        // Left alone, the same analysis finishes and is kept.
        EditorModel& again = harness.open();
        // Shows that the file was missing because of the cancelling and not because this source
        // cannot be analysed.
        QTRY_COMPARE(again.listening()->waveFraction(), 1.0);
        QVERIFY(QFileInfo::exists(harness.waveCache(tone)));
    }

    void unreadableSourceShowsNoWaveform() {
        EditorHarness harness;
        const MediaSource tone = harness.import(QStringLiteral("tone.wav"), 10);
        // Empties the imported file before the editor opens, so the analysis finds nothing to
        // decode.
        QFile::resize(harness.model->workspace().sourceURL(tone), 0);
        EditorModel& editor = harness.open();
        QTRY_VERIFY(editor.listening()->waveError());
        QVERIFY(editor.listening()->waveform().isEmpty());
        // The failure stays with the waveform; the model's own error is left unset.
        QVERIFY(!harness.model->error());
    }
};

// Provides a main with a QCoreApplication: the event loop that the waiting tests need, without a
// window system.
QTEST_GUILESS_MAIN(EditorModelTest)
#include "tst_editormodel.moc"
