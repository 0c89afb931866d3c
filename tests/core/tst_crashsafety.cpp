/*
 * Breaks saves and promotions in two ways and checks what remains on disk. Within the test
 * process, a faulty file system fails at step 1, then 2, and so on, until the operation gets
 * through untouched. For real kills, the test starts its own executable again with churnArgument;
 * main() sends that process into an endless loop of booking outputs, which the parent ends at a
 * random moment. Both processes go through restart(), so the parent replays the journal just as
 * the next start would. File contents are derived from item ids, so the parent can check files
 * that the child wrote without being told about them.
 */
#include "FaultyFileSystem.h"
#include "QueueSnapshot.h"
#include "TestFiles.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

// Whatever step of a save or a promotion fails, and wherever the process is killed, every
// document must be its old or its new version and every promoted file must be in the library
// or come back at the next start.

namespace {

using Document = QList<QString>;

const QString documentName = QStringLiteral("doc.json");
const QString snapshotName = QStringLiteral("queue-library.json");
const QString countName = QStringLiteral("presets.json");
const char churnArgument[] = "--churn";

// Work files, library files and the journal record name expected in the promotion test are built
// from this form, so the upper case has to stay the same everywhere on a case-sensitive file
// system.
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The content of an item's file follows from its id, so that any file can be checked.
QByteArray contentFor(const QUuid& id) {
    // The seed is part of the id, so both processes compute the same bytes for the same item.
    QRandomGenerator generator(id.data1);
    // Sizes run from 1000 to 30,999 bytes: a data1 of 60,005 leaves 5 after the modulo and gives
    // 1005 bytes. The array starts uninitialized because the loop below sets each byte.
    QByteArray bytes(1000 + qsizetype(id.data1 % 30'000), Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

LibraryItem newItem() {
    LibraryItem item;
    item.id = QUuid::createUuid();
    item.fileName = QStringLiteral("out-") + idText(item.id) + QStringLiteral(".mp3");
    // Booked from the same content that is written later, so churn() can compare the result of its
    // write with this number.
    item.bytes = contentFor(item.id).size();
    return item;
}

// What the coordinator does at every start: prepare the folders, replay the journal, book what
// comes back, save, and only then acknowledge.
QueueSnapshot restart(const Workspace& workspace) {
    // Runs first because on the first start the root is still an empty directory.
    workspace.prepare();
    QueueSnapshot snapshot =
        workspace.readStored<QueueSnapshot>(snapshotName).value_or(QueueSnapshot{});
    const QList<LibraryItem> recovered = workspace.recoverPromotions();
    for (const LibraryItem& item : recovered) {
        // A kill between the save and the acknowledgement leaves an item both in the stored
        // library and in the journal. Removing the known entry before prepending keeps it from
        // being listed twice.
        snapshot.library.removeIf([&](const LibraryItem& known) { return known.id == item.id; });
        snapshot.library.prepend(item);
    }
    // Must come before the acknowledgements. If the process dies in between, the records are still
    // there and are replayed; in the opposite order an item could lose its record before any
    // document lists it.
    workspace.save(snapshot, snapshotName);
    for (const LibraryItem& item : recovered)
        workspace.acknowledgePromotion(item.id);
    return snapshot;
}

// The child: converts and books outputs as fast as it can until it is killed.
int churn(const QString& root) {
    // Leaves the loop by an exception or by being killed; an exception is reported on stderr and
    // ends the process with exit code 2.
    try {
        const Workspace workspace(root);
        QueueSnapshot snapshot = restart(workspace);
        std::puts("ready");
        // Output to a pipe is buffered, and the loop prints nothing more that could fill the
        // buffer. Without the flush the parent would wait for "ready" until its timeout.
        std::fflush(stdout);
        for (;;) {
            const LibraryItem item = newItem();
            const QString work = workspace.temporary() + QLatin1Char('/') + idText(item.id) +
                                 QLatin1Char('-') + idText(QUuid::createUuid()) +
                                 QStringLiteral(".mp3");
            QFile file(work);
            // A short write counts as a failure too, since write() returns the number of bytes it
            // accepted, or -1.
            if (!file.open(QIODevice::WriteOnly) || file.write(contentFor(item.id)) != item.bytes)
                throw PlatformError(file.errorString());
            // QFile buffers writes, so the tail of the content may reach the file only here, which
            // has to be before the promotion moves it.
            file.close();
            // Until the save below has finished, the journal record is what brings this item back.
            // The acknowledgement therefore follows the save, as in restart().
            workspace.promoteValidated(item, work);
            snapshot.library.prepend(item);
            workspace.save(snapshot, snapshotName);
            workspace.acknowledgePromotion(item.id);
            // Written last, so a kill can leave the count behind the library but not ahead of it.
            // The parent relies on this when it compares the two.
            workspace.save(Document{QString::number(snapshot.library.size())}, countName);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "churn failed: %s\n", error.what());
        return 2;
    }
}

// The number of library items a count document was saved with; 0 before the first save.
int countIn(const QString& path) {
    // An empty list also yields 0, because value(0) then returns an empty string and toInt() turns
    // that into 0.
    return QFileInfo::exists(path)
               ? decodeDocument<Document>(TestFiles::read(path)).value(0).toInt()
               : 0;
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void saveSurvivesAFailureAtEveryStep_data();
    void saveSurvivesAFailureAtEveryStep();
    void promotionSurvivesAFailureAtEveryStep_data();
    void promotionSurvivesAFailureAtEveryStep();
    void killedProcessLosesNothing();
};

void TestCrashSafety::saveSurvivesAFailureAtEveryStep_data() {
    // With false, the calls after the failing step work again, so any clean-up can run; with true,
    // they fail as well.
    QTest::addColumn<bool>("andEveryLater");
    QTest::newRow("one step fails") << false;
    QTest::newRow("the disk breaks for good") << true;
}

void TestCrashSafety::saveSurvivesAFailureAtEveryStep() {
    QFETCH(bool, andEveryLater);
    const QByteArray older = R"(["older"])";
    const QByteArray old = R"(["old"])";
    const QByteArray fresh = R"(["new"])";
    // The number of steps in a save isn't written down here. The loop moves the failure one step
    // further until a save succeeds: if a save took 6 steps, rounds 1 to 6 would fail and round 7
    // would end the test. The limit of 50 stops a save that keeps failing.
    for (int step = 1;; ++step) {
        QVERIFY2(step < 50, "the save never finished");
        // A new directory for each step, so nothing left by one failure can affect the next round.
        const QTemporaryDir dir;
        const QString main = dir.path() + QLatin1Char('/') + documentName;
        const QString previous = main + QStringLiteral(".previous");
        // Main and previous start with different contents, and the save brings a third, so the
        // checks below can tell which version ended up where.
        TestFiles::write(main, old);
        TestFiles::write(previous, older);
        const auto files = FaultyFileSystem::failingAt(step, andEveryLater);
        bool saved = true;
        try {
            Workspace(dir.path(), std::nullopt, files).save(Document{"new"}, documentName);
        } catch (const PlatformError&) {
            saved = false;
        }
        const QString where = QStringLiteral("failing step %1").arg(step);
        const QByteArray mainNow = TestFiles::read(main);
        const QByteArray previousNow = TestFiles::read(previous);
        QVERIFY2(mainNow == old || mainNow == fresh, qPrintable(where));
        QVERIFY2(previousNow == older || previousNow == old, qPrintable(where));
        // Rules out the new version in main beside the oldest in previous, a state that each of
        // the two checks above would accept but in which "old" is lost.
        QVERIFY2(mainNow == old || previousNow == old, qPrintable(where));
        // A failed save must not leave an additional file behind either, even when the later steps
        // fail too.
        QCOMPARE(TestFiles::entries(dir.path()),
                 QStringList({documentName, documentName + ".previous"}));
        // Reads with an ordinary workspace, as a later start would after the fault has gone.
        QVERIFY(Workspace(dir.path()).readStored<Document>(documentName));
        if (saved) {
            QCOMPARE(mainNow, fresh);
            // A save that reports success must not have reached the failing step. This catches a
            // failure that was swallowed instead of thrown.
            QVERIFY(step > files->steps());
            break;
        }
    }
}

void TestCrashSafety::promotionSurvivesAFailureAtEveryStep_data() {
    QTest::addColumn<bool>("fromLibrary");
    QTest::addColumn<bool>("andEveryLater");
    QTest::newRow("finished output, one step fails") << false << false;
    QTest::newRow("finished output, the disk breaks for good") << false << true;
    QTest::newRow("rename, one step fails") << true << false;
    QTest::newRow("rename, the disk breaks for good") << true << true;
}

void TestCrashSafety::promotionSurvivesAFailureAtEveryStep() {
    QFETCH(bool, fromLibrary);
    QFETCH(bool, andEveryLater);
    for (int step = 1;; ++step) {
        QVERIFY2(step < 50, "the promotion never finished");
        const QString where = QStringLiteral("failing step %1").arg(step);
        const QTemporaryDir dir;
        const Workspace healthy(dir.path());
        // Done with the working file system, so that the injected failure hits the promotion and
        // not the creation of the folders.
        healthy.prepare();
        const LibraryItem item = newItem();
        // A rename promotes a file that is already in the library, while a finished output comes
        // from the temporary folder.
        const QString source = (fromLibrary ? healthy.library() + QStringLiteral("/Old.mp3")
                                            : healthy.temporary() + QStringLiteral("/work.mp3"));
        const QString destination = healthy.outputURL(item);
        TestFiles::write(source, contentFor(item.id));
        const auto files = FaultyFileSystem::failingAt(step, andEveryLater);
        bool promoted = true;
        try {
            Workspace(dir.path(), std::nullopt, files).promoteValidated(item, source);
        } catch (const PlatformError&) {
            promoted = false;
        }

        // Plays the part of the next start. It runs after a success as well: nothing has
        // acknowledged the promotion yet, so its record must still be reported.
        const QList<LibraryItem> restored = healthy.recoverPromotions();
        const QString record = idText(item.id) + QStringLiteral(".json");
        if (promoted)
            QCOMPARE(restored.size(), 1);
        // Two outcomes are allowed after a failure, and nothing in between: untouched, with no
        // record, or complete, with the file at its destination.
        if (restored.isEmpty()) {
            // Failed before its record was durable: the file waits where it was.
            QCOMPARE(TestFiles::read(source), contentFor(item.id));
            QVERIFY2(!QFileInfo::exists(destination), qPrintable(where));
            QCOMPARE(TestFiles::entries(healthy.journal()), QStringList());
        } else {
            QCOMPARE(restored[0].id, item.id);
            QCOMPARE(TestFiles::read(destination), contentFor(item.id));
            QVERIFY2(!QFileInfo::exists(source), qPrintable(where));
            // Recovery leaves the record in place; removing it is the job of
            // acknowledgePromotion(), once the item has been booked.
            QCOMPARE(TestFiles::entries(healthy.journal()), QStringList{record});
        }
        // An output that was not promoted leaves the library empty. In the other cases there is
        // exactly one file: the old name or the new one, never both.
        QCOMPARE(TestFiles::entries(healthy.library()).size(),
                 restored.isEmpty() && !fromLibrary ? 0 : 1);
        if (promoted) {
            QVERIFY(step > files->steps());
            break;
        }
    }
}

void TestCrashSafety::killedProcessLosesNothing() {
    constexpr int kills = 20;
    const QTemporaryDir dir;
    const Workspace workspace(dir.path());
    QSet<QUuid> booked;
    int lastCount = 0;
    for (int round = 1; round <= kills; ++round) {
        const QString where = QStringLiteral("after kill %1").arg(round);
        QProcess child;
        // Errors of the child show up in the test output, while its stdout stays on the pipe for
        // the "ready" line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(churnArgument), dir.path()});
        QVERIFY2(child.waitForReadyRead(60'000), qPrintable(where));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        // Waits 0 to 79 ms, so that the kills land at different points of the child's loop.
        QThread::msleep(QRandomGenerator::global()->bounded(80));
        QVERIFY2(child.state() == QProcess::Running, qPrintable(where));
        child.kill();
        // The child must be gone before its files are read, or it could still be changing them.
        QVERIFY(child.waitForFinished(10'000));

        // Every document reads cleanly: no write was ever torn.
        QVERIFY(workspace.readStored<QueueSnapshot>(snapshotName));
        // The count may be missing as long as no round has seen one, since a kill can come before
        // the first output is complete.
        QVERIFY(workspace.readStored<Document>(countName) || lastCount == 0);
        const int count = countIn(dir.path() + QLatin1Char('/') + countName);
        // Counts can't fall, because each start goes on from the whole library: with 7 items
        // booked, the next count saved is 8.
        QVERIFY2(count >= lastCount, qPrintable(where));
        if (QFileInfo::exists(dir.path() + QLatin1Char('/') + countName + ".previous"))
            QVERIFY2(countIn(dir.path() + QLatin1Char('/') + countName + ".previous") <= count,
                     qPrintable(where));
        lastCount = count;

        // The next start finds every promoted file in the library or brings it back.
        const QueueSnapshot snapshot = restart(workspace);
        QSet<QUuid> now;
        for (const LibraryItem& item : snapshot.library) {
            QVERIFY2(!now.contains(item.id), qPrintable(where));
            now.insert(item.id);
            QCOMPARE(TestFiles::read(workspace.outputURL(item)), contentFor(item.id));
        }
        // Tests for a subset: what earlier rounds booked must still be there, next to anything
        // new.
        QVERIFY2(now.contains(booked), qPrintable(where));
        booked = now;
        // Fewer is allowed, as the kill may have come after the library was saved but before the
        // count was.
        QVERIFY2(count <= booked.size(), qPrintable(where));
        // Together with the content check above, this rules out files in the library folder that
        // no item refers to.
        QCOMPARE(TestFiles::entries(workspace.library()).size(), booked.size());
        for (const QString& folder : {workspace.root(), workspace.journal()}) {
            for (const QString& name : TestFiles::entries(folder)) {
                QVERIFY2(!name.contains(QStringLiteral(".damaged-")), qPrintable(name));
                QVERIFY2(!name.endsWith(QStringLiteral(".tmp")), qPrintable(name));
                // Documents belong in the root, but a .json file in the journal would be a record
                // that restart() failed to acknowledge.
                QVERIFY2(!name.endsWith(QStringLiteral(".json")) || folder == workspace.root(),
                         qPrintable(name));
            }
        }
    }
    // If each kill came before the first output, the checks above would pass on an empty library
    // and prove nothing.
    QVERIFY2(!booked.isEmpty(), "the child never booked an output");
}

int main(int argc, char** argv) {
    // Decided before QTest sees the arguments, so the child never runs the tests and can't start
    // children of its own.
    if (argc == 3 && qstrcmp(argv[1], churnArgument) == 0)
        return churn(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
