/*
 * Tests how a Workspace moves a finished file into the library and picks the work up again after
 * an interruption. promoteValidated writes a journal record with the item, the file's name and its
 * SHA-256, then moves the file. recoverPromotions replays such records: it checks the file against
 * the digest, completes the move and returns the items; acknowledgePromotion deletes a record.
 * Tests inspect the folders on disk, and FaultyFileSystem makes chosen renames fail with a given
 * errno. The final tests cover cleanExpiredSources, which removes old files from the sources
 * folder.
 */
#include "AudioError.h"
#include "FaultyFileSystem.h"
#include "OutputPromotion.h"
#include "TestFiles.h"
#include "Workspace.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString workName = QStringLiteral("5E1B6C1A-0000-4000-8000-00000000000A-W.mp3");

// The byte count is that of the content, so a record made from this item describes the intact
// file. Each call makes a new id whose first 8 characters go into the name, as in
// "Song-1a2b3c4d.mp3", which keeps two items apart.
LibraryItem itemFor(const QByteArray& content) {
    LibraryItem item;
    item.id = QUuid::createUuid();
    item.fileName = QStringLiteral("Song-") + item.id.toString(QUuid::WithoutBraces).left(8) +
                    QStringLiteral(".mp3");
    item.title = QStringLiteral("Song");
    item.bytes = content.size();
    return item;
}

// Spells out the expected name instead of asking Workspace: the id in capitals, without braces,
// plus ".json". One name per id is what makes a second promotion replace the first record.
QString recordPath(const Workspace& workspace, const QUuid& id) {
    return workspace.journal() + QLatin1Char('/') + id.toString(QUuid::WithoutBraces).toUpper() +
           QStringLiteral(".json");
}

// A prepared workspace with one finished work file in "Temporary".
struct Fixture {
    // The order of the members matters: workspace needs dir, item needs content, and work needs
    // workspace. dir is destroyed last and takes the folder with it.
    QTemporaryDir dir;
    Workspace workspace{dir.path()};
    // More than 65,536 bytes, so the digest covers more than the content of the "one chunk" row
    // below.
    QByteArray content = TestFiles::randomBytes(70'000);
    LibraryItem item = itemFor(content);
    QString work = workspace.temporary() + QLatin1Char('/') + workName;

    Fixture() {
        workspace.prepare();
        TestFiles::write(work, content);
    }
    // Worked out at each call, so a test that changes item.fileName gets the matching new path.
    QString destination() const { return workspace.outputURL(item); }
};

} // namespace

// Has no fields: each test makes its own temporary folder, so the tests do not depend on the order
// they run in.
class TestOutputJournal : public QObject {
    Q_OBJECT

private slots:
    void digestIsStreamedSha256_data();
    void digestIsStreamedSha256();
    void digestOfMissingFileFails();
    void promotionRecordsThenMoves();
    void renameInLibraryIsMarkedFromLibrary();
    void promotionRefusesBeforeWritingAnything_data();
    void promotionRefusesBeforeWritingAnything();
    void promotionMovesWhereRenameCannotRefuse();
    void acknowledgeRemovesOnlyThatRecord();
    void recovery_data();
    void recovery();
    void recoveryGoesOnPastARecordThatNeverVerifies();
    void recoveryFailsOnIoErrors();
    void sweepRemovesDayOldSourceFiles_data();
    void sweepRemovesDayOldSourceFiles();
    void sweepNeedsSources();
};

// Sizes sit around a chunk of 65,536 bytes: nothing, less than one, exactly one, and three with 7
// bytes left over, which is 196,615. A lost last part or an extra empty one would change the
// digest.
void TestOutputJournal::digestIsStreamedSha256_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("abc") << QByteArray("abc");
    QTest::newRow("one chunk") << TestFiles::randomBytes(65'536);
    QTest::newRow("several chunks") << TestFiles::randomBytes(3 * 65'536 + 7);
}

void TestOutputJournal::digestIsStreamedSha256() {
    QFETCH(QByteArray, content);
    const QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file");
    TestFiles::write(path, content);
    const QString digest = Workspace::digest(path);
    // SHA-256 has 32 bytes, so its hex text has 64 characters. It has to be lower case because the
    // records hold it that way and it is compared as text here.
    QCOMPARE(digest.size(), 64);
    QCOMPARE(digest, digest.toLower());
    QCOMPARE(digest, QString::fromLatin1(
                         QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    // These two digests are written out, so an error shared by both sides of the comparison above
    // would still show.
    if (content.isEmpty())
        QCOMPARE(digest, QStringLiteral(
                             "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    if (content == "abc")
        QCOMPARE(digest, QStringLiteral(
                             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// A missing file has to throw. No bytes at all also have a valid digest, so without the exception
// a lost file would look like an empty one.
void TestOutputJournal::digestOfMissingFileFails() {
    const QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(PlatformError, Workspace::digest(dir.path() + QStringLiteral("/no")));
}

void TestOutputJournal::promotionRecordsThenMoves() {
    Fixture f;
    f.workspace.promoteValidated(f.item, f.work);
    QVERIFY(!QFileInfo::exists(f.work));
    QCOMPARE(TestFiles::read(f.destination()), f.content);
    // Only the owner may enter the journal folder, whatever the umask would give.
    QCOMPARE(TestFiles::mode(f.workspace.journal()), 0700u);
    // Exactly one entry, so no half-written helper file stays behind in the journal.
    QCOMPARE(TestFiles::entries(f.workspace.journal()),
             QStringList{QFileInfo(recordPath(f.workspace, f.item.id)).fileName()});
    const QByteArray json = TestFiles::read(recordPath(f.workspace, f.item.id));
    // The flag is written out even when it is false. Recovery also accepts records without it, as
    // the recovery rows show.
    QVERIFY(json.contains(R"("fromLibrary":false)"));
    const auto record = decodeDocument<OutputPromotion>(json);
    // Items are compared in their encoded form, which covers each encoded field at once.
    QCOMPARE(encodeDocument(record.item), encodeDocument(f.item));
    QCOMPARE(record.temporaryName, workName);
    QCOMPARE(record.sha256,
             QString::fromLatin1(
                 QCryptographicHash::hash(f.content, QCryptographicHash::Sha256).toHex()));

    // A second promotion of the same item replaces its record.
    LibraryItem renamed = f.item;
    renamed.fileName = QStringLiteral("Other-12345678.mp3");
    // The source is now the file in the library: f.item still has the old name, so f.destination()
    // gives the path the first promotion moved to.
    f.workspace.promoteValidated(renamed, f.destination());
    // The id is unchanged, so the new record lands on the same file name and the count stays at 1.
    QCOMPARE(TestFiles::entries(f.workspace.journal()).size(), 1);
    QCOMPARE(decodeDocument<OutputPromotion>(TestFiles::read(recordPath(f.workspace, f.item.id)))
                 .item.fileName,
             renamed.fileName);
}

void TestOutputJournal::renameInLibraryIsMarkedFromLibrary() {
    Fixture f;
    const QString old = f.workspace.library() + QStringLiteral("/Old-12345678.mp3");
    TestFiles::write(old, f.content);
    // The "/./" makes the folder part differ in text from the library path. The file must still be
    // recognised as lying in the library.
    f.workspace.promoteValidated(f.item,
                                 f.workspace.library() + QStringLiteral("/./Old-12345678.mp3"));
    const auto record =
        decodeDocument<OutputPromotion>(TestFiles::read(recordPath(f.workspace, f.item.id)));
    // Compared with an optional, so a missing flag fails just as a false one would.
    QCOMPARE(record.fromLibrary, std::optional(true));
    // Only the bare name is recorded, without the "/./" of the path that was passed in.
    QCOMPARE(record.temporaryName, QStringLiteral("Old-12345678.mp3"));
    QVERIFY(!QFileInfo::exists(old));
    QCOMPARE(TestFiles::read(f.destination()), f.content);
}

void TestOutputJournal::promotionRefusesBeforeWritingAnything_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("destinationTaken");
    // A null name means that the item keeps its own; the empty name in the last row is not null
    // and is really set.
    QTest::newRow("destination exists") << QString() << true;
    QTest::newRow("name with a path") << QStringLiteral("../escape.mp3") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("empty name") << QStringLiteral("") << false;
}

void TestOutputJournal::promotionRefusesBeforeWritingAnything() {
    QFETCH(QString, fileName);
    QFETCH(bool, destinationTaken);
    Fixture f;
    if (!fileName.isNull())
        f.item.fileName = fileName;
    // Written after the name is settled, because the destination follows from it.
    if (destinationTaken)
        TestFiles::write(f.destination(), "someone else's file");
    QVERIFY_THROWS_EXCEPTION(AudioError, f.workspace.promoteValidated(f.item, f.work));
    // Not even the journal folder exists, so the refusal came before anything was written.
    QVERIFY(!QFileInfo::exists(f.workspace.journal()));
    QCOMPARE(TestFiles::read(f.work), f.content);
    if (destinationTaken)
        QCOMPARE(TestFiles::read(f.destination()), QByteArray("someone else's file"));
}

// EINVAL stands for a file system that cannot rename with a ban on replacing. The promotion then
// has to reach the same result in another way.
void TestOutputJournal::promotionMovesWhereRenameCannotRefuse() {
    Fixture f;
    const Workspace workspace(f.dir.path(), std::nullopt,
                              std::make_shared<FaultyFileSystem>(
                                  [](int, FileSystem::Operation operation, const QString& path) {
                                      // Only renames that touch the library fail; returning 0 lets
                                      // the others through, so other renames in the workspace
                                      // still work.
                                      return operation == FileSystem::Operation::rename &&
                                                     path.contains(QStringLiteral("/Library/"))
                                                 ? EINVAL
                                                 : 0;
                                  }));
    workspace.promoteValidated(f.item, f.work);
    QVERIFY(!QFileInfo::exists(f.work));
    QCOMPARE(TestFiles::read(f.destination()), f.content);
    QVERIFY(QFileInfo::exists(recordPath(f.workspace, f.item.id)));

    // Refusing to replace holds on that path too.
    Fixture g;
    g.item.fileName = f.item.fileName;
    // A second workspace on the same folder in which all renames give EINVAL, including those
    // outside the library.
    const Workspace second(f.dir.path(), std::nullopt,
                           std::make_shared<FaultyFileSystem>(
                               [](int, FileSystem::Operation operation, const QString&) {
                                   return operation == FileSystem::Operation::rename ? EINVAL : 0;
                               }));
    // The destination already holds the first file. The move has to fail and leave both files as
    // they were, which the two comparisons below check.
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             second.fileSystem().moveWithoutReplacing(g.work, f.destination()));
    QCOMPARE(TestFiles::read(f.destination()), f.content);
    QCOMPARE(TestFiles::read(g.work), g.content);
}

void TestOutputJournal::acknowledgeRemovesOnlyThatRecord() {
    Fixture f;
    f.workspace.acknowledgePromotion(f.item.id); // no journal yet
    f.workspace.promoteValidated(f.item, f.work);
    // An id without a record is no error, and the existing record stays.
    f.workspace.acknowledgePromotion(QUuid::createUuid());
    QVERIFY(QFileInfo::exists(recordPath(f.workspace, f.item.id)));
    f.workspace.acknowledgePromotion(f.item.id);
    QCOMPARE(TestFiles::entries(f.workspace.journal()), QStringList());
    // Acknowledging deletes the record and leaves the promoted file in place.
    QCOMPARE(TestFiles::read(f.destination()), f.content);
}

// Each row writes one record and places the file, then replays the journal.
void TestOutputJournal::recovery_data() {
    QTest::addColumn<QString>("recordName"); // "" for the item's id text + ".json"
    QTest::addColumn<int>("fromLibrary");    // -1: the key is missing
    QTest::addColumn<QString>("fileName");   // null for the item's own
    QTest::addColumn<QString>("temporaryName");
    QTest::addColumn<QStringList>("placedAt"); // "temporary", "destination", "library"
    QTest::addColumn<QString>("tamper");       // "short", "flipped", "" for none
    QTest::addColumn<qsizetype>("recordSize"); // padded to this size; 0: as encoded
    QTest::addColumn<QString>("outcome");      // "restored", "skipped", "setAside", "ignored"

    const QString work = workName;
    const QStringList temporary{"temporary"};
    QTest::newRow("record, file still in Temporary")
        << "" << 0 << QString() << work << temporary << "" << qsizetype(0) << "restored";
    QTest::newRow("record, file already moved")
        << "" << 0 << QString() << work << QStringList{"destination"} << "" << qsizetype(0)
        << "restored";
    // Both places hold the same bytes. The file at the destination already fits the record, so
    // nothing is moved and the copy in Temporary stays.
    QTest::newRow("destination wins over Temporary")
        << "" << 0 << QString() << work << QStringList{"destination", "temporary"} << ""
        << qsizetype(0) << "restored";
    // "skipped" keeps the record under its name and returns no item, unlike "setAside", where the
    // record is renamed.
    QTest::newRow("file in neither place")
        << "" << 0 << QString() << work << QStringList{} << "" << qsizetype(0) << "skipped";
    // With fromLibrary set, the old name is looked up in the library folder and not in Temporary.
    QTest::newRow("rename within Library")
        << "" << 1 << QString() << QStringLiteral("Old-1.mp3") << QStringList{"library"} << ""
        << qsizetype(0) << "restored";
    // A missing flag counts as false, so the file waiting in the library is not found and the
    // record is skipped.
    QTest::newRow("no fromLibrary looks in Temporary")
        << "" << -1 << QString() << work << QStringList{"library"} << "" << qsizetype(0)
        << "skipped";
    QTest::newRow("no fromLibrary, file in Temporary")
        << "" << -1 << QString() << work << temporary << "" << qsizetype(0) << "restored";
    QTest::newRow("record of 65,535 bytes")
        << "" << 0 << QString() << work << temporary << "" << qsizetype(65'535) << "restored";
    // A record has to be smaller than 65,536 bytes: one byte less is restored in the row above,
    // and this size is set aside although its JSON is good.
    QTest::newRow("record of 65,536 bytes")
        << "" << 0 << QString() << work << temporary << "" << qsizetype(65'536) << "setAside";
    // A record size of -1 makes recovery() write JSON that does not decode as a record.
    QTest::newRow("undecodable record")
        << "" << 0 << QString() << work << temporary << "" << qsizetype(-1) << "setAside";
    QTest::newRow("one byte short")
        << "" << 0 << QString() << work << temporary << "short" << qsizetype(0) << "setAside";
    QTest::newRow("one byte differs")
        << "" << 0 << QString() << work << temporary << "flipped" << qsizetype(0) << "setAside";
    // The file does exist where "../" leads, so the record is refused for the name and not for a
    // missing file.
    QTest::newRow("temporary name with a path")
        << "" << 0 << QString() << "../" + work << temporary << "" << qsizetype(0) << "setAside";
    QTest::newRow("temporary name dot dot")
        << "" << 0 << QString() << ".." << QStringList{} << "" << qsizetype(0) << "setAside";
    QTest::newRow("file name with a path")
        << "" << 0 << "sub/Song.mp3" << work << temporary << "" << qsizetype(0) << "setAside";
    QTest::newRow("empty file name")
        << "" << 0 << "" << work << temporary << "" << qsizetype(0) << "setAside";
    // Only names that end in ".json" in lower case are read as records. Other files stay
    // untouched.
    QTest::newRow("extension in capitals")
        << "A.JSON" << 0 << QString() << work << temporary << "" << qsizetype(0) << "ignored";
    QTest::newRow("json before another extension")
        << "A.json.tmp" << 0 << QString() << work << temporary << "" << qsizetype(0) << "ignored";
    // The file name of a record need not be the item's id; the content decides.
    QTest::newRow("any name ending in .json") << "anything.json" << 0 << QString() << work
                                              << temporary << "" << qsizetype(0) << "restored";
}

void TestOutputJournal::recovery() {
    QFETCH(QString, recordName);
    QFETCH(int, fromLibrary);
    QFETCH(QString, fileName);
    QFETCH(QString, temporaryName);
    QFETCH(QStringList, placedAt);
    QFETCH(QString, tamper);
    QFETCH(qsizetype, recordSize);
    QFETCH(QString, outcome);

    const QTemporaryDir dir;
    const Workspace workspace(dir.path());
    workspace.prepare();
    const QByteArray content = TestFiles::randomBytes(1000);
    OutputPromotion record;
    record.item = itemFor(content);
    // Null keeps the generated name, while the empty text of the "empty file name" row replaces
    // it.
    if (!fileName.isNull())
        record.item.fileName = fileName;
    record.temporaryName = temporaryName;
    record.sha256 =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    // With -1 the optional stays empty, which gives a record without the key.
    if (fromLibrary >= 0)
        record.fromLibrary = fromLibrary == 1;

    // The record describes the intact content, and only the bytes on disk are changed. "short"
    // leaves 999 of 1000 bytes; "flipped" changes one bit at index 500 and keeps the length, so
    // only the digest can tell.
    QByteArray onDisk = content;
    if (tamper == QStringLiteral("short"))
        onDisk.chop(1);
    if (tamper == QStringLiteral("flipped"))
        onDisk[500] = char(onDisk[500] ^ 1);
    const QString destination = workspace.library() + QLatin1Char('/') + record.item.fileName;
    const QString before = workspace.temporary() + QLatin1Char('/') + temporaryName;
    const QString inLibrary = workspace.library() + QLatin1Char('/') + temporaryName;
    for (const QString& place : placedAt) {
        TestFiles::write(place == QStringLiteral("destination") ? destination
                         : place == QStringLiteral("library")   ? inLibrary
                                                                : before,
                         onDisk);
    }

    // Valid JSON of the wrong shape: the id is a number, and the other fields are absent.
    QByteArray json = recordSize < 0 ? QByteArray(R"({"item":{"id":1}})") : encodeDocument(record);
    if (recordSize > 0)
        json.append(QByteArray(recordSize - json.size(), ' ')); // white space keeps it JSON
    const QString recordFile = recordName.isEmpty()
                                   ? recordPath(workspace, record.item.id)
                                   : workspace.journal() + QLatin1Char('/') + recordName;
    TestFiles::write(recordFile, json);
    // Taken before recovery, so the listing afterwards shows whether a record was renamed, removed
    // or left alone.
    const QStringList journalBefore = TestFiles::entries(workspace.journal());

    const QList<LibraryItem> restored = workspace.recoverPromotions();

    const QStringList journalAfter = TestFiles::entries(workspace.journal());
    if (outcome == QStringLiteral("restored")) {
        QCOMPARE(restored.size(), 1);
        QCOMPARE(encodeDocument(restored[0]), encodeDocument(record.item));
        QCOMPARE(TestFiles::read(destination), content);
        // With one place given, nothing may be left in Temporary: the file was moved, or was never
        // there. With two places the copy there has to remain.
        QCOMPARE(QFileInfo::exists(before), placedAt.size() == 2); // an extra copy is left alone
        // After a rename within the library the old name has to be gone.
        QVERIFY(!QFileInfo::exists(inLibrary) || inLibrary == destination);
        QCOMPARE(journalAfter, journalBefore); // acknowledging is the coordinator's business
        return;
    }
    QVERIFY(restored.isEmpty());
    if (outcome == QStringLiteral("setAside")) {
        QCOMPARE(journalAfter.size(), 1);
        // A record set aside keeps its full name and gains ".damaged-" plus 36 characters, the
        // length of a UUID in text form. The name then no longer ends in ".json", so later runs do
        // not read it.
        QVERIFY2(
            QRegularExpression(QRegularExpression::anchoredPattern(
                                   QRegularExpression::escape(QFileInfo(recordFile).fileName()) +
                                   QStringLiteral("\\.damaged-[0-9A-F-]{36}")))
                .match(journalAfter[0])
                .hasMatch(),
            qPrintable(journalAfter[0]));
        // The bytes of the record are kept as they were, with any padding.
        QCOMPARE(TestFiles::read(workspace.journal() + QLatin1Char('/') + journalAfter[0]), json);
        // A second start passes over it.
        QVERIFY(workspace.recoverPromotions().isEmpty());
        QCOMPARE(TestFiles::entries(workspace.journal()), journalAfter);
    } else {
        // Skipped and ignored entries stay as they are, so a skipped record can be tried again at
        // a later start.
        QCOMPARE(journalAfter, journalBefore);
    }
    // A file whose record was not restored stays where it was, with the same bytes, even when it
    // failed the digest.
    for (const QString& place : placedAt) {
        if (place == QStringLiteral("temporary") && Workspace::isBareName(temporaryName))
            QCOMPARE(TestFiles::read(before), onDisk);
        if (place == QStringLiteral("library"))
            QCOMPARE(TestFiles::read(inLibrary), onDisk);
    }
}

void TestOutputJournal::recoveryGoesOnPastARecordThatNeverVerifies() {
    Fixture good;
    good.workspace.promoteValidated(good.item, good.work);
    // One broken name sorts before the good record and the other after it, since ids start with
    // 0-9 or A-F. The good record has to survive a bad one on either side.
    TestFiles::write(good.workspace.journal() + QStringLiteral("/0-broken.json"), "{");
    TestFiles::write(good.workspace.journal() + QStringLiteral("/ZZ-broken.json"), "[]");
    const QList<LibraryItem> restored = good.workspace.recoverPromotions();
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored[0].id, good.item.id);
    // The good record and the two that were set aside.
    QCOMPARE(TestFiles::entries(good.workspace.journal()).size(), 3);
}

void TestOutputJournal::recoveryFailsOnIoErrors() {
    // The move fails: the record stays for the next start.
    Fixture f;
    // Fails only the rename into the library, so the record is already written when the promotion
    // stops. That is the state an interruption between the two steps leaves.
    const Workspace failingMove(f.dir.path(), std::nullopt,
                                std::make_shared<FaultyFileSystem>(
                                    [](int, FileSystem::Operation operation, const QString& path) {
                                        return operation == FileSystem::Operation::rename &&
                                                       path.contains(QStringLiteral("/Library/"))
                                                   ? EIO
                                                   : 0;
                                    }));
    QVERIFY_THROWS_EXCEPTION(PlatformError, failingMove.promoteValidated(f.item, f.work));
    // Recovery meets the same EIO and has to report it. Passing over the record would make the
    // item look lost.
    QVERIFY_THROWS_EXCEPTION(PlatformError, failingMove.recoverPromotions());
    const QStringList journal = TestFiles::entries(f.workspace.journal());
    QCOMPARE(journal.size(), 1);
    QCOMPARE(TestFiles::read(f.work), f.content);
    QCOMPARE(f.workspace.recoverPromotions().size(), 1);
    // The record kept its name, so an I/O error is not taken for a damaged record.
    QCOMPARE(TestFiles::entries(f.workspace.journal()), journal);

    // A record that cannot be read at all fails the whole recovery.
    QVERIFY(QDir().mkpath(f.workspace.journal() + QStringLiteral("/folder.json")));
    QVERIFY_THROWS_EXCEPTION(PlatformError, f.workspace.recoverPromotions());
    // Nothing was set aside or removed: the good record and the folder are both still there.
    QCOMPARE(TestFiles::entries(f.workspace.journal()).size(), 2);
}

void TestOutputJournal::sweepRemovesDayOldSourceFiles_data() {
    QTest::addColumn<QString>("kind"); // "file", "link", "folder"
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("age"); // seconds before now
    QTest::addColumn<bool>("removed");
    const QString file = QStringLiteral("5E1B6C1A-0000-4000-8000-00000000000A.wav");
    // The limit is 24 * 3600 = 86,400 seconds, and a file of exactly that age is already removed.
    QTest::newRow("a day less a second") << "file" << file << qint64(86'399) << false;
    QTest::newRow("exactly a day") << "file" << file << qint64(86'400) << true;
    QTest::newRow("a year") << "file" << file << qint64(31'536'000) << true;
    QTest::newRow("hidden, a year")
        << "file" << QStringLiteral(".partial") << qint64(31'536'000) << true;
    // A modification time in the future gives a negative age, which must not count as old.
    QTest::newRow("modified after now") << "file" << file << qint64(-3600) << false;
    QTest::newRow("protected, a year")
        << "file" << QStringLiteral("protected.wav") << qint64(31'536'000) << false;
    // Links and folders stay whatever their age; only plain files are swept.
    QTest::newRow("link, a year") << "link" << file << qint64(31'536'000) << false;
    QTest::newRow("folder, a year") << "folder" << file << qint64(31'536'000) << false;
    // The tag file marks the folder for backup tools, so it has to outlive the sweep.
    QTest::newRow("backup tag, a year")
        << "file" << QStringLiteral("CACHEDIR.TAG") << qint64(31'536'000) << false;
}

void TestOutputJournal::sweepRemovesDayOldSourceFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(qint64, age);
    QFETCH(bool, removed);
    const QTemporaryDir dir;
    // The workspace lies one level below the temporary folder, so "outside.wav" can sit beside it
    // and not in it.
    const Workspace workspace(dir.path() + QStringLiteral("/Brevanta"));
    workspace.prepare();
    // Read once and used both for the file times and for the sweep, so the age of 86,400 is exact
    // even if the clock moves on during the test.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString path = workspace.sources() + QLatin1Char('/') + name;
    const QString outside = dir.path() + QStringLiteral("/outside.wav");
    TestFiles::write(outside, "outside");
    // The target of the link is just as old, so a sweep that followed the link would remove it and
    // fail the last check.
    TestFiles::setModified(outside, now - age);
    if (kind == QStringLiteral("file"))
        TestFiles::write(path, "x");
    else if (kind == QStringLiteral("link"))
        QVERIFY(QFile::link(outside, path));
    else
        QVERIFY(QDir().mkpath(path));
    // Set after the entry exists, because creating it gives it the current time.
    TestFiles::setModified(path, now - age);

    // The sweep takes its time in seconds from the reference date, so the Unix offset is
    // subtracted first.
    workspace.cleanExpiredSources({QStringLiteral("protected.wav")},
                                  double(now - ReferenceDate::unixOffsetSeconds));
    // exists() follows a link to its target, so the link itself needs the isSymLink() check before
    // it counts as gone.
    QCOMPARE(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink(), removed);
    QCOMPARE(TestFiles::read(outside), QByteArray("outside"));
}

// Without prepare() there is no sources folder. The sweep reports that and does not treat it as an
// empty folder.
void TestOutputJournal::sweepNeedsSources() {
    const QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(PlatformError, Workspace(dir.path()).cleanExpiredSources({}));
}

QTEST_GUILESS_MAIN(TestOutputJournal)
#include "tst_outputjournal.moc"
