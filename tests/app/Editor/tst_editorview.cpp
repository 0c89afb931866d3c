/*
 * Tests the editor sheet from end to end: its layout, its waveform and playback, trimming, the
 * list of sources, converting and its alerts. An Editor holds the app, a temporary folder for
 * fixtures and a disk that counts draft writes and can hold a render. A test imports tones, opens
 * the sheet, acts by mouse and keys, and mostly checks the draft read back from disk, so that a
 * change counts only once it has been saved. The main function at the end sets the region before
 * the application exists, and the expected number texts rest on that.
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "AwaitTask.h"
#include "EditorHarness.h"
#include "Localization.h"
#include "MediaFixtures.h"
#include "QueueDocuments.h"
#include "RenderTable.h"
#include "Tone.h"
#include "UuidText.h"
#include "WaveformService.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

// The editor sheet in the real window. The device's region writes numbers with a decimal comma
// while the interface stays English (see main), so typed times follow the device.
namespace {

// The members' order matters. Media needs the folder's path and the app needs the disk, so both
// come first, and as members are destroyed in reverse, the app goes while its disk and folder
// still exist.
struct Editor {
    explicit Editor(QSize size = {1040, 1400}) : app(size, {}, disk) {
        app.settings().setLanguage(QStringLiteral("en"));
    }

    // A mono tone imported as a picked file is; the import selects it and opens the editor. Its
    // loudness swells and fades every few seconds, so that its waveform has a shape.
    MediaSource import(const QString& name, double seconds,
                       MediaFixtures::Format format = MediaFixtures::Format::wav) {
        // At 8,000 frames a second a 10-second tone has just 80,000 samples to analyse. Opus works
        // at 48 kHz, so its fixtures are made at that rate.
        const int rate = format == MediaFixtures::Format::opus ? 48000 : 8000;
        std::vector<float> samples = makeTone(qint64(seconds * rate), 1, rate, 440, 1);
        // The tone is made at full scale and then scaled between 0.15 and 0.9, so it is never
        // silent and never clips. The swell repeats about every 2.9 seconds, which is pi divided
        // by 1.1. With one channel the sample index is also the frame index, so dividing it by the
        // rate gives seconds.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] *= float(0.15 + 0.75 * std::abs(std::sin(double(i) / rate * 1.1)));
        const QString path = media.write(name, format, samples, rate, 1);
        awaitTask(app.model().importURLs({QUrl::fromLocalFile(path)}));
        const QList<MediaSource> sources = app.model().sources();
        // This function returns a value, so the QVERIFY macros with their bare return can't be
        // used. Comparing the last name catches an import that ended without adding the file.
        if (sources.isEmpty() || sources.last().originalName != name)
            qFatal("the import of %s failed", qPrintable(name));
        return sources.last();
    }

    // The editor open with its waveform drawn in full.
    void openAndSettle() {
        // The order counts: the listening model is reached through the editor's view, so the sheet
        // has to be open before its progress can be read. A fraction of 1 means the analysis is
        // complete.
        app.model().setShowEditor(true);
        QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
        QTRY_COMPARE(listening()->waveFraction(), 1.0);
    }

    // Gives null while the view isn't there, instead of failing, so that listening() can pass the
    // null on.
    QObject* editor() const {
        QObject* view = app.find(QStringLiteral("editorView"));
        return view ? view->findChild<EditorModel*>() : nullptr;
    }
    // qobject_cast of a null pointer is null, so a closed editor gives null here without a check
    // of its own.
    EditorListeningModel* listening() const {
        auto* model = qobject_cast<EditorModel*>(editor());
        return model ? model->listening() : nullptr;
    }
    // Lets pending saves land and then reads the draft from the workspace. The tests compare
    // against this and not the model, which shows that the change was written too.
    EditorDraft stored() const {
        app.model().finishDraftSaves();
        return QueueDocuments::readDraft(app.model().workspace());
    }
    // The writes of "draft.json" so far, once the model's saves have landed.
    int draftWrites() const {
        // Without this the count could be read before a save that is already under way, and a
        // later comparison would be off by one.
        app.model().finishDraftSaves();
        return disk->draftWrites;
    }
    QStringList storedNames() const {
        QStringList names;
        for (const MediaSource& source : stored().sources)
            names.append(source.originalName);
        return names;
    }
    // In window coordinates, as QTest's mouse events want them. The item must exist, so the tests
    // wait for it to show first.
    QPoint centreOf(const QString& name) const {
        QQuickItem* item = app.item(name);
        return item->mapToScene(item->boundingRect().center()).toPoint();
    }
    // Reads text unless told otherwise; buttons keep theirs in title or label, and the combo box
    // shows its choice as currentText.
    QString text(const QString& name, const char* property = "text") const {
        return app.find(name)->property(property).toString();
    }

    QTemporaryDir folder;
    MediaFixtures media{folder.path()};
    // Counts the draft's writes and can hold an Opus preview's render.
    std::shared_ptr<EditorDisk> disk = std::make_shared<EditorDisk>();
    AppHarness app;
};

// Returns an optional, so that the result can be compared directly with the recipe's range, which
// is empty when trimming is off.
std::optional<AudioRange> range(double start, double end) {
    return AudioRange::fromSeconds(start, end);
}

} // namespace

// Each test builds its own Editor and so starts with an empty draft and no undo points. The slots
// ending in _data fill the rows for the test of the same name.
class EditorViewTest : public QObject {
    Q_OBJECT

private slots:
    void layoutFollowsWidthAndSelection_data();
    void layoutFollowsWidthAndSelection();
    void mergeRetitlesTheEditor();
    void waveformArrivesThenPlaysAndPauses();
    void handleDragWritesTheRangeAndUndoRedo();
    void typedTimesInTheDeviceFormat_data();
    void typedTimesInTheDeviceFormat();
    void trimToggleAndExtraRanges();
    void sourcesReorderByButtonsAndHandles();
    void longSourceNamesEndInAnEllipsis();
    void convertShowsTheQueueOverTheEditor();
    void closeWhilePlayLoadsPlaysNothing();
    void trimHandlesDrawTheirGlyphOnAccent();
    void pickerArrowsStayClearOfTheirText_data();
    void pickerArrowsStayClearOfTheirText();
    void oneAlertAtATime();
    void trackPickerReloadsTheWaveform();
    void convertRefusesSettingsByName_data();
    void convertRefusesSettingsByName();
    void renders_data();
    void renders();
};

void EditorViewTest::layoutFollowsWidthAndSelection_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("selected");
    QTest::newRow("wide, selected") << 1040 << true;
    QTest::newRow("wide, nothing selected") << 1040 << false;
    QTest::newRow("narrow, selected") << 420 << true;
    QTest::newRow("narrow, nothing selected") << 420 << false;
}

void EditorViewTest::layoutFollowsWidthAndSelection() {
    QFETCH(int, width);
    QFETCH(bool, selected);
    Editor editor({width, 1400});
    editor.import(QStringLiteral("tone.wav"), 4);
    // The import has just selected the source, so the unselected rows have to clear that before
    // the editor opens.
    if (!selected)
        editor.app.model().setSelectedIDs({});
    editor.app.model().setShowEditor(true);
    QTRY_VERIFY(editor.app.opened(QStringLiteral("editorSheet")));

    // 720 is the width at which the layout changes. The rows lie on either side of it: 1040 gets
    // the sidebar, 420 does not.
    const bool wide = width >= 720;
    QCOMPARE(editor.app.shows(QStringLiteral("editorSidebar")), wide);
    // One list of the sources, in the sidebar or at the top of the form.
    QVERIFY(editor.app.shows(QStringLiteral("sourceList")));
    QQuickItem* list = editor.app.item(QStringLiteral("sourceList"));
    QQuickItem* form = editor.app.item(QStringLiteral("editorForm"));
    // Being inside the form or not tells the two layouts apart: the list moves into the form
    // exactly when there is no sidebar for it.
    QCOMPARE(form->isAncestorOf(list), !wide);
    QCOMPARE(editor.app.shows(QStringLiteral("editorEmptyState")), !selected);
    QCOMPARE(editor.app.shows(QStringLiteral("transport")), selected);
    QCOMPARE(editor.app.shows(QStringLiteral("trimToggle")), selected);
    // The button stays in place with nothing selected and is merely disabled, so it is its state
    // that is checked and not its presence.
    QCOMPARE(editor.app.item(QStringLiteral("convertButton"))->isEnabled(), selected);
    // One source: no merge switch, no edit mode.
    QVERIFY(!editor.app.shows(QStringLiteral("mergeToggle")));
    QVERIFY(!editor.app.shows(QStringLiteral("editSources")));
}

// The switch has to change three things together: the model, the stored draft, and the wording of
// both the page title and the convert button.
void EditorViewTest::mergeRetitlesTheEditor() {
    Editor editor;
    editor.import(QStringLiteral("a.wav"), 2);
    editor.import(QStringLiteral("b.wav"), 2);
    editor.openAndSettle();
    QObject* page = editor.app.find(QStringLiteral("editorView"));
    QCOMPARE(page->property("title").toString(), L(QStringLiteral("edit")));
    QCOMPARE(editor.text(QStringLiteral("convertButton"), "title"),
             L(QStringLiteral("convert.action")));
    editor.app.click(QStringLiteral("mergeToggle"));
    QVERIFY(editor.app.model().merge());
    QVERIFY(editor.stored().merge);
    QCOMPARE(page->property("title").toString(), L(QStringLiteral("audio.merge")));
    QCOMPARE(editor.text(QStringLiteral("convertButton"), "title"),
             L(QStringLiteral("merge.action")));
}

void EditorViewTest::waveformArrivesThenPlaysAndPauses() {
    Editor editor;
    const MediaSource tone = editor.import(QStringLiteral("tone.wav"), 10);
    editor.openAndSettle();
    QTRY_VERIFY(editor.app.shows(QStringLiteral("listenWaveform")));
    // The 80,000 samples of the tone come down to 8,192 values for drawing.
    QCOMPARE(editor.app.find(QStringLiteral("audioWaveform"))
                 ->property("values")
                 .value<QList<float>>()
                 .size(),
             8192);
    QVERIFY(!editor.app.shows(QStringLiteral("waveformLoading")));

    PlaybackService& player = *editor.app.model().playback();
    editor.app.click(QStringLiteral("playButton"));
    QTRY_VERIFY(player.isPlaying());
    // A WAV source plays from its own file in the workspace, without a rendered preview in
    // between.
    QCOMPARE(player.loadedURL(), editor.app.model().workspace().sourceURL(tone));
    QTRY_COMPARE(editor.text(QStringLiteral("playButton"), "label"), L(QStringLiteral("pause")));
    editor.app.click(QStringLiteral("playButton"));
    QTRY_VERIFY(!player.isPlaying());
    QCOMPARE(editor.text(QStringLiteral("playButton"), "label"), L(QStringLiteral("play")));
    // The skip has to land on the end of the 10-second tone, and the position shown has to follow
    // as 0:10.
    editor.app.click(QStringLiteral("skipForward"));
    QTRY_COMPARE(player.position(), 10.0);
    QTRY_COMPARE(editor.text(QStringLiteral("playPosition")), QStringLiteral("0:10"));
    QVERIFY(!editor.app.model().error());
}

void EditorViewTest::handleDragWritesTheRangeAndUndoRedo() {
    Editor editor;
    editor.import(QStringLiteral("tone.wav"), 10);
    editor.openAndSettle();
    // Importing and opening make no undo points, so the counting below starts from none.
    QVERIFY(!editor.app.item(QStringLiteral("undoButton"))->isEnabled());
    editor.app.click(QStringLiteral("trimToggle"));
    // Switching trimming on starts with the whole file as the range, 0 to 10 seconds.
    QCOMPARE(editor.stored().recipe.range, range(0, 10));
    QTRY_VERIFY(editor.app.shows(QStringLiteral("trimStartHandle")));

    // Dragged to three tenths of the canvas, the start stands at three tenths of the duration.
    QQuickItem* canvas = editor.app.item(QStringLiteral("audioWaveform"));
    const QPoint from = editor.centreOf(QStringLiteral("trimStartHandle"));
    // The drag is aimed at a share of the canvas and not at a fixed pixel, so the expected 3
    // seconds hold at any width of the window.
    const QPoint to = canvas->mapToScene({canvas->width() * 0.3, canvas->height() / 2}).toPoint();
    QTest::mousePress(editor.app.window(), Qt::LeftButton, {}, from);
    // A stop halfway makes the movement arrive as several events, as a real drag does.
    QTest::mouseMove(editor.app.window(), (from + to) / 2);
    QTest::mouseMove(editor.app.window(), to);
    QTest::mouseRelease(editor.app.window(), Qt::LeftButton, {}, to);
    const std::optional<AudioRange> dragged = editor.stored().recipe.range;
    QVERIFY(dragged);
    // What one pixel is worth in seconds: on a canvas 800 wide it would be 0.0125. The target was
    // rounded to whole pixels, so the start can't be expected any closer to 3 than that.
    const double secondsPerPixel = 10 / canvas->width();
    QVERIFY2(qAbs(dragged->startSeconds() - 3) <= secondsPerPixel,
             qPrintable(QString::number(dragged->startSeconds())));
    QCOMPARE(dragged->endSeconds(), 10.0);
    // The player has to follow the drag too, so that listening covers the same stretch as the
    // recipe.
    QCOMPARE(editor.app.model().playback()->selection(), dragged);

    // The toggle and the drag made one undo point each.
    editor.app.click(QStringLiteral("undoButton"));
    QCOMPARE(editor.stored().recipe.range, range(0, 10));
    // The second undo takes back the toggle itself, which leaves no range at all. Two redos then
    // have to bring back the dragged range exactly.
    editor.app.click(QStringLiteral("undoButton"));
    QCOMPARE(editor.stored().recipe.range, std::nullopt);
    QTRY_VERIFY(!editor.app.item(QStringLiteral("undoButton"))->isEnabled());
    editor.app.click(QStringLiteral("redoButton"));
    editor.app.click(QStringLiteral("redoButton"));
    QCOMPARE(editor.stored().recipe.range, dragged);
    QTRY_VERIFY(!editor.app.item(QStringLiteral("redoButton"))->isEnabled());
}

void EditorViewTest::typedTimesInTheDeviceFormat_data() {
    // The last column tells whether typing made an undo point of its own: 2 when it changed the
    // range, 1 when only the toggle's is there.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("undoPoints");
    // From the range 2 to 3 seconds of a 10-second file; the toggle made one undo point.
    QTest::newRow("start with a comma") << "trimStartField"
                                        << "2,5" << 2.5 << 3.0 << "2,5" << 2;
    // The two ends stay at least a thousandth of a second apart. A start of 5 against an end of 3
    // becomes 2.999, and an end of 1 against a start of 2 becomes 2.001. The outer limits are 0
    // and the file's length, so -4 gives 0 and 99 gives 10.
    QTest::newRow("start past the end") << "trimStartField"
                                        << "5" << 2.999 << 3.0 << "2,999" << 2;
    QTest::newRow("start below 0") << "trimStartField"
                                   << "-4" << 0.0 << 3.0 << "0" << 2;
    QTest::newRow("end before the start") << "trimEndField"
                                          << "1" << 2.0 << 2.001 << "2,001" << 2;
    QTest::newRow("end past the duration") << "trimEndField"
                                           << "99" << 2.0 << 10.0 << "10" << 2;
    // Text that gives no finite number leaves the range alone, and the field goes back to the
    // value it had.
    QTest::newRow("not a number") << "trimStartField"
                                  << "abc" << 2.0 << 3.0 << "2" << 1;
    QTest::newRow("infinite") << "trimEndField"
                              << "inf" << 2.0 << 3.0 << "3" << 1;
}

void EditorViewTest::typedTimesInTheDeviceFormat() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, shown);
    QFETCH(int, undoPoints);
    Editor editor;
    editor.import(QStringLiteral("tone.wav"), 10);
    editor.openAndSettle();
    editor.app.click(QStringLiteral("trimToggle"));
    // Set on the model and not through the editor's controls, so this range makes no undo point
    // and the toggle's stays the latest until something is typed.
    ConversionRecipe recipe = editor.app.model().recipe();
    recipe.range = range(2, 3);
    editor.app.model().setRecipe(recipe);

    const QString input = field + QStringLiteral("Input");
    editor.app.click(input);
    // Keys go to whatever has the focus, so typing before the field has it would send them
    // elsewhere.
    QTRY_VERIFY(editor.app.item(input)->hasActiveFocus());
    editor.app.press(Qt::Key_A, Qt::ControlModifier);
    for (const QChar typedKey : typed)
        QTest::keyClick(editor.app.window(), typedKey.toLatin1());
    editor.app.press(Qt::Key_Return);
    QCOMPARE(editor.stored().recipe.range, range(start, end));
    // The field writes its value back in the device's format: 2.999 appears as 2,999 with a
    // decimal comma, and a whole 10 without any decimals.
    QCOMPARE(editor.text(input), shown);
    QCOMPARE(editor.editor()->property("canUndo").toBool(), true);
    // After 2,5 was typed, this goes back to 2 to 3 seconds and a range remains. After abc it
    // takes back the toggle, and none does.
    editor.app.click(QStringLiteral("undoButton"));
    // Undone back to the range set before typing, or to no range where typing changed nothing.
    QCOMPARE(editor.stored().recipe.range.has_value(), undoPoints == 2);
}

void EditorViewTest::trimToggleAndExtraRanges() {
    Editor editor;
    editor.import(QStringLiteral("tone.wav"), 10);
    editor.openAndSettle();
    QVERIFY(!editor.app.shows(QStringLiteral("trimDetails")));
    editor.app.click(QStringLiteral("trimToggle"));
    QTRY_VERIFY(editor.app.shows(QStringLiteral("trimDetails")));
    QCOMPARE(editor.text(QStringLiteral("trimEndFieldInput")), QStringLiteral("10"));

    // One drag of a slider, however many values it writes, makes one undo point.
    EditorModel* model = qobject_cast<EditorModel*>(editor.editor());
    // The toggle alone so far. The drag below has to raise this to 2 and no further.
    QCOMPARE(model->history().undoStack().size(), 1);
    QQuickItem* slider = editor.app.item(QStringLiteral("trimEndSlider"));
    // The knob is reached through the slider's handle property, and the press has to start on it
    // for the movement to count as a drag.
    QQuickItem* knob = slider->property("handle").value<QQuickItem*>();
    const QPoint from = knob->mapToScene(knob->boundingRect().center()).toPoint();
    const QPoint to = slider->mapToScene({slider->width() / 2, slider->height() / 2}).toPoint();
    QTest::mousePress(editor.app.window(), Qt::LeftButton, {}, from);
    // Four moves of a quarter of the way each, so that the slider writes several values between
    // press and release.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(editor.app.window(), from + (to - from) * step / 4);
    QTest::mouseRelease(editor.app.window(), Qt::LeftButton, {}, to);
    QCOMPARE(model->history().undoStack().size(), 2);
    const std::optional<AudioRange> slid = editor.stored().recipe.range;
    // Let go at the middle of a slider over 10 seconds, the end should stand near 5. The wide
    // limits allow for the knob's own width at both ends.
    QVERIFY(slid && slid->endSeconds() > 3 && slid->endSeconds() < 7);
    QCOMPARE(slid->startSeconds(), 0.0);

    editor.app.click(QStringLiteral("addRange"));
    editor.app.click(QStringLiteral("addRange"));
    // Adding a range copies the current one, so two clicks give two equal copies of what the
    // slider set.
    QCOMPARE(editor.stored().recipe.extraRanges, (QList<AudioRange>{*slid, *slid}));
    QTRY_VERIFY(editor.app.shows(QStringLiteral("extraRange1")));
    editor.app.click(QStringLiteral("removeExtraRange0"));
    QCOMPARE(editor.stored().recipe.extraRanges.size(), 1);

    // Off hides the rows but keeps what they hold.
    editor.app.click(QStringLiteral("trimToggle"));
    QCOMPARE(editor.stored().recipe.range, std::nullopt);
    QTRY_VERIFY(!editor.app.shows(QStringLiteral("extraRange0")));
    QCOMPARE(editor.stored().recipe.extraRanges.size(), 1);
}

void EditorViewTest::sourcesReorderByButtonsAndHandles() {
    Editor editor;
    editor.import(QStringLiteral("A.wav"), 1);
    editor.import(QStringLiteral("B.wav"), 2);
    editor.import(QStringLiteral("C.wav"), 3);
    editor.openAndSettle();
    const QStringList abc{"A.wav", "B.wav", "C.wav"};
    QCOMPARE(editor.storedNames(), abc);

    // At the ends the buttons do nothing and write nothing.
    const int writes = editor.draftWrites();
    // These are the first row's up button and the last row's down button, where there is nowhere
    // to go.
    editor.app.click(QStringLiteral("moveUp0"));
    editor.app.click(QStringLiteral("moveDown2"));
    QCOMPARE(editor.draftWrites(), writes);
    editor.app.click(QStringLiteral("moveDown0"));
    QCOMPARE(editor.storedNames(), (QStringList{"B.wav", "A.wav", "C.wav"}));
    // Exactly one write for a move. Saving twice would not show in the order, but it does in the
    // count.
    QCOMPARE(editor.draftWrites(), writes + 1);
    // The first selected source is the one shown.
    QTRY_COMPARE(editor.text(QStringLiteral("sourceName")), QStringLiteral("B.wav"));

    // In edit mode C is dragged by its handle above the first row.
    QVERIFY(!editor.app.shows(QStringLiteral("dragHandle2")));
    editor.app.click(QStringLiteral("editSources"));
    QTRY_VERIFY(editor.app.shows(QStringLiteral("dragHandle2")));
    const QPoint from = editor.centreOf(QStringLiteral("dragHandle2"));
    // Ten pixels above the centre of the first row's handle falls in the row's upper half, so the
    // drop goes before that row and not after it.
    const QPoint to = editor.centreOf(QStringLiteral("dragHandle0")) - QPoint(0, 10);
    QTest::mousePress(editor.app.window(), Qt::LeftButton, {}, from);
    QTest::mouseMove(editor.app.window(), (from + to) / 2);
    QTest::mouseMove(editor.app.window(), to);
    // The marker shows that the list has taken up the drag, and it has to be seen before the
    // button is let go.
    QTRY_VERIFY(editor.app.shows(QStringLiteral("dropMarker")));
    QTest::mouseRelease(editor.app.window(), Qt::LeftButton, {}, to);
    QCOMPARE(editor.storedNames(), (QStringList{"C.wav", "B.wav", "A.wav"}));
    // One more write for the whole drag, however many moves it took.
    QCOMPARE(editor.draftWrites(), writes + 2);
    QTRY_COMPARE(editor.text(QStringLiteral("sourceName")), QStringLiteral("C.wav"));

    // A removed source leaves the list and the selection; a deselected one only the selection.
    editor.app.click(QStringLiteral("removeSource0"));
    // C stands in the first row after the drag, so removing row 0 leaves B and A.
    QCOMPARE(editor.storedNames(), (QStringList{"B.wav", "A.wav"}));
    editor.app.click(QStringLiteral("sourceSelected0"));
    // B is now the first row. Deselecting it leaves A alone selected, the second of the two
    // sources, while both stay in the list.
    QCOMPARE(editor.stored().selectedIDs, (QSet<QUuid>{editor.app.model().sources()[1].id}));
    QTRY_COMPARE(editor.text(QStringLiteral("sourceName")), QStringLiteral("A.wav"));
}

// In edit mode, where the handle leaves the name least room, a name of one long word stays on one
// line and ends in an ellipsis instead of breaking inside the word.
void EditorViewTest::longSourceNamesEndInAnEllipsis() {
    Editor editor;
    // There is no space in the name, so wrapping at words finds no place to break it.
    const QString name = QStringLiteral("Charlie_and_the_whole_evening_recorded_at_the_hall.opus");
    editor.import(name, 1, MediaFixtures::Format::opus);
    editor.import(QStringLiteral("B.wav"), 1);
    editor.openAndSettle();
    editor.app.click(QStringLiteral("editSources"));
    QTRY_VERIFY(editor.app.shows(QStringLiteral("dragHandle0")));
    QTRY_VERIFY(editor.app.settled());
    const QQuickItem* title = editor.app.item(QStringLiteral("sourceName0"));
    QCOMPARE(title->property("text").toString(), name);
    QCOMPARE(title->property("lineCount").toInt(), 1);
    // One line alone could also mean that the name happened to fit. This shows that it was cut
    // short.
    QVERIFY(title->property("truncated").toBool());
    editor.app.render(QStringLiteral("editor-long-source-name"));
}

void EditorViewTest::convertShowsTheQueueOverTheEditor() {
    Editor editor;
    editor.import(QStringLiteral("tone.wav"), 2);
    editor.openAndSettle();
    editor.app.click(QStringLiteral("convertButton"));
    // Checked without waiting: the job has to be queued by the time the click returns.
    QCOMPARE(editor.app.model().batch()->jobs().size(), 1);
    QCOMPARE(editor.app.model().batch()->jobs().first().sources.first().originalName,
             QStringLiteral("tone.wav"));
    QTRY_VERIFY(editor.app.opened(QStringLiteral("editorQueueSheet")));
    QVERIFY(editor.app.shows(QStringLiteral("queueView")));
    // The app has a queue sheet at its root as well. With the editor open, the queue has to come
    // up in the editor's own sheet, and the root's has to stay closed.
    QVERIFY(editor.app.closed(QStringLiteral("queueSheet")));
    QVERIFY(editor.app.opened(QStringLiteral("editorSheet")));
    // Closing the queue leaves the editor open.
    editor.app.press(Qt::Key_Escape);
    QTRY_VERIFY(editor.app.closed(QStringLiteral("editorQueueSheet")));
    // Escape has to clear the model's flag as well as the sheet, or the queue would still count as
    // shown.
    QVERIFY(!editor.app.model().showQueue());
    QVERIFY(editor.app.opened(QStringLiteral("editorSheet")));
}

// An Opus source plays through a preview that takes a while to render: closing the editor
// meanwhile stops the press, and nothing plays once the render is done.
void EditorViewTest::closeWhilePlayLoadsPlaysNothing() {
    Editor editor;
    const MediaSource opus =
        editor.import(QStringLiteral("tone.opus"), 2, MediaFixtures::Format::opus);
    editor.openAndSettle();
    // The count taken next is the measure of an app at rest. A recovery still running could hold
    // the disk too and make it too high.
    QTRY_VERIFY(!editor.app.model().batch()->recovering());
    const long idle = editor.disk.use_count();

    // Set before the click, so that the render the click starts is the one that stops at the gate.
    editor.disk->holdNextSpaceCheck();
    editor.app.click(QStringLiteral("playButton"));
    QTRY_VERIFY(editor.disk->gate.holding());
    editor.app.click(QStringLiteral("closeEditor"));
    QTRY_VERIFY(editor.app.closed(QStringLiteral("editorSheet")));
    QVERIFY(!editor.app.model().showEditor());
    // The closed sheet's page goes at the next turn of the event loop.
    QTRY_VERIFY(!editor.app.find(QStringLiteral("editorView")));
    editor.disk->gate.open();
    // Every task holds a copy of the workspace, and so of its disk, while it runs.
    QTRY_COMPARE(editor.disk.use_count(), idle);

    // The finished preview proves that the render ran to its end. Otherwise the silence checked
    // below might only mean that nothing had been rendered to play.
    QVERIFY(QFileInfo::exists(editor.app.model().workspace().cache() + QStringLiteral("/preview-") +
                              uuidText(opus.id) + QStringLiteral(".caf")));
    PlaybackService& player = *editor.app.model().playback();
    QVERIFY(!player.isPlaying());
    QVERIFY(player.loadedURL().isEmpty());
    QVERIFY(!editor.app.model().error());
}

void EditorViewTest::trimHandlesDrawTheirGlyphOnAccent() {
    Editor editor;
    editor.import(QStringLiteral("tone.wav"), 10);
    // The range is set before the editor opens, so the handles are there from the start without a
    // click on the toggle.
    ConversionRecipe recipe = editor.app.model().recipe();
    recipe.range = range(2, 6);
    editor.app.model().setRecipe(recipe);
    editor.openAndSettle();
    QTRY_VERIFY(editor.app.shows(QStringLiteral("trimEndHandle")));
    QTRY_VERIFY(editor.app.settled());
    // Pixels of the grabbed image are read at window coordinates below, which match at a device
    // pixel ratio of 1.
    const QImage image = editor.app.window()->grabWindow();
    // Allows a difference of 8 out of 255 in each channel, so that slight differences from drawing
    // still count as the same colour.
    const auto near = [](const QColor& pixel, const QColor& colour) {
        return std::abs(pixel.red() - colour.red()) <= 8 &&
               std::abs(pixel.green() - colour.green()) <= 8 &&
               std::abs(pixel.blue() - colour.blue()) <= 8;
    };
    const QColor accent =
        editor.app.find(QStringLiteral("audioWaveform"))->property("accentColor").value<QColor>();
    for (const QString& name :
         {QStringLiteral("trimStartHandle"), QStringLiteral("trimEndHandle")}) {
        // The handle's 20 by 40 point face is the accent, and its glyph's strokes are white on it
        // in the light appearance.
        const QPoint centre = editor.centreOf(name);
        int face = 0;
        int strokes = 0;
        // Goes over 40 rows of 20 pixels, 800 in all. More than half of them have to be the
        // accent, which leaves room for the glyph and rounded corners, and at least four have to
        // be white for a glyph to be there at all.
        for (int y = centre.y() - 20; y < centre.y() + 20; ++y) {
            for (int x = centre.x() - 10; x < centre.x() + 10; ++x) {
                face += near(image.pixelColor(x, y), accent);
                strokes += near(image.pixelColor(x, y), Qt::white);
            }
        }
        QVERIFY2(face > 400, qPrintable(name));
        QVERIFY2(strokes >= 4, qPrintable(name));
    }
}

void EditorViewTest::pickerArrowsStayClearOfTheirText_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("left to right") << "en";
    QTest::newRow("right to left") << "ar";
}

void EditorViewTest::pickerArrowsStayClearOfTheirText() {
    QFETCH(QString, language);
    Editor editor;
    editor.app.settings().setLanguage(language);
    editor.import(QStringLiteral("tone.wav"), 4);
    ConversionRecipe recipe = editor.app.model().recipe();
    // Trimming is on so that the picker for the trim mode shows and is checked with the others.
    recipe.range = range(1, 2);
    editor.app.model().setRecipe(recipe);
    editor.openAndSettle();
    QTRY_VERIFY(editor.app.settled());
    QList<QQuickItem*> pickers;
    // A std::function because the lambda calls itself. It follows childItems, the tree of what is
    // drawn, and takes just the pickers that are visible.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->inherits("QQuickComboBox") && item->isVisible())
            pickers.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(editor.app.item(QStringLiteral("editorView")));
    // The speed, the trim mode and the bit rate at least.
    QVERIFY(pickers.size() >= 3);
    for (QQuickItem* picker : std::as_const(pickers)) {
        const auto* arrow = picker->property("indicator").value<QQuickItem*>();
        const auto* text = picker->property("contentItem").value<QQuickItem*>();
        const double left = text->property("leftPadding").toDouble();
        const double right = text->property("rightPadding").toDouble();
        // The area left for the text itself. Its item may reach under the arrow and keep clear of
        // it by padding, so the paddings are taken off both sides. In scene coordinates the
        // comparison works the same way in a mirrored layout.
        const QRectF lines =
            text->mapRectToScene({left, 0, text->width() - left - right, text->height()});
        // Clear of the text, with a little room between them.
        const QRectF clear = arrow->mapRectToScene(arrow->boundingRect()).adjusted(-4, 0, 4, 0);
        QVERIFY2(!clear.intersects(lines), qPrintable(picker->objectName()));
    }
}

// The model holds one error text, and the alert that shows it depends on whether the editor is
// open. The text must survive the editor closing and be gone once an alert is dismissed.
void EditorViewTest::oneAlertAtATime() {
    Editor editor;
    editor.import(QStringLiteral("tone.wav"), 2);
    editor.openAndSettle();
    editor.app.model().setError(QStringLiteral("Disk trouble"));
    QTRY_VERIFY(editor.app.opened(QStringLiteral("editorErrorAlert")));
    // The root's alert has to stay closed while the editor's shows the same text, or two alerts
    // would stand on top of each other.
    QVERIFY(editor.app.closed(QStringLiteral("errorAlert")));

    // The editor closing hands the text on to the root's alert.
    editor.app.model().setShowEditor(false);
    QTRY_VERIFY(editor.app.opened(QStringLiteral("errorAlert")));
    QCOMPARE(editor.app.model().error(), QStringLiteral("Disk trouble"));
    editor.app.click(QStringLiteral("errorAlertOK"));
    QTRY_VERIFY(editor.app.closed(QStringLiteral("errorAlert")));
    QVERIFY(!editor.app.model().error());

    editor.app.model().setShowEditor(true);
    QTRY_VERIFY(editor.app.opened(QStringLiteral("editorSheet")));
    editor.app.model().setError(QStringLiteral("Again"));
    QTRY_VERIFY(editor.app.opened(QStringLiteral("editorErrorAlert")));
    // Escape has to reach the alert alone: the error is cleared, and the sheet beneath it stays
    // open.
    editor.app.press(Qt::Key_Escape);
    QTRY_VERIFY(!editor.app.model().error());
    QVERIFY(editor.app.opened(QStringLiteral("editorSheet")));
}

// Shown only for two tracks or more; choosing another stops playback and analyses that track. A
// one-track source made the first one leaves no picker and no track it lacks.
void EditorViewTest::trackPickerReloadsTheWaveform() {
    Editor editor;
    const int rate = 8000;
    // The tracks last 4 and 2 seconds, so that the duration shown later tells which of them was
    // analysed.
    const QString path = editor.media.twoTracks(
        QStringLiteral("two.m4a"), makeTone(rate * 4, 1, rate, 440, 0.5f), 1,
        makeTone(rate * 2, 1, rate, 660, 0.5f), 1, rate, QStringLiteral("eng"));
    awaitTask(editor.app.model().importURLs({QUrl::fromLocalFile(path)}));
    const MediaSource two = editor.app.model().sources().last();
    editor.openAndSettle();
    QVERIFY(editor.app.shows(QStringLiteral("trackPicker")));
    QCOMPARE(editor.text(QStringLiteral("trackPicker"), "currentText"),
             L(QStringLiteral("audio.track")) + QStringLiteral(" 1 · eng"));
    PlaybackService& player = *editor.app.model().playback();
    editor.app.click(QStringLiteral("playButton"));
    QTRY_VERIFY(player.isPlaying());

    EditorListeningModel* model = editor.listening();
    // Set up after the first waveform is complete, so what it records belongs to the change of
    // track.
    QSignalSpy redrawn(model, &EditorListeningModel::waveformChanged);
    editor.app.click(QStringLiteral("trackPicker"));
    QObject* popup =
        editor.app.find(QStringLiteral("trackPicker"))->property("popup").value<QObject*>();
    // Keys pressed before the popup is open wouldn't move its highlight, so the test waits for it.
    QTRY_VERIFY(popup->property("opened").toBool());
    editor.app.press(Qt::Key_Down);
    editor.app.press(Qt::Key_Return);
    // The index counts from 0 while the label counts from 1, so the second track is stored as 1.
    QCOMPARE(editor.stored().recipe.trackIndex, 1);
    QTRY_VERIFY(!player.isPlaying());
    // The fraction stood at 1 already for the first track. Without a signal since then, the next
    // check could pass on the old waveform.
    QVERIFY(!redrawn.isEmpty());
    QTRY_COMPARE(model->property("waveFraction").toDouble(), 1.0);
    // The length isn't compared exactly, since an encoded track may come out slightly longer than
    // the samples it was made from.
    QVERIFY(qAbs(model->property("duration").toDouble() - 2) < 0.1);
    QVERIFY(QFileInfo::exists(editor.app.model().workspace().cache() + QLatin1Char('/') +
                              WaveformService::cacheName(two.id, 1)));
    QVERIFY(!editor.app.model().error());

    const MediaSource one = editor.import(QStringLiteral("one.wav"), 3);
    // Puts the source with a single track first while track 1 is still chosen. The choice has to
    // fall back to 0, or the editor would look for a track the file doesn't have.
    editor.app.model().setSources({one, two});
    QTRY_VERIFY(!editor.app.shows(QStringLiteral("trackPicker")));
    QCOMPARE(editor.stored().recipe.trackIndex, 0);
    QTRY_COMPARE(model->property("waveFraction").toDouble(), 1.0);
    QVERIFY(!model->property("waveError").toBool());
    QCOMPARE(model->property("durationText").toString(), QStringLiteral("0:03"));
}

// The convert button refuses settings that could never convert before anything is queued, and
// its alert names them.
void EditorViewTest::convertRefusesSettingsByName_data() {
    QTest::addColumn<bool>("merge");
    QTest::addColumn<QString>("message");
    // Builds the expected message from the same localized texts the app uses: the names of the two
    // settings are put into the sentence that says they don't go together.
    const auto together = [](const char* first, const char* second) {
        return L(QStringLiteral("error.settings.together"))
            .arg(L(QString::fromLatin1(first)), L(QString::fromLatin1(second)));
    };
    QTest::newRow("gap beside a crossfade") << true << together("gap.seconds", "crossfade.seconds");
    QTest::newRow("+ WAV beside a size target")
        << false << L(QStringLiteral("error.size.lossless")).arg(L(QStringLiteral("size.target")));
}

void EditorViewTest::convertRefusesSettingsByName() {
    QFETCH(bool, merge);
    QFETCH(QString, message);
    Editor editor;
    editor.import(QStringLiteral("a.wav"), 2);
    editor.import(QStringLiteral("b.wav"), 3);
    editor.app.model().setMerge(merge);
    ConversionRecipe recipe = editor.app.model().recipe();
    // Each row asks for one impossible pair: a gap and a crossfade at the same joins, or a size
    // limit beside an extra WAV file, whose lossless size can't be made to fit.
    if (merge) {
        recipe.gapSeconds = 1;
        recipe.crossfadeSeconds = 1;
    } else {
        recipe.maxBytes = 1'000'000;
        recipe.extraFormats = {OutputFormat::wav};
    }
    editor.app.model().setRecipe(recipe);
    editor.openAndSettle();

    editor.app.click(QStringLiteral("convertButton"));
    QTRY_VERIFY(editor.app.opened(QStringLiteral("editorErrorAlert")));
    QCOMPARE(editor.app.model().error(), message);
    // The refusal has to come before the queue: no job is made, and the queue doesn't open over
    // the alert.
    QVERIFY(editor.app.model().batch()->jobs().isEmpty());
    QVERIFY(!editor.app.model().showQueue());
}

void EditorViewTest::renders_data() {
    using namespace RenderTable;
    // Adds the columns shared by the picture tests first, so every row begins with size,
    // appearance and language, followed by the columns added here.
    addColumns();
    QTest::addColumn<int>("sources");
    QTest::addColumn<bool>("trimmed");
    // Hold the analysis halfway: the waveform as far as it got.
    QTest::addColumn<bool>("halfAnalysed");
    const QSize wide(1040, 900);
    const QSize narrow(420, 900);
    QTest::newRow("editor-wide-one-source") << wide << light << en << 1 << false << false;
    QTest::newRow("editor-narrow-one-source") << narrow << light << en << 1 << false << false;
    QTest::newRow("editor-wide-empty") << wide << light << en << 0 << false << false;
    QTest::newRow("editor-narrow-empty") << narrow << light << en << 0 << false << false;
    QTest::newRow("editor-wide-several") << wide << light << en << 3 << false << false;
    QTest::newRow("editor-narrow-several") << narrow << light << en << 3 << false << false;
    QTest::newRow("editor-wide-trimmed") << wide << light << en << 1 << true << false;
    QTest::newRow("editor-narrow-trimmed") << narrow << light << en << 1 << true << false;
    QTest::newRow("editor-wide-half-analysed") << wide << light << en << 1 << false << true;
    QTest::newRow("editor-wide-dark") << wide << dark << en << 3 << true << false;
    QTest::newRow("editor-narrow-dark") << narrow << dark << en << 1 << true << false;
    QTest::newRow("editor-wide-arabic")
        << wide << light << QStringLiteral("ar") << 3 << true << false;
    QTest::newRow("editor-narrow-arabic")
        << narrow << light << QStringLiteral("ar") << 1 << true << false;
}

void EditorViewTest::renders() {
    QFETCH(int, sources);
    QFETCH(bool, trimmed);
    QFETCH(bool, halfAnalysed);
    Editor editor(RenderTable::size());
    RenderTable::apply(editor.app);
    const QStringList names{"Morning walk field recording.wav", "Interview take 2.wav",
                            "Theme.wav"};
    // Long enough that the analysis reports its progress many times.
    const double seconds = halfAnalysed ? 60 : 6;
    // Imports at least one source, even for the empty rows, which then clear the selection: their
    // pictures show a source in the list with nothing chosen. The lengths grow by 2 seconds each,
    // so three sources last 6, 8 and 10.
    for (int i = 0; i < std::max(sources, 1); ++i)
        editor.import(names[i], seconds + 2 * i);
    if (sources == 0)
        editor.app.model().setSelectedIDs({});
    if (trimmed) {
        ConversionRecipe recipe = editor.app.model().recipe();
        recipe.range = range(1.5, 4.25);
        recipe.extraRanges = {AudioRange::fromSeconds(0.5, 1)};
        editor.app.model().setRecipe(recipe);
    }
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // The editor starts its analysis as the sheet opens; its reports wait for the main thread,
    // so none can arrive before this returns.
    editor.app.model().setShowEditor(true);
    EditorListeningModel* model = editor.listening();
    QVERIFY(model);
    // Keeps the picture to a single one. It is set before the wait inside the handler, because
    // that wait runs the event loop and a further report could enter the handler again.
    bool drawn = false;
    if (halfAnalysed) {
        // Drawn while the report that passes halfway is applied: the analysis waits meanwhile.
        connect(model, &EditorListeningModel::waveformChanged, this, [&] {
            if (!drawn && model->waveFraction() >= 0.5 && model->waveFraction() < 1) {
                drawn = true;
                QTRY_VERIFY(editor.app.opened(QStringLiteral("editorSheet")));
                editor.app.render(name);
            }
        });
    }
    QTRY_VERIFY(editor.app.opened(QStringLiteral("editorSheet")));
    // With nothing selected there is no waveform to wait for, and the fraction wouldn't reach 1.
    if (sources > 0)
        QTRY_COMPARE(model->waveFraction(), 1.0);
    if (halfAnalysed) {
        QVERIFY(drawn);
        // The picture was taken halfway. Going on would render again under the same name with the
        // complete waveform.
        return;
    }
    if (trimmed) {
        // The source's name and the trimmed waveform with its handles at the top, the trim rows
        // below them.
        auto* form = editor.app.item(QStringLiteral("editorForm"))
                         ->property("contentItem")
                         .value<QQuickItem*>();
        QTRY_VERIFY(editor.app.settled());
        QQuickItem* title = editor.app.item(QStringLiteral("sourceName"));
        const double top =
            title->mapToItem(form->property("contentItem").value<QQuickItem*>(), {0, 0}).y();
        // The furthest the form can scroll, held at 0 or above for the clamp. A title at 300 in a
        // view of 800 with 1500 of content gives 700 of room, so the form goes to 280 and the
        // title stands 20 below the top.
        const double room = form->property("contentHeight").toDouble() - form->height();
        form->setProperty("contentY", std::clamp(top - 20, 0.0, std::max(room, 0.0)));
        QVERIFY(editor.app.shows(QStringLiteral("trimStartHandle")));
    }
    editor.app.render(name);
}

// Written out instead of using QTEST_MAIN, because the environment has to be set before the
// application is created and Qt reads the region from it. LC_ALL takes precedence over LC_NUMERIC,
// so it is removed first. Without these lines the typed 2,5 and the expected 2,999 would depend on
// the machine running the tests.
int main(int argc, char** argv) {
    // Numbers in the device's region are written with a decimal comma; the language stays.
    qunsetenv("LC_ALL");
    qputenv("LC_NUMERIC", "de_DE.UTF-8");
    // The app's own kind of application: the test's mouse events expect one with widgets.
    QApplication app(argc, argv);
    EditorViewTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorview.moc"
