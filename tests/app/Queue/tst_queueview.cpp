/*
 * Drives the queue sheet inside the app's window and checks its rows, its pause button and its
 * progress section. One test imports and converts a generated file; most others start over the
 * jobs that everyKindOfJob stores before the app opens. They act by mouse, by keyboard or straight
 * on the model's batch, then look items up by name and compare what these show. Conversions here
 * are real and take time, so states are mostly waited for and not read once. Rows count from the
 * newest job, while the batch's jobs() runs from the oldest, so row 0 is jobs().last().
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "AwaitTask.h"
#include "DecodedAudio.h"
#include "Localization.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "QueueDocuments.h"
#include "QueueSnapshot.h"
#include "RenderTable.h"
#include "TestFiles.h"
#include "Tone.h"
#include "UuidText.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// In milliseconds. A real conversion may outlast the five seconds the plain QTRY macros wait.
constexpr int conversionTimeout = 60000;

// The named item inside a row of the queue; null while the row or the item does not exist.
QQuickItem* inRow(const AppHarness& app, int row, const QString& name) {
    // Rows are named by their position, so queueRow0 is the newest job. The search inside the row
    // keeps apart the buttons that share a name across rows.
    QQuickItem* found = app.item(QStringLiteral("queueRow") + QString::number(row));
    return found ? found->findChild<QQuickItem*>(name) : nullptr;
}

// False for a missing item as well as for a hidden one, so a negated check does not tell the two
// apart. Visible does not mean inside the window, either.
bool rowShows(const AppHarness& app, int row, const QString& name) {
    const QQuickItem* found = inRow(app, row, name);
    return found && found->isVisible();
}

// A missing row or item reads as an empty text, so comparing with a real text fails instead of
// crashing.
QString rowText(const AppHarness& app, int row, const QString& name) {
    const QQuickItem* found = inRow(app, row, name);
    return found ? found->property("text").toString() : QString();
}

// The click goes to a point worked out once, so the helper first waits until the item shows and
// the app has settled. On a row still moving, the point could miss the button.
void clickInRow(const AppHarness& app, int row, const QString& name) {
    QTRY_VERIFY2(rowShows(app, row, name) && app.settled(),
                 qPrintable(name + QStringLiteral(" never showed in row ") + QString::number(row)));
    QQuickItem* target = inRow(app, row, name);
    // The window delivers mouse events in scene coordinates, so the centre mapped to the scene can
    // be used as it is.
    const QPointF centre = target->mapToScene(target->boundingRect().center());
    QTest::mouseClick(app.window(), Qt::LeftButton, {}, centre.toPoint());
}

// Has no fallback of its own for a missing item, unlike rowText, so the queue sheet must be open
// when it is called.
QString barText(const AppHarness& app, const char* name) {
    return app.find(QLatin1String(name))->property("text").toString();
}

// A mono tone of that length written by FFmpeg's own generator, probed as an import would.
MediaSource longTone(const Workspace& workspace, const QString& name, int seconds) {
    MediaFixtures(workspace.sources())
        .ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                 QStringLiteral("-ac"), QStringLiteral("1"), name});
    return MediaProbe().inspect(workspace.sources() + QLatin1Char('/') + name, name, name);
}

// Makes a job to be looked at, not run: its source points to a .wav named after the source's id,
// which nothing here writes. The row shows the original name instead.
ConversionJob jobOf(const QString& name, OutputFormat format, JobState state,
                    std::optional<QString> errorCode = std::nullopt) {
    ConversionJob job;
    MediaSource source;
    source.relativePath = uuidText(source.id) + QStringLiteral(".wav");
    source.originalName = name;
    job.sources = {source};
    job.recipe.format = format;
    job.state = state;
    job.errorCode = std::move(errorCode);
    return job;
}

// A queue an earlier run left: a finished file, a failure, a cancelled and an interrupted job,
// and a long tone waiting to convert, the newest.
void everyKindOfJob(const Workspace& workspace) {
    // The workspace's folders have to be there before the tone is written into its sources.
    workspace.prepare();
    ConversionJob ready = jobOf(QStringLiteral("Interview with the harbour master.m4a"),
                                OutputFormat::m4a, JobState::ready);
    // The job's output id and the item's id are the same, which is what gives this row its
    // openResult button.
    ready.outputID = ready.id;
    LibraryItem item;
    item.id = ready.id;
    item.title = QStringLiteral("Interview");
    // The name ends in the first eight characters of the id. Only the record is stored; the file
    // itself is not written here.
    item.fileName = QStringLiteral("Interview-") + uuidText(item.id).left(8) + ".m4a";
    item.format = OutputFormat::m4a;
    const ConversionJob failed =
        jobOf(QStringLiteral("Concert.mov"), OutputFormat::mp3, JobState::failed, "encode");
    const ConversionJob cancelled = jobOf(QStringLiteral("Podcast episode 12.mp3"),
                                          OutputFormat::wav, JobState::cancelled, "cancelled");
    const ConversionJob interrupted =
        jobOf(QStringLiteral("Voice memo.wav"), OutputFormat::aiff, JobState::interrupted);
    ConversionJob waiting;
    // Ten minutes of audio keep the conversion busy long enough for a test to see it running and
    // cancel it. This is the only job here with a real source file.
    waiting.sources = {longTone(workspace, QStringLiteral("Lecture.flac"), 600)};
    // The order decides the rows the tests name: the waiting lecture is row 0, interrupted 1,
    // cancelled 2, failed 3 and the ready interview 4. A job added or moved here shifts those
    // numbers.
    workspace.save(QueueSnapshot{{ready, failed, cancelled, interrupted, waiting}, {item}},
                   QueueDocuments::snapshotName);
}

} // namespace

// The tests share no members: each builds its own AppHarness, and those that need stored jobs hand
// it everyKindOfJob to fill the workspace first.
class QueueViewTest : public QObject {
    Q_OBJECT

private slots:
    void emptyQueueKeepsBothBarButtons();
    void conversionGoesThroughTheQueue();
    void runningJobShowsProgressAndCancels();
    void earlierRunsJobsWaitForResume();
    void rowsStayAsTheProgressGoes();
    void barFocusRingShowsWhole_data();
    void barFocusRingShowsWhole();
    void renders_data();
    void renders();
};

void QueueViewTest::emptyQueueKeepsBothBarButtons() {
    AppHarness app({400, 780});
    app.model().setShowQueue(true);
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
    QCOMPARE(app.find(QStringLiteral("queueList"))->property("count").toInt(), 0);
    QVERIFY(!app.shows(QStringLiteral("queueProgress")));
    QVERIFY(app.shows(QStringLiteral("closeQueue")));
    QCOMPARE(barText(app, "pauseQueue"), L(QStringLiteral("pause.after.file")));

    // Pausing an idle queue only sets the flag; resuming clears it.
    app.click(QStringLiteral("pauseQueue"));
    // The flag is read straight after the click, while the label is given time to follow it.
    QVERIFY(app.model().batch()->paused());
    QTRY_COMPARE(barText(app, "pauseQueue"), L(QStringLiteral("resume")));
    app.click(QStringLiteral("pauseQueue"));
    QVERIFY(!app.model().batch()->paused());
    QTRY_COMPARE(barText(app, "pauseQueue"), L(QStringLiteral("pause.after.file")));

    app.click(QStringLiteral("closeQueue"));
    QTRY_VERIFY(app.closed(QStringLiteral("queueSheet")));
    // Closing by the button has to reach the model too, not just hide the sheet.
    QVERIFY(!app.model().showQueue());
}

// A generated file is imported and converted to two formats through the real queue: the newest
// row is cancelled while it waits, retried, and its result opens; deleting the file takes the
// way to it away.
void QueueViewTest::conversionGoesThroughTheQueue() {
    AppHarness app;
    QTemporaryDir picked;
    const QString file = MediaFixtures(picked.path())
                             .write(QStringLiteral("Morning walk.wav"), MediaFixtures::Format::wav,
                                    makeTone(44100, 2, 44100, 440, 0.5f), 44100, 2);
    // Blocks until the import is done, so that the error checked next is its final one.
    awaitTask(app.model().importURLs({QUrl::fromLocalFile(file)}));
    QVERIFY(!app.model().error());
    // A finished import opens the editor. It has to be closed before the test can go on to the
    // queue.
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("editorSheet")));
    ConversionRecipe recipe = app.model().recipe();
    recipe.format = OutputFormat::mp3;
    // One source in MP3 with WAV as the extra format makes two jobs. MP3 is the older and becomes
    // row 1, WAV is row 0.
    recipe.extraFormats = {OutputFormat::wav};
    app.model().setRecipe(recipe);

    // Pausing right behind the start holds the WAV job in the queue however fast the MP3 is done.
    // The cancel below relies on it still waiting.
    app.model().convert();
    // The first file may convert; the second waits.
    app.model().batch()->setPaused(true);
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
    QTRY_COMPARE(barText(app, "pauseQueue"), L(QStringLiteral("resume")));
    const QList<ConversionJob> jobs = app.model().batch()->jobs();
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(rowText(app, 0, QStringLiteral("jobName")), QStringLiteral("Morning walk.wav"));
    QCOMPARE(rowText(app, 0, QStringLiteral("jobFormat")), QStringLiteral("WAV"));
    QCOMPARE(rowText(app, 1, QStringLiteral("jobFormat")), QStringLiteral("MP3"));
    QCOMPARE(rowText(app, 0, QStringLiteral("jobState")), L(QStringLiteral("state.queued")));

    clickInRow(app, 0, QStringLiteral("cancelJob"));
    // The job list runs from the oldest, so its last entry is the one shown in row 0.
    QCOMPARE(app.model().batch()->jobs().last().state, JobState::cancelled);
    QTRY_VERIFY(rowShows(app, 0, QStringLiteral("retryJob")));
    QCOMPARE(rowText(app, 0, QStringLiteral("jobState")), L(QStringLiteral("state.cancelled")));

    // Resuming converts the first file and leaves the cancelled one.
    app.click(QStringLiteral("pauseQueue"));
    QTRY_COMPARE(barText(app, "pauseQueue"), L(QStringLiteral("pause.after.file")));
    QTRY_VERIFY_WITH_TIMEOUT(rowShows(app, 1, QStringLiteral("openResult")), conversionTimeout);
    QCOMPARE(rowText(app, 1, QStringLiteral("jobState")), L(QStringLiteral("state.ready")));
    // Checked only after the first result is there, when a queue that still counted this job would
    // have gone on to it.
    QCOMPARE(app.model().batch()->jobs().last().state, JobState::cancelled);

    // The queue is no longer paused, so the retry alone is enough to have the job converted.
    clickInRow(app, 0, QStringLiteral("retryJob"));
    QTRY_VERIFY_WITH_TIMEOUT(rowShows(app, 0, QStringLiteral("openResult")), conversionTimeout);
    const ConversionJob converted = app.model().batch()->jobs().last();
    QCOMPARE(converted.state, JobState::ready);
    QVERIFY(!converted.errorCode);
    // The library lists the newest item first, the opposite of the job list, so this is the WAV
    // just made and not the MP3.
    const LibraryItem item = app.model().batch()->library().first();
    QCOMPARE(item.id, *converted.outputID);
    const DecodedAudio decoded = decodeWithFFmpeg(app.model().workspace().outputURL(item));
    QCOMPARE(decoded.codec, QStringLiteral("pcm_s16le"));
    // WAV stores the samples uncompressed, so the result has as many frames as the one second tone
    // that went in: 44100 at 44100 Hz.
    QCOMPARE(decoded.frames, 44100);

    clickInRow(app, 0, QStringLiteral("openResult"));
    QTRY_VERIFY(app.opened(QStringLiteral("resultSheet")));
    QCOMPARE(app.find(QStringLiteral("resultView"))->property("itemId").toString(),
             uuidText(item.id));
    // Escape closes only the result on top; the queue underneath stays open.
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("resultSheet")));
    QVERIFY(app.opened(QStringLiteral("queueSheet")));

    // The file deleted in the library: the row stays ready without its button.
    app.model().batch()->deleteItem(item);
    QTRY_VERIFY(!rowShows(app, 0, QStringLiteral("openResult")));
    QCOMPARE(rowText(app, 0, QStringLiteral("jobState")), L(QStringLiteral("state.ready")));
    // A ready job offers nothing but its result, so without the file no button is left in its row.
    // The MP3 in row 1 keeps its own.
    QVERIFY(!rowShows(app, 0, QStringLiteral("retryJob")));
    QVERIFY(!rowShows(app, 0, QStringLiteral("cancelJob")));
    QVERIFY(rowShows(app, 1, QStringLiteral("openResult")));
}

// The running job shows the progress section until it is cancelled; the row then offers retry,
// with the cancellation's error line.
void QueueViewTest::runningJobShowsProgressAndCancels() {
    // Tall enough for every row.
    AppHarness app({1040, 1400}, everyKindOfJob);
    // Stored jobs wait until they are told to start, so the test does that itself. Only the
    // lecture in row 0 is queued.
    app.model().batch()->run();
    app.model().setShowQueue(true);
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
    QTRY_VERIFY(app.shows(QStringLiteral("queueProgress")));
    QCOMPARE(rowText(app, 0, QStringLiteral("jobName")), QStringLiteral("Lecture.flac"));
    QVERIFY(rowShows(app, 0, QStringLiteral("cancelJob")));
    QVERIFY(!rowShows(app, 0, QStringLiteral("jobError")));
    // The older rows, each with its state's action.
    QVERIFY(rowShows(app, 1, QStringLiteral("retryJob")));
    // Row 3 is the failed concert, whose stored code "encode" picks the text of its error line.
    // Row 4 is the finished interview.
    QCOMPARE(rowText(app, 3, QStringLiteral("jobError")), L(QStringLiteral("error.encode")));
    QCOMPARE(rowText(app, 4, QStringLiteral("jobFormat")), QStringLiteral("M4A"));

    clickInRow(app, 0, QStringLiteral("cancelJob"));
    QTRY_VERIFY(!app.shows(QStringLiteral("queueProgress")));
    QTRY_VERIFY(rowShows(app, 0, QStringLiteral("retryJob")));
    QCOMPARE(rowText(app, 0, QStringLiteral("jobState")), L(QStringLiteral("state.cancelled")));
    QCOMPARE(rowText(app, 0, QStringLiteral("jobError")), L(QStringLiteral("error.cancelled")));
    // Just the stored interview: the cancelled conversion left no item in the library.
    QVERIFY(app.model().batch()->library().size() == 1);

    // Retry runs it again; the keyboard reaches the row's button and cancels once more.
    clickInRow(app, 0, QStringLiteral("retryJob"));
    QTRY_VERIFY(app.shows(QStringLiteral("queueProgress")));
    QVERIFY(!rowShows(app, 0, QStringLiteral("jobError")));
    // The row swaps its retry button for a cancel button, so the pointer is fetched only after the
    // new one shows.
    QTRY_VERIFY(rowShows(app, 0, QStringLiteral("cancelJob")));
    const QQuickItem* cancel = inRow(app, 0, QStringLiteral("cancelJob"));
    // Stops as soon as the button has the focus. The limit of 12 ends the loop if Tab never gets
    // there, and the comparison after it then reports that.
    for (int step = 0; step < 12 && app.window()->activeFocusItem() != cancel; ++step)
        app.press(Qt::Key_Tab);
    QCOMPARE(app.window()->activeFocusItem(), cancel);
    app.press(Qt::Key_Space);
    QTRY_VERIFY(!app.shows(QStringLiteral("queueProgress")));
    QCOMPARE(app.model().batch()->jobs().last().state, JobState::cancelled);
}

// Nothing starts the queue at launch, so a job an earlier run left waits: the bar offers to resume
// it, and resuming converts it.
void QueueViewTest::earlierRunsJobsWaitForResume() {
    AppHarness app({1040, 1400}, everyKindOfJob);
    app.model().setShowQueue(true);
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
    QTRY_COMPARE(barText(app, "pauseQueue"), L(QStringLiteral("resume")));
    // The label does not follow the paused flag alone: it also says resume when jobs wait and
    // nothing runs.
    QVERIFY(!app.model().batch()->paused());
    QVERIFY(!app.shows(QStringLiteral("queueProgress")));

    app.click(QStringLiteral("pauseQueue"));
    QTRY_VERIFY(app.shows(QStringLiteral("queueProgress")));
    // The lecture is the only queued job; the interrupted and cancelled ones are not picked up by
    // resuming.
    QCOMPARE(app.model().batch()->activeID(), app.model().batch()->jobs().last().id);
    QTRY_COMPARE(barText(app, "pauseQueue"), L(QStringLiteral("pause.after.file")));

    clickInRow(app, 0, QStringLiteral("cancelJob"));
    QTRY_VERIFY(!app.shows(QStringLiteral("queueProgress")));
    // Nothing waits any more.
    QCOMPARE(barText(app, "pauseQueue"), L(QStringLiteral("pause.after.file")));
}

// The progress section going leaves every row where it was, so a click aimed at a row lands on
// it.
void QueueViewTest::rowsStayAsTheProgressGoes() {
    AppHarness app({1040, 1400}, everyKindOfJob);
    app.model().batch()->run();
    app.model().setShowQueue(true);
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
    QTRY_VERIFY(app.shows(QStringLiteral("queueProgress")) && app.settled());
    // Looks the label up anew on each call and gives its top left corner in the scene, so any
    // shift of the row or of the list around it shows.
    const auto top = [&] { return inRow(app, 0, QStringLiteral("jobName"))->mapToScene({0, 0}); };
    const QPointF before = top();
    // The running job ends: its row keeps its place and only grows by its error line below.
    app.model().batch()->cancel(app.model().batch()->jobs().last().id);
    QTRY_VERIFY(!app.shows(QStringLiteral("queueProgress")));
    // The position is compared only once the layout has settled; before that it might be one the
    // row is merely passing through.
    QTRY_VERIFY(rowShows(app, 0, QStringLiteral("retryJob")) && app.settled());
    QCOMPARE(top(), before);
    clickInRow(app, 0, QStringLiteral("retryJob"));
    QTRY_VERIFY(app.shows(QStringLiteral("queueProgress")));
}

// Arabic mirrors the layout, which puts the button and its ring near the other side of the sheet.
void QueueViewTest::barFocusRingShowsWhole_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("left to right") << "en";
    QTest::newRow("right to left") << "ar";
}

// The ring around the bar's Resume, reached by Tab in a narrow window, lies inside the sheet and
// shows whole: its lower edge is not hidden under the page below the bar.
void QueueViewTest::barFocusRingShowsWhole() {
    QFETCH(QString, language);
    AppHarness app({400, 780}, everyKindOfJob);
    // Set before the sheet opens, so that it is laid out in the right direction from the start.
    app.settings().setLanguage(language);
    app.model().setShowQueue(true);
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
    QTRY_COMPARE(barText(app, "pauseQueue"), L(QStringLiteral("resume")));
    QQuickItem* button = app.item(QStringLiteral("pauseQueue"));
    // At most 30 presses, so a button that Tab cannot reach ends in the failed check below and not
    // in an endless loop.
    for (int tabs = 0; tabs < 30 && !button->hasActiveFocus(); ++tabs)
        app.press(Qt::Key_Tab);
    QVERIFY(button->hasActiveFocus());
    const QQuickItem* ring = button->findChild<QQuickItem*>(QStringLiteral("focusRing"));
    QTRY_VERIFY(ring && ring->isVisible() && app.settled());

    const QObject* sheet = app.find(QStringLiteral("queueSheet"));
    // The sheet is handled as a plain object without a geometry of its own here, so its background
    // item stands for its extent. Both rectangles are mapped to the scene to be comparable.
    const QQuickItem* sheetBackground = sheet->property("background").value<QQuickItem*>();
    const QRectF inside = sheetBackground->mapRectToScene(sheetBackground->boundingRect());
    const QRectF around = ring->mapRectToScene(ring->boundingRect());
    QVERIFY2(inside.contains(around), "the ring reaches past the sheet's edge");

    // Geometry alone would not notice an item drawn over the ring, so the drawn pixels are looked
    // at as well.
    const QImage shown = app.window()->grabWindow();
    const QObject* border = ring->property("border").value<QObject*>();
    const QColor colour = border->property("color").value<QColor>();
    const double width = border->property("width").toDouble();
    const auto ringAt = [&](QPointF point) {
        // The picture is in device pixels while the points are in scene units: at a ratio of 2,
        // the point (100, 50) is read at pixel (200, 100).
        const QColor pixel = shown.pixelColor((point * shown.devicePixelRatio()).toPoint());
        // Adds up the differences of the three channels, leaving room for blending at the edges:
        // 10 in each makes 30 and still matches, 20 in two makes 40 and does not.
        return qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) +
                   qAbs(pixel.blue() - colour.blue()) <
               40;
    };
    const double middle = around.center().x();
    // Half the border's width inward hits the middle of the line: with a width of 2 and a top of
    // 100 the pixel is read at 101.
    QVERIFY2(ringAt({middle, around.top() + width / 2}), "the ring's upper edge does not show");
    QVERIFY2(ringAt({middle, around.bottom() - width / 2}), "the ring's lower edge does not show");
    // The language ends the name, so the two data rows write separate pictures.
    app.render(QStringLiteral("queue-resume-focus-narrow-") + language);
}

void QueueViewTest::renders_data() {
    using namespace RenderTable;
    // The shared columns come first, so each row below gives size, theme and language before the
    // two flags added here.
    addColumns();
    QTest::addColumn<bool>("withJobs");
    QTest::addColumn<bool>("resultOpen");
    // Each row's name is its picture's.
    QTest::newRow("queue-jobs-wide-light") << wide << light << en << true << false;
    QTest::newRow("queue-jobs-tall-light") << QSize(1040, 1400) << light << en << true << false;
    QTest::newRow("queue-jobs-narrow-light") << narrow << light << en << true << false;
    QTest::newRow("queue-jobs-wide-dark") << wide << dark << en << true << false;
    QTest::newRow("queue-jobs-narrow-arabic")
        << narrow << light << QStringLiteral("ar") << true << false;
    QTest::newRow("queue-jobs-narrow-german")
        << narrow << light << QStringLiteral("de") << true << false;
    QTest::newRow("queue-empty-narrow-light") << narrow << light << en << false << false;
    QTest::newRow("queue-empty-wide-dark") << wide << dark << en << false << false;
    // Tall enough to reach the finished file's row.
    QTest::newRow("queue-result-tall-light") << QSize(1040, 1400) << light << en << true << true;
}

void QueueViewTest::renders() {
    QFETCH(bool, withJobs);
    QFETCH(bool, resultOpen);
    // An empty Prepare leaves the workspace without stored jobs, which gives the pictures of the
    // empty queue.
    AppHarness app(RenderTable::size(), withJobs ? everyKindOfJob : AppHarness::Prepare());
    RenderTable::apply(app);
    // Started before the sheet opens and waited for below, so that the pictures with jobs include
    // the progress section.
    if (withJobs)
        app.model().batch()->run();
    app.model().setShowQueue(true);
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
    if (withJobs)
        QTRY_VERIFY(app.shows(QStringLiteral("queueProgress")));
    if (resultOpen) {
        // Row 4 is the oldest job and the only one with a result to open.
        clickInRow(app, 4, QStringLiteral("openResult"));
        QTRY_VERIFY(app.opened(QStringLiteral("resultSheet")));
    }
    // The data row's tag names the picture, so renaming a row renames its file.
    app.render(QString::fromLatin1(QTest::currentDataTag()));
}

// These tests need an application with a GUI, for the window, its focus and its mouse and key
// events.
QTEST_MAIN(QueueViewTest)
#include "tst_queueview.moc"
