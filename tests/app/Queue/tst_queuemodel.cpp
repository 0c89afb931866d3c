/*
 * Checks, without a window, what QueueModel reports about a BatchCoordinator's jobs: the text
 * behind each row, the rows its signals name, and what cancelling, retrying and pausing do. Each
 * test stores jobs and library items in a fresh temporary workspace, launches a coordinator over
 * them and puts a model on top. The coordinator's converter is a fake that holds each conversion
 * until the test inserts the job's id into released or cancels the job. Jobs are stored oldest
 * first while the model lists the newest first, so row 0 is the last job handed to start().
 */
#include "../../services/CoordinatorHarness.h"
#include "QueueModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using Harness::Started;

namespace {

// What one row shows, read through its roles.
struct Shown {
    QString name;
    QString format;
    QString stateKey;
    QString symbol;
    QString errorKey;
    QString action;
    QString resultID;
};

// Goes through index() and data() as a view would. The braces fill Shown by position, so the roles
// must stay in the order of its fields. A role without a value reads as an empty string.
Shown shown(const QueueModel& model, int row) {
    const QModelIndex at = model.index(row);
    const auto role = [&](QueueModel::Role r) { return model.data(at, r).toString(); };
    return {role(QueueModel::NameRole),     role(QueueModel::FormatRole),
            role(QueueModel::StateKeyRole), role(QueueModel::SymbolRole),
            role(QueueModel::ErrorKeyRole), role(QueueModel::ActionRole),
            role(QueueModel::ResultIDRole)};
}

QStringList names(const QueueModel& model) {
    QStringList all;
    for (int row = 0; row < model.rowCount(); ++row)
        all.append(shown(model, row).name);
    return all;
}

// The rows each dataChanged announced; fails when one spans more than a row.
QList<int> changedRows(const QSignalSpy& spy) {
    // Keeps the order and the repeats of the announcements, so a row announced twice gives {1, 1}
    // and does not match an expected {1}.
    QList<int> rows;
    for (const QList<QVariant>& arguments : spy) {
        const int top = arguments.at(0).toModelIndex().row();
        // Arguments 0 and 1 are the top left and bottom right index. No row is numbered -1, so the
        // list returned for a wider range cannot equal a list of expected rows.
        if (top != arguments.at(1).toModelIndex().row())
            return {-1};
        rows.append(top);
    }
    return rows;
}

} // namespace

class QueueModelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void rowShowsStateErrorAndAction_data();
    void rowShowsStateErrorAndAction();
    void newestFirstWithNamesAndFormats();
    void appendedJobsInsertRowsAtTheTop();
    void stateChangesChangeOneRowEach();
    void deletedItemLosesOpenResult();
    void pauseAndResume();

private:
    // Each call names the same root below the current directory, so the stored snapshot and the
    // launched coordinator meet there. It needs init() to have filled m_dir.
    Workspace workspace() const { return Workspace(m_dir->path() + QStringLiteral("/root")); }
    // A coordinator over the stored jobs and library whose conversions wait for the test.
    Started start(const QList<ConversionJob>& jobs, const QList<LibraryItem>& library = {},
                  bool settled = true) const;

    // Optional so that init() can replace it: emplace() destroys the previous directory, which
    // removes its files, and creates an empty one.
    std::optional<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and again for each data row, so no stored job
// reaches the next case. The directory has to exist before workspace() can name a path in it.
void QueueModelTest::init() {
    m_dir.emplace();
    workspace().prepare();
}

Started QueueModelTest::start(const QList<ConversionJob>& jobs, const QList<LibraryItem>& library,
                              bool settled) const {
    // The snapshot goes first, since the launched coordinator takes its jobs and library from it.
    Harness::writeSnapshot(workspace(), jobs, library);
    Started started = Harness::launch(workspace(), false);
    // Set before settling and before a test starts the queue, so that no conversion finishes ahead
    // of the test.
    started.fake->holding = true;
    if (settled)
        Harness::settle(*started.coordinator);
    return started;
}

void QueueModelTest::rowShowsStateErrorAndAction_data() {
    QTest::addColumn<JobState>("state");
    QTest::addColumn<QString>("errorCode"); // none when null
    QTest::addColumn<bool>("withOutputID");
    QTest::addColumn<bool>("inLibrary");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("action");
    // A default QString is null, which differs here from the empty "" used further down: null
    // leaves the job without an error code. In the action column it simply compares equal to an
    // empty text.
    const QString none;
    // Opening a result takes both an output id and a library item with that id. This row has both;
    // the next two each lack one of them and expect no action.
    QTest::newRow("ready, item kept")
        << JobState::ready << none << true << true << "checkmark.circle"
        << "openResult";
    QTest::newRow("ready, item deleted")
        << JobState::ready << none << true << false << "checkmark.circle" << none;
    // The library holds an item of the job's id, but the job names no output.
    QTest::newRow("ready without output id")
        << JobState::ready << none << false << true << "checkmark.circle" << none;
    QTest::newRow("failed") << JobState::failed << "encode" << false << false
                            << "exclamationmark.circle"
                            << "retry";
    // The clock serves every state in this table except ready and failed. A cancelled job carries
    // an error code of its own, yet does not get the failure symbol.
    QTest::newRow("cancelled") << JobState::cancelled << "cancelled" << false << false << "clock"
                               << "retry";
    QTest::newRow("interrupted") << JobState::interrupted << none << false << false << "clock"
                                 << "retry";
    QTest::newRow("queued") << JobState::queued << none << false << false << "clock"
                            << "cancel";
    // An empty code is still a code.
    QTest::newRow("failed, empty code")
        << JobState::failed << "" << false << false << "exclamationmark.circle"
        << "retry";
    // Refused for its own settings, it would only fail the same way again.
    for (const char* code : {"invalidSettings", "invalidRange", "noAudio", "impossibleSize"})
        QTest::addRow("failed on its settings: %s", code)
            << JobState::failed << QString::fromLatin1(code) << false << false
            << "exclamationmark.circle" << none;
    // Unlike the settings above, the space on a disk can change between two attempts, so retry
    // stays on offer.
    QTest::newRow("failed, full disk")
        << JobState::failed << "diskFull" << false << false << "exclamationmark.circle"
        << "retry";
}

void QueueModelTest::rowShowsStateErrorAndAction() {
    QFETCH(JobState, state);
    QFETCH(QString, errorCode);
    QFETCH(bool, withOutputID);
    QFETCH(bool, inLibrary);
    QFETCH(QString, symbol);
    QFETCH(QString, action);
    ConversionJob job = Harness::job(state);
    // Tests for null and not for empty, so that the row with the empty code does store one.
    if (!errorCode.isNull())
        job.errorCode = errorCode;
    if (withOutputID)
        job.outputID = job.id;
    // An unrelated item is always in the library, so a model that only looked for a non-empty
    // library would fail the rows that expect no openResult.
    QList<LibraryItem> library{FakeConversion::itemFor(Harness::job())};
    if (inLibrary)
        library.append(FakeConversion::itemFor(job));
    // Read before the queue starts, so that a queued job is still waiting.
    Started started = start({job}, library, false);
    QueueModel model(started.coordinator.get());

    QCOMPARE(model.rowCount(), 1);
    const Shown row = shown(model, 0);
    QCOMPARE(row.stateKey, QStringLiteral("state.") + rawValue(state));
    QCOMPARE(row.symbol, symbol);
    // The key is the code behind a prefix: "encode" gives "error.encode" and the empty code gives
    // "error.". Only a job without a code gives an empty key.
    QCOMPARE(row.errorKey, errorCode.isNull() ? QString() : QStringLiteral("error.") + errorCode);
    QCOMPARE(row.action, action);
    // The result id comes and goes with the openResult action, so a row never names a file it
    // cannot open.
    QCOMPARE(row.resultID, action == u"openResult" ? uuidText(job.id) : QString());
}

void QueueModelTest::newestFirstWithNamesAndFormats() {
    ConversionJob first = Harness::job(JobState::ready, QStringLiteral("first.wav"));
    ConversionJob nameless = Harness::job(JobState::failed);
    // Without a source there is no file name to show, and the row falls back to "Audio".
    nameless.sources.clear();
    nameless.recipe.format = OutputFormat::m4a;
    ConversionJob last = Harness::job(JobState::cancelled, QStringLiteral("last.mov"));
    last.recipe.format = OutputFormat::aiff;
    Started started = start({first, nameless, last});
    QueueModel model(started.coordinator.get());
    // The stored order is first, nameless, last, and the rows run the other way round.
    QCOMPARE(names(model), (QStringList{"last.mov", "Audio", "first.wav"}));
    QCOMPARE(shown(model, 0).format, QStringLiteral("AIFF"));
    QCOMPARE(shown(model, 1).format, QStringLiteral("M4A"));
    QCOMPARE(shown(model, 2).format, QStringLiteral("MP3"));
    // The id is given in uuidText form, the same text that the model's cancel() and retry() take.
    QCOMPARE(model.data(model.index(0), QueueModel::JobIDRole).toString(), uuidText(last.id));
}

// A request with an extra format adds two jobs: two rows above the old ones, one insertion, and
// no row that was there is announced again.
void QueueModelTest::appendedJobsInsertRowsAtTheTop() {
    Started started = start({Harness::job(JobState::failed, QStringLiteral("old.wav"))});
    BatchCoordinator& batch = *started.coordinator;
    QueueModel model(&batch);
    // The spies are attached after the model is built, so they count only what enqueue() causes.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const MediaSource source = Harness::toneSource(workspace(), QStringLiteral("new.wav"), 0.2);
    ConversionRecipe recipe;
    // The extra format comes on top of the recipe's own, which is left at its default, MP3. One
    // source therefore makes two jobs.
    recipe.extraFormats = {OutputFormat::wav};
    batch.enqueue({source}, recipe, false);

    QCOMPARE(inserted.size(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row. Both jobs arrive as the
    // single range 0 to 1.
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 1);
    QCOMPARE(reset.size(), 0);
    // The old job moved from row 0 to row 2 through the insertion alone. Changes to the new rows 0
    // and 1 are let through.
    QVERIFY(!changedRows(changed).contains(2));
    QCOMPARE(names(model), (QStringList{"new.wav", "new.wav", "old.wav"}));
    // The request's formats in order, the last appended on top.
    QCOMPARE(shown(model, 0).format, QStringLiteral("WAV"));
    QCOMPARE(shown(model, 1).format, QStringLiteral("MP3"));
}

// The running job, a job cancelled while it waits and a retried one each change their own row.
void QueueModelTest::stateChangesChangeOneRowEach() {
    const ConversionJob running = Harness::job(JobState::queued, QStringLiteral("a.wav"));
    const ConversionJob waiting = Harness::job(JobState::queued, QStringLiteral("b.wav"));
    const ConversionJob failed = Harness::job(JobState::failed, QStringLiteral("c.wav"));
    // Shown newest first, a.wav is row 2, b.wav row 1 and c.wav row 0.
    Started started = start({running, waiting, failed});
    BatchCoordinator& batch = *started.coordinator;
    QueueModel model(&batch);
    batch.run(); // a queue left waiting starts with the next request
    QVERIFY(Harness::waitUntil([&] { return batch.activeID() == running.id; }));
    QTRY_COMPARE(shown(model, 2).stateKey, QStringLiteral("state.converting"));
    QVERIFY(model.running());
    // The held conversion stands at one half. Waiting for that before the spy is attached keeps
    // the announcements of the start out of the counts below.
    QTRY_COMPARE(model.progress(), 0.5);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.cancel(uuidText(waiting.id));
    // Cancelling a waiting job shows at once, so this is compared without waiting, and the running
    // row 2 must stay silent.
    QCOMPARE(changedRows(changed), QList<int>{1});
    QCOMPARE(shown(model, 1).stateKey, QStringLiteral("state.cancelled"));
    QCOMPARE(shown(model, 1).action, QStringLiteral("retry"));

    changed.clear();
    // The job returns to the queue in its old place, still row 0, and loses its error. It cannot
    // start yet, as a.wav is still held.
    model.retry(uuidText(failed.id));
    QCOMPARE(changedRows(changed), QList<int>{0});
    QCOMPARE(shown(model, 0).stateKey, QStringLiteral("state.queued"));
    QCOMPARE(shown(model, 0).action, QStringLiteral("cancel"));
    QCOMPARE(shown(model, 0).errorKey, QString());

    // The running job finishes: its row becomes ready with the way to its file.
    changed.clear();
    started.fake->released.insert(running.id);
    QTRY_COMPARE(shown(model, 2).action, QStringLiteral("openResult"));
    QCOMPARE(shown(model, 2).resultID, uuidText(running.id));
    // Row 0 may change too, because c.wav is the next job to start once a.wav is done. Row 1 was
    // cancelled and must not be touched.
    for (const int row : changedRows(changed))
        QVERIFY2(row == 2 || row == 0, qPrintable(QString::number(row)));

    // Cancelling the running job stops its conversion; the queue then waits at nothing.
    QTRY_COMPARE(batch.activeID(), failed.id);
    // This job's id is never released, so only the cancellation can end its conversion.
    model.cancel(uuidText(failed.id));
    QTRY_COMPARE(shown(model, 0).stateKey, QStringLiteral("state.cancelled"));
    QTRY_VERIFY(!model.running());
    QCOMPARE(model.progress(), 0.0);
}

void QueueModelTest::deletedItemLosesOpenResult() {
    ConversionJob kept = Harness::job(JobState::ready, QStringLiteral("kept.wav"));
    kept.outputID = kept.id;
    ConversionJob doomed = Harness::job(JobState::ready, QStringLiteral("doomed.wav"));
    doomed.outputID = doomed.id;
    const LibraryItem keptItem = FakeConversion::itemFor(kept);
    const LibraryItem doomedItem = FakeConversion::itemFor(doomed);
    // The doomed job is stored last and so is row 0, while its item comes first in the library.
    // The model has to match them by id and not by position.
    Started started = start({kept, doomed}, {doomedItem, keptItem});
    QueueModel model(started.coordinator.get());
    QCOMPARE(shown(model, 0).action, QStringLiteral("openResult"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    started.coordinator->deleteItem(doomedItem);

    // Compared without waiting: deleting the item announces its job's row at once and leaves the
    // other row alone. The job itself remains ready, with its checkmark.
    QCOMPARE(changedRows(changed), QList<int>{0});
    QCOMPARE(shown(model, 0).action, QString());
    QCOMPARE(shown(model, 0).resultID, QString());
    QCOMPARE(shown(model, 0).symbol, QStringLiteral("checkmark.circle"));
    QCOMPARE(shown(model, 1).action, QStringLiteral("openResult"));
}

// Pausing lets the running job finish and starts no other; resuming runs the rest.
void QueueModelTest::pauseAndResume() {
    const ConversionJob first = Harness::job(JobState::queued, QStringLiteral("a.wav"));
    const ConversionJob second = Harness::job(JobState::queued, QStringLiteral("b.wav"));
    Started started = start({first, second});
    BatchCoordinator& batch = *started.coordinator;
    QueueModel model(&batch);
    QSignalSpy resumableChanged(&model, &QueueModel::resumableChanged);
    // Jobs an earlier run left wait for a start.
    QVERIFY(model.resumable());
    // With jobs waiting and nothing running, the toggle starts the queue instead of pausing it.
    model.togglePause();
    QVERIFY(Harness::waitUntil([&] { return batch.activeID() == first.id; }));
    QVERIFY(!model.resumable());
    QCOMPARE(resumableChanged.size(), 1);

    // Now that the queue runs, the same call pauses it. The queue counts as resumable from here
    // on, although the first job is still converting.
    model.togglePause();
    QVERIFY(batch.paused());
    QVERIFY(model.resumable());
    started.fake->released.insert(first.id);
    QTRY_VERIFY(!model.running());
    QCOMPARE(shown(model, 1).stateKey, QStringLiteral("state.ready"));
    QCOMPARE(shown(model, 0).stateKey, QStringLiteral("state.queued"));
    // The fake lists the jobs it was given, so this shows that the second was not even begun,
    // whatever its row says.
    QCOMPARE(started.fake->started, QList<QUuid>{first.id});
    QVERIFY(model.resumable());

    model.togglePause();
    QVERIFY(!batch.paused());
    QTRY_COMPARE(batch.activeID(), second.id);
    QVERIFY(!model.resumable());
    started.fake->released.insert(second.id);
    QTRY_COMPARE(shown(model, 0).stateKey, QStringLiteral("state.ready"));

    // Pausing an idle queue only sets the flag; resuming finds nothing to do.
    QTRY_VERIFY(!model.running());
    QVERIFY(!model.resumable());
    model.togglePause();
    QVERIFY(batch.paused());
    QVERIFY(model.resumable());
    model.togglePause();
    QVERIFY(!batch.paused());
    QVERIFY(!model.resumable());
    // Two conversions in all: toggling the idle queue started nothing again.
    QCOMPARE(started.fake->started.size(), 2);
}

// Creates an application without a GUI, whose event loop the waiting checks need. The moc file is
// included below because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(QueueModelTest)
#include "tst_queuemodel.moc"
