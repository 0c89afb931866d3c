/*
 * Checks how a Workspace stores a JSON document beside a ".previous" backup and how it reads the
 * pair back. A save encodes the value, keeps the current document as the backup if it parses, and
 * then replaces the document. A read falls back to the backup when the main file is missing or
 * unusable, and sets an unusable main aside as a ".damaged-" copy before returning the backup's
 * value. Injected file system failures show that each step leaves the earlier state intact, and
 * one table of file states drives the tests of both readStored() and load().
 */
#include "FaultyFileSystem.h"
#include "LibraryItem.h"
#include "TestFiles.h"
#include "Workspace.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// The stored documents here are lists of texts; the tests care about files, not shapes.
using Document = QList<QString>;

const QString name = QStringLiteral("doc.json");

// Matches the whole name with an upper-case UUID. A copy named in another way isn't counted here
// and shows up as an unexpected file in the tests that compare the complete listing.
QStringList damagedCopies(const QString& folder) {
    return TestFiles::entries(folder).filter(QRegularExpression(
        QStringLiteral("^doc\\.json\\.damaged-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                       "[0-9A-F]{12}$")));
}

// Fails every step that touches a path holding `part`, with EIO.
std::shared_ptr<FaultyFileSystem> failingOn(const QString& part) {
    // The callback answers with an errno value: 0 lets the step proceed, and EIO surfaces as
    // "Input/output error" in the thrown PlatformError. Matching on part of the path also catches
    // working files whose names contain that part.
    return std::make_shared<FaultyFileSystem>(
        [part](int, FileSystem::Operation, const QString& path) {
            return path.contains(part) ? EIO : 0;
        });
}

} // namespace

// Every test works in a fresh temporary directory, so none depends on what another left there.
class TestWorkspaceDocuments : public QObject {
    Q_OBJECT

private slots:
    void saveWithoutDocumentWritesOnlyIt();
    void saveKeepsParsingDocumentAsPrevious_data();
    void saveKeepsParsingDocumentAsPrevious();
    void saveWritesOwnerOnlyCompactJson();
    void unencodableValueWritesNothing();
    void failedBackupLeavesDocument();
    void failedDocumentWriteKeepsOldDocumentAndBackup();
    void readFallsBack_data();
    void readFallsBack();
    void loadGivesFallbackAndKeepsUnreadableDocument_data();
    void loadGivesFallbackAndKeepsUnreadableDocument();
    void everyFallbackReadAddsACopy();
    void failedCopyAsideFailsTheRead();
    void saveAfterFallbackRead_data();
    void saveAfterFallbackRead();
};

// With nothing to back up, a first save must not create an empty ".previous", and no working file
// may remain.
void TestWorkspaceDocuments::saveWithoutDocumentWritesOnlyIt() {
    const QTemporaryDir dir;
    Workspace(dir.path()).save(Document{"a"}, name);
    QCOMPARE(TestFiles::entries(dir.path()), QStringList{name});
    QCOMPARE(TestFiles::read(dir.path() + QLatin1Char('/') + name), QByteArray(R"(["a"])"));
}

// The test for keeping a backup is whether the current file parses as JSON, not whether it fits
// the document type. An object or a bare 42 therefore replaces the older backup, while empty or
// torn content leaves it in place.
void TestWorkspaceDocuments::saveKeepsParsingDocumentAsPrevious_data() {
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<bool>("becomesPrevious");
    QTest::newRow("document") << QByteArray(R"(["old"])") << true;
    QTest::newRow("wrong shape") << QByteArray(R"({"jobs":1})") << true;
    QTest::newRow("bare number") << QByteArray("42") << true;
    QTest::newRow("bare string") << QByteArray(R"("text")") << true;
    QTest::newRow("bare null") << QByteArray("null") << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("torn") << QByteArray(R"(["ol)") << false;
    // The explicit length matters because the data begins with a zero byte. Without it the array
    // would end there and merely repeat the empty row.
    QTest::newRow("not JSON") << QByteArray("\x00\x01binary", 8) << false;
}

// An older backup is present in each row, so the test can tell a backup that was replaced from one
// that was left alone. The new document is written in both cases.
void TestWorkspaceDocuments::saveKeepsParsingDocumentAsPrevious() {
    QFETCH(QByteArray, current);
    QFETCH(bool, becomesPrevious);
    const QTemporaryDir dir;
    const QString main = dir.path() + QLatin1Char('/') + name;
    TestFiles::write(main, current);
    TestFiles::write(main + QStringLiteral(".previous"), R"(["older"])");
    Workspace(dir.path()).save(Document{"new"}, name);
    QCOMPARE(TestFiles::read(main), QByteArray(R"(["new"])"));
    QCOMPARE(TestFiles::read(main + QStringLiteral(".previous")),
             becomesPrevious ? current : QByteArray(R"(["older"])"));
    QCOMPARE(TestFiles::entries(dir.path()),
             QStringList({name, name + QStringLiteral(".previous")}));
}

// The id goes in with lower-case digits and must come out in upper case without braces. The file
// is readable and writable by its owner alone.
void TestWorkspaceDocuments::saveWritesOwnerOnlyCompactJson() {
    const QTemporaryDir dir;
    LibraryItem item;
    item.id = QUuid(QStringLiteral("{5e1b6c1a-0000-4000-8000-00000000000a}"));
    item.fileName = QStringLiteral("a.mp3");
    Workspace(dir.path()).save(QList<LibraryItem>{item}, name);
    const QByteArray written = TestFiles::read(dir.path() + QLatin1Char('/') + name);
    QVERIFY(written.startsWith(R"([{"bytes":0,"channels":0,)"));
    QVERIFY(written.contains(R"("id":"5E1B6C1A-0000-4000-8000-00000000000A")"));
    QVERIFY(!written.contains(' '));
    QCOMPARE(TestFiles::mode(dir.path() + QLatin1Char('/') + name), 0600u);
}

// NaN has no form in JSON, so encoding fails. The existing "[]" parses and would have become the
// backup, so the absence of ".previous" shows that encoding comes before any change on disk.
void TestWorkspaceDocuments::unencodableValueWritesNothing() {
    const QTemporaryDir dir;
    const QString main = dir.path() + QLatin1Char('/') + name;
    TestFiles::write(main, "[]");
    LibraryItem item;
    item.duration = std::nan("");
    QVERIFY_THROWS_EXCEPTION(JsonError, Workspace(dir.path()).save(QList<LibraryItem>{item}, name));
    QCOMPARE(TestFiles::entries(dir.path()), QStringList{name});
    QCOMPARE(TestFiles::read(main), QByteArray("[]"));
}

// The backup is written before the document. If it can't be, the save stops there, because going
// on would replace the document without keeping its last good state.
void TestWorkspaceDocuments::failedBackupLeavesDocument() {
    const QTemporaryDir dir;
    const QString main = dir.path() + QLatin1Char('/') + name;
    TestFiles::write(main, R"(["old"])");
    TestFiles::write(main + QStringLiteral(".previous"), R"(["older"])");
    const Workspace workspace(dir.path(), std::nullopt, failingOn(QStringLiteral(".previous")));
    QVERIFY_THROWS_EXCEPTION(PlatformError, workspace.save(Document{"new"}, name));
    QCOMPARE(TestFiles::read(main), QByteArray(R"(["old"])"));
    QCOMPARE(TestFiles::read(main + QStringLiteral(".previous")), QByteArray(R"(["older"])"));
    QCOMPARE(TestFiles::entries(dir.path()),
             QStringList({name, name + QStringLiteral(".previous")}));
}

void TestWorkspaceDocuments::failedDocumentWriteKeepsOldDocumentAndBackup() {
    const QTemporaryDir dir;
    const QString main = dir.path() + QLatin1Char('/') + name;
    TestFiles::write(main, R"(["old"])");
    // Lets the backup's rename through and fails the document's. The check on the ending works
    // because a rename is reported with its target path; the working file's name would end in
    // ".tmp".
    const Workspace workspace(dir.path(), std::nullopt,
                              std::make_shared<FaultyFileSystem>(
                                  [](int, FileSystem::Operation operation, const QString& path) {
                                      return operation == FileSystem::Operation::rename &&
                                                     !path.endsWith(QStringLiteral(".previous"))
                                                 ? ENOSPC
                                                 : 0;
                                  }));
    try {
        workspace.save(Document{"new"}, name);
        QFAIL("the save succeeded");
    } catch (const PlatformError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("No space left on device")),
                 qPrintable(error.message()));
    }
    // The document is replaced by a rename at the very end, so a full disk leaves the old content
    // in place. The backup step had already succeeded, which is why both files now hold the old
    // list, and the unfinished working file is gone.
    QCOMPARE(TestFiles::read(main), QByteArray(R"(["old"])"));
    QCOMPARE(TestFiles::read(main + QStringLiteral(".previous")), QByteArray(R"(["old"])"));
    QCOMPARE(TestFiles::entries(dir.path()),
             QStringList({name, name + QStringLiteral(".previous")}));
}

// main and backup: null means no file.
void TestWorkspaceDocuments::readFallsBack_data() {
    // The columns serve two tests. The copy counts differ where both files are unusable:
    // readStored() throws and adds no copy, while load() hides the error and makes one, since a
    // later save would overwrite a main file that doesn't parse without backing it up.
    QTest::addColumn<QByteArray>("main");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QString>("value");    // empty: nothing comes back
    QTest::addColumn<QString>("failure");  // part of the thrown error's text; empty: none
    QTest::addColumn<int>("copiesByRead"); // ".damaged-" copies a read adds
    QTest::addColumn<int>("copiesByLoad"); // and what load adds, keeping what would be lost
    const QByteArray none;
    const QByteArray good = R"(["main"])";
    const QByteArray backup = R"(["backup"])";
    QTest::newRow("neither") << none << none << QString() << QString() << 0 << 0;
    // The backup is broken here, yet nothing fails, because a usable main file is enough.
    QTest::newRow("good main") << good << QByteArray("{") << "main" << QString() << 0 << 0;
    QTest::newRow("damaged main, good backup")
        << QByteArray("[\"ma") << backup << "backup" << QString() << 1 << 1;
    // An empty but existing file counts as damaged, unlike a missing one, and its copy is empty as
    // well.
    QTest::newRow("empty main, good backup")
        << QByteArray("") << backup << "backup" << QString() << 1 << 1;
    // 42 is valid JSON but not a list, so a read treats it like damage, although a save would
    // accept it as a backup.
    QTest::newRow("bare scalar main, good backup")
        << QByteArray("42") << backup << "backup" << QString() << 1 << 1;
    // The error reported is the one from the backup, here that it doesn't exist, and not the parse
    // error of the main file.
    QTest::newRow("damaged main, no backup")
        << QByteArray("[\"ma") << none << QString() << "No such file or directory" << 0 << 1;
    // The backup is an object where a list is expected. The main file would give a parse error
    // instead, so this text again shows that the backup's failure is the one thrown.
    QTest::newRow("both damaged") << QByteArray("[\"ma") << QByteArray("{\"x\":1}") << QString()
                                  << "expected an array" << 0 << 1;
    // A missing main file leaves nothing to set aside, so neither function makes a copy. That
    // holds in the next row too, where a damaged backup isn't copied either.
    QTest::newRow("no main, good backup") << none << backup << "backup" << QString() << 0 << 0;
    QTest::newRow("no main, damaged backup")
        << none << QByteArray("[") << QString() << "parse error" << 0 << 0;
}

namespace {

// Tests for null and not for empty, because an empty array has to produce an empty file while a
// null one produces none. With isEmpty() the empty row would turn into the row without a main
// file.
void writeState(const QString& folder, const QByteArray& main, const QByteArray& backup) {
    if (!main.isNull())
        TestFiles::write(folder + QLatin1Char('/') + name, main);
    if (!backup.isNull())
        TestFiles::write(folder + QLatin1Char('/') + name + QStringLiteral(".previous"), backup);
}

} // namespace

void TestWorkspaceDocuments::readFallsBack() {
    QFETCH(QByteArray, main);
    QFETCH(QByteArray, backup);
    QFETCH(QString, value);
    QFETCH(QString, failure);
    QFETCH(int, copiesByRead);
    const QTemporaryDir dir;
    writeState(dir.path(), main, backup);
    // Taken before the read so that, once the expected copies are subtracted, any other file the
    // read added or removed shows up as a difference.
    const QStringList before = TestFiles::entries(dir.path());
    try {
        const std::optional<Document> read = Workspace(dir.path()).readStored<Document>(name);
        QVERIFY2(failure.isEmpty(), "the read should have failed");
        QCOMPARE(read, value.isEmpty() ? std::nullopt : std::optional(Document{value}));
    } catch (const std::runtime_error& error) {
        QVERIFY2(!failure.isEmpty(), error.what());
        QVERIFY2(QString::fromUtf8(error.what()).contains(failure), error.what());
    }
    const QStringList copies = damagedCopies(dir.path());
    QCOMPARE(copies.size(), copiesByRead);
    // A copy must hold the main file's exact bytes, since it may be the last trace of that
    // content.
    for (const QString& copy : copies)
        QCOMPARE(TestFiles::read(dir.path() + QLatin1Char('/') + copy), main);
    QStringList after = TestFiles::entries(dir.path());
    for (const QString& copy : copies)
        after.removeOne(copy);
    QCOMPARE(after, before);
    // Setting aside means copying: the damaged file itself stays where it was, unchanged.
    if (!main.isNull())
        QCOMPARE(TestFiles::read(dir.path() + QLatin1Char('/') + name), main);
}

void TestWorkspaceDocuments::loadGivesFallbackAndKeepsUnreadableDocument_data() {
    // Qt Test finds data by the test's own name, so sharing the table takes this forwarding slot.
    readFallsBack_data();
}

// The failure column isn't fetched, because load() is expected to return in every row. Where a
// read would throw or find nothing, the caller gets the fallback.
void TestWorkspaceDocuments::loadGivesFallbackAndKeepsUnreadableDocument() {
    QFETCH(QByteArray, main);
    QFETCH(QByteArray, backup);
    QFETCH(QString, value);
    QFETCH(int, copiesByLoad);
    const QTemporaryDir dir;
    writeState(dir.path(), main, backup);
    const Document loaded = Workspace(dir.path()).load(name, Document{"fallback"});
    QCOMPARE(loaded, Document{value.isEmpty() ? QStringLiteral("fallback") : value});
    const QStringList copies = damagedCopies(dir.path());
    QCOMPARE(copies.size(), copiesByLoad);
    for (const QString& copy : copies)
        QCOMPARE(TestFiles::read(dir.path() + QLatin1Char('/') + copy), main);
}

// The damaged main file stays in place, so each read finds it again and copies it again. The UUID
// in the name keeps the second copy from overwriting the first.
void TestWorkspaceDocuments::everyFallbackReadAddsACopy() {
    const QTemporaryDir dir;
    writeState(dir.path(), "garbage", R"(["backup"])");
    const Workspace workspace(dir.path());
    QCOMPARE(workspace.readStored<Document>(name), Document{"backup"});
    QCOMPARE(workspace.readStored<Document>(name), Document{"backup"});
    const QStringList copies = damagedCopies(dir.path());
    QCOMPARE(copies.size(), 2);
    QVERIFY(copies[0] != copies[1]);
    QCOMPARE(TestFiles::read(dir.path() + QLatin1Char('/') + name), QByteArray("garbage"));
}

// A read doesn't quietly hand out the backup's value when the damaged file couldn't be preserved,
// because the caller's next save might then destroy it.
void TestWorkspaceDocuments::failedCopyAsideFailsTheRead() {
    const QTemporaryDir dir;
    writeState(dir.path(), "garbage", R"(["backup"])");
    const Workspace workspace(dir.path(), std::nullopt, failingOn(QStringLiteral(".damaged-")));
    try {
        workspace.readStored<Document>(name);
        QFAIL("the read succeeded");
    } catch (const PlatformError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("Input/output error")),
                 qPrintable(error.message()));
    }
    // load() swallows the same failure. It gives the caller's fallback and not the readable
    // backup, and no partial copy remains.
    QCOMPARE(workspace.load(name, Document{"fallback"}), Document{"fallback"});
    QCOMPARE(TestFiles::entries(dir.path()),
             QStringList({name, name + QStringLiteral(".previous")}));
}

// The outcome follows from what a save accepts as a backup. "garbage" doesn't parse, so the good
// backup stays; "{}" parses and takes its place, although the read before had rejected it as not
// being a list.
void TestWorkspaceDocuments::saveAfterFallbackRead_data() {
    QTest::addColumn<QByteArray>("main");
    QTest::addColumn<QByteArray>("previousAfterSave");
    QTest::newRow("main not JSON") << QByteArray("garbage") << QByteArray(R"(["backup"])");
    QTest::newRow("main of the wrong shape") << QByteArray("{}") << QByteArray("{}");
}

void TestWorkspaceDocuments::saveAfterFallbackRead() {
    QFETCH(QByteArray, main);
    QFETCH(QByteArray, previousAfterSave);
    const QTemporaryDir dir;
    writeState(dir.path(), main, R"(["backup"])");
    const Workspace workspace(dir.path());
    QCOMPARE(workspace.readStored<Document>(name), Document{"backup"});
    workspace.save(Document{"new"}, name);
    QCOMPARE(TestFiles::read(dir.path() + QLatin1Char('/') + name + QStringLiteral(".previous")),
             previousAfterSave);
    // Whatever the backup now holds, the new main file is usable and is read first.
    QCOMPARE(workspace.readStored<Document>(name), Document{"new"});
}

// These tests run under a plain core application too, and the generated moc code has to follow the
// class it describes.
QTEST_GUILESS_MAIN(TestWorkspaceDocuments)
#include "tst_workspacedocuments.moc"
