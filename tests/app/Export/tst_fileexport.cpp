/*
 * Tests export on two levels: ExportCopier called directly, which returns the paths it made or
 * throws ExportError, and FileExporter driven through an AppModel, whose finished signal carries a
 * success flag and a text. Each data row begins with init(), which empties the shared temporary
 * folder and creates the destination again, so rows don't see each other's files. Sources are
 * written beside the destination, so a listing of the destination shows just what the export left
 * there. Failures come from a file system that returns a chosen errno, or from real mounts and
 * permissions. The exporter tests create the isolated home and set the language before they build
 * the model.
 */
#include "AppModel.h"
#include "ErrorText.h"
#include "ExportCopier.h"
#include "ExportError.h"
#include "FaultyFileSystem.h"
#include "FileExporter.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "PrivateMount.h"
#include "TestFiles.h"
#include "TextCatalog.h"
#include "UserDefaults.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

using Operation = FileSystem::Operation;
// Lets the operation be a column type, so failureLeavesNothing can carry it from its rows to
// QFETCH.
Q_DECLARE_METATYPE(Operation)

namespace {

// Fails the nth use of one operation on a path in `folder` with the errno.
std::shared_ptr<FaultyFileSystem> failing(const QString& folder, Operation failed, int nth,
                                          int error) {
    // The counter lives on the heap because the lambda's captures are const and the lambda may be
    // copied; through the pointer, every copy of it counts on.
    auto seen = std::make_shared<int>(0);
    return std::make_shared<FaultyFileSystem>([=](int, Operation operation, const QString& path) {
        // The slash keeps out siblings whose names merely begin like the folder, and reads of the
        // source files don't count towards nth.
        if (operation != failed || !path.startsWith(folder + QLatin1Char('/')))
            return 0;
        // Counting starts at 1 and the error comes once: with nth 2 the first match passes, the
        // second fails and the third passes again. Removing what was already written therefore
        // isn't hindered by the fault.
        return ++*seen == nth ? error : 0;
    });
}

// Before any thread starts, so that the exporter's threads share the test's mounts.
const QString mountsUnavailable = PrivateMount::available();

} // namespace

// Copies saved out of the app: numbered names instead of replacing, all or nothing, and the
// exporter's report to the screen.
class FileExportTest : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run. The two paths below lie inside it and are set by init(), so
    // they are empty until the first row starts.
    QTemporaryDir m_dir;
    QString m_sources;
    QString m_destination;

    // A finished file with content of its own, in a folder of sources.
    QString source(const QString& name, const QString& folder = QStringLiteral("a")) {
        const QString path = m_sources + QLatin1Char('/') + folder + QLatin1Char('/') + name;
        // Seeding with the full path gives a/x.mp3 and b/x.mp3 different bytes, so a test can tell
        // which of two files of one name was copied.
        TestFiles::write(path, TestFiles::randomBytes(3000, qHash(path)));
        return path;
    }

    // Gives the permission bits without the file type, so 0100644 becomes 0644. A path that can't
    // be read gives 0, which no row expects, so a missing file fails the comparison.
    static uint modeOf(const QString& path) {
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return 0;
        return uint(status.st_mode & 07777);
    }

    // Rows shared by the two refusal tests, which fetch the column by the name "language". The
    // reason is looked up per language, so each row checks that the message follows the setting.
    static void refusalLanguages() {
        QTest::addColumn<QString>("language");
        for (const char* language : {"en", "de", "ar", "ja"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }

    // Saves a file of `bytes` into the destination through the screen's exporter, as the
    // interface in `language` would, and checks the refusal it reports.
    void refusedWith(const QString& language, qsizetype bytes, const QString& reason) {
        // Declared first and so destroyed last: the home outlasts the model and the exporter. A
        // failed check in this helper returns from the helper alone, which is why callers do
        // nothing after calling it.
        const IsolatedHome home;
        UserDefaults().setValue(QStringLiteral("language"), language);
        const QString file = m_sources + QStringLiteral("/Take five.mp3");
        TestFiles::write(file, TestFiles::randomBytes(bytes, 5));
        AppModel model(Workspace::live());
        FileExporter exporter;
        exporter.setApp(&model);
        // The spy has to be connected before the export starts, or an early signal would be
        // missed.
        QSignalSpy finished(&exporter, &FileExporter::finished);

        exporter.exportFiles(QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(file)}),
                             QUrl::fromLocalFile(m_destination), false);

        // The wait runs the event loop, which a signal sent from another thread needs in order to
        // arrive here.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        const QString shown = finished[0][1].toString();
        QVERIFY2(shown.contains(QStringLiteral("Take five.mp3")), qPrintable(shown));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(m_destination)), qPrintable(shown));
        // Takes the text from the catalogue by explicit language, so the expectation doesn't
        // depend on the setting under test.
        QVERIFY2(shown.contains(TextCatalog::shipped().text(language, reason)), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral(".part")), qPrintable(shown));
        // The caller still holds its mount at this point, so the listing is of the mounted volume
        // and not of the folder beneath it.
        QCOMPARE(TestFiles::entries(m_destination), QStringList());
    }

private slots:
    // Qt runs this before every data row, not just once per test function, but after the _data
    // function that lists the rows.
    void init() {
        QVERIFY(m_dir.isValid());
        m_sources = m_dir.path() + QStringLiteral("/sources");
        m_destination = m_dir.path() + QStringLiteral("/Music");
        // This removes the temporary folder itself along with its contents; mkpath below brings it
        // back under the same path. The sources folder isn't created here.
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_destination));
    }

    // Number 1 leaves the name alone. From 2 on, a space and the number go before the last dot, so
    // My.Song.m4a with 3 gives My.Song 3.m4a. A dot that opens the name starts no extension, so
    // .hidden with 2 becomes .hidden 2.
    void numberedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("first keeps its name") << "Take.mp3" << 1 << "Take.mp3";
        QTest::newRow("before the extension") << "Take.mp3" << 2 << "Take 2.mp3";
        QTest::newRow("last extension only") << "My.Song.m4a" << 3 << "My.Song 3.m4a";
        QTest::newRow("no extension") << "notes" << 2 << "notes 2";
        QTest::newRow("hidden name") << ".hidden" << 2 << ".hidden 2";
        QTest::newRow("non-ASCII") << "Grüße – 日本.wav" << 12 << "Grüße – 日本 12.wav";
    }

    void numberedNames() {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, numbered);
        QCOMPARE(ExportCopier::numberedName(name, number), numbered);
    }

    // Whatever the folder holds stays as it was; each copy lands under the first free name and
    // holds the file's bytes; no temporary file stays behind.
    void copiesUnderFreeNames_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("landed");
        // Stands for no picked name; the test turns it into nullopt, and the copy then takes the
        // source's own name.
        const QString none;
        QTest::newRow("free name")
            << QStringList() << QStringList{"a.mp3"} << none << QStringList{"a.mp3"};
        QTest::newRow("taken") << QStringList{"a.mp3"} << QStringList{"a.mp3"} << none
                               << QStringList{"a 2.mp3"};
        QTest::newRow("taken twice") << QStringList{"a.mp3", "a 2.mp3"} << QStringList{"a.mp3"}
                                     << none << QStringList{"a 3.mp3"};
        // Numbers are counted per name: b.wav is taken and becomes b 2.wav, while its neighbours
        // keep their names.
        QTest::newRow("several files")
            << QStringList{"b.wav"} << QStringList{"a.mp3", "b.wav", "c.aiff"} << none
            << QStringList{"a.mp3", "b 2.wav", "c.aiff"};
        QTest::newRow("non-ASCII")
            << QStringList{"Grüße – 日本.m4a"} << QStringList{"Grüße – 日本.m4a"} << none
            << QStringList{"Grüße – 日本 2.m4a"};
        QTest::newRow("picked name")
            << QStringList() << QStringList{"a.mp3"} << QStringLiteral("Mix for Sam.mp3")
            << QStringList{"Mix for Sam.mp3"};
        QTest::newRow("picked name taken") << QStringList{"Mix.mp3"} << QStringList{"a.mp3"}
                                           << QStringLiteral("Mix.mp3") << QStringList{"Mix 2.mp3"};
    }

    void copiesUnderFreeNames() {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, files);
        QFETCH(QString, name);
        QFETCH(QStringList, landed);
        // Each existing file holds its own name, so overwriting one or swapping two would show in
        // the comparison further down.
        for (const QString& taken : existing)
            TestFiles::write(m_destination + QLatin1Char('/') + taken, "keep " + taken.toUtf8());
        QStringList paths;
        for (const QString& file : files)
            paths.append(source(file));

        const QStringList copies = ExportCopier().copy(
            paths, m_destination, name.isEmpty() ? std::nullopt : std::optional(name));

        // Comes before the loop because the loop indexes the copies by the expected count.
        QCOMPARE(copies.size(), landed.size());
        for (qsizetype i = 0; i < landed.size(); ++i) {
            // The returned paths follow the order of the sources, which is what lets copies[i] be
            // checked against paths[i].
            QCOMPARE(copies[i], m_destination + QLatin1Char('/') + landed[i]);
            QCOMPARE(TestFiles::read(copies[i]), TestFiles::read(paths[i]));
        }
        for (const QString& taken : existing)
            QCOMPARE(TestFiles::read(m_destination + QLatin1Char('/') + taken),
                     "keep " + taken.toUtf8());
        // The full listing is compared, so a leftover temporary file fails the test too. Sorting
        // puts "a 2.mp3" before "a.mp3", since a space sorts before a dot.
        QStringList expected = existing + landed;
        expected.sort();
        QCOMPARE(TestFiles::entries(m_destination), expected);
    }

    // Two files of one name from different folders, as a library may hold after a rename.
    void sameNameTwiceInOneExport() {
        const QStringList paths{source(QStringLiteral("x.mp3"), QStringLiteral("a")),
                                source(QStringLiteral("x.mp3"), QStringLiteral("b"))};
        const QStringList copies = ExportCopier().copy(paths, m_destination);
        QCOMPARE(TestFiles::entries(m_destination), (QStringList{"x 2.mp3", "x.mp3"}));
        // The name x.mp3 is free when the export begins and is taken by its first file, so the
        // second has to notice a copy from the same run. Its bytes must be those from folder b.
        QCOMPARE(TestFiles::read(copies[1]), TestFiles::read(paths[1]));
    }

    // Any step that fails leaves the folder as it was, the copies that had landed included, and
    // names the folder and the reason, never the hidden name the copy was written under.
    void failureLeavesNothing_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("error");
        QTest::newRow("read-only folder") << Operation::create << 1 << EROFS;
        QTest::newRow("no permission") << Operation::create << 1 << EACCES;
        // The count runs over the whole export, so this reaches the second file only while the
        // first one takes a single write.
        QTest::newRow("disk full in the second file") << Operation::write << 2 << ENOSPC;
        QTest::newRow("flush fails") << Operation::sync << 1 << EIO;
        // The first copy already has its final name when this fails, so undoing the export means
        // deleting a finished file.
        QTest::newRow("second rename refused") << Operation::rename << 2 << EACCES;
    }

    void failureLeavesNothing() {
        QFETCH(Operation, operation);
        QFETCH(int, nth);
        QFETCH(int, error);
        // With this name taken, the first copy lands as "a 2.mp3". The undo must remove that one
        // and leave this file untouched, as the last two checks require.
        TestFiles::write(m_destination + QStringLiteral("/a.mp3"), "keep");
        const QStringList paths{source(QStringLiteral("a.mp3")), source(QStringLiteral("b.mp3"))};
        const ExportCopier copier(failing(m_destination, operation, nth, error));
        try {
            copier.copy(paths, m_destination);
            QFAIL("the copy succeeded");
        } catch (const ExportError& failure) {
            QCOMPARE(failure.errorNumber(), error);
            QVERIFY2(failure.message().contains(QDir::toNativeSeparators(m_destination)),
                     qPrintable(failure.message()));
            QVERIFY2(!failure.message().contains(QStringLiteral(".part")),
                     qPrintable(failure.message()));
        }
        QCOMPARE(TestFiles::entries(m_destination), QStringList{"a.mp3"});
        QCOMPARE(TestFiles::read(m_destination + QStringLiteral("/a.mp3")), "keep");
    }

    // The OS's own refusals, as the user meets them: a read-only folder and a volume too full for
    // the copy, for root as well. The message names the file and the folder the user picked and
    // says why in the interface language; nothing stays behind.
    void readOnlyFolderRefuses_data() { refusalLanguages(); }
    void readOnlyFolderRefuses() {
        QFETCH(QString, language);
        // Held outside the branch so that the mount lasts until refusedWith has returned.
        std::optional<PrivateMount> readOnly;
        QString reason = QStringLiteral("export.failed.readOnly");
        if (mountsUnavailable.isEmpty()) {
            readOnly.emplace(PrivateMount::readOnly(m_destination));
        } else if (::geteuid() != 0) {
            // Without mounts, a folder lacking write permission gives a refusal with a different
            // reason. Root ignores permission bits, so this works for other users only. The empty
            // folder can still be removed by the next init(), because that takes write access to
            // its parent.
            QVERIFY(QFile::setPermissions(m_destination, QFile::ReadOwner | QFile::ExeOwner));
            reason = QStringLiteral("export.failed.permission");
        } else {
            QSKIP(qPrintable(mountsUnavailable));
        }
        refusedWith(language, 3000, reason);
    }

    void fullVolumeRefuses_data() { refusalLanguages(); }
    void fullVolumeRefuses() {
        QFETCH(QString, language);
        if (!mountsUnavailable.isEmpty())
            QSKIP(qPrintable(mountsUnavailable));
        // The source is four times the size of the volume, 256 KiB against 64 KiB, so it can't fit
        // however little the file system itself uses. The source is written outside the mount.
        const PrivateMount small = PrivateMount::small(m_destination, 64 * 1024);
        refusedWith(language, 256 * 1024, QStringLiteral("export.failed.full"));
    }

    // A copy is the user's file: its mode is the one the user's umask gives a new file. What the
    // app keeps for itself stays owner-only under the same umask.
    void copyModeFollowsUmask_data() {
        // A new file's usual 0666 loses the bits in the mask: 022 leaves 0644 and 077 leaves 0600.
        // The first row is the one that tells a copy apart from a file the app keeps, which is
        // 0600 in both.
        QTest::addColumn<uint>("mask");
        QTest::addColumn<uint>("mode");
        QTest::newRow("022") << 022u << 0644u;
        QTest::newRow("077") << 077u << 0600u;
    }

    void copyModeFollowsUmask() {
        QFETCH(uint, mask);
        QFETCH(uint, mode);
        const QString file = source(QStringLiteral("a.mp3"));
        // The mask belongs to the whole process, so it is put back on both ways out; otherwise
        // files made by later tests would get it as well. The source is written before the change.
        const mode_t before = ::umask(mode_t(mask));
        QStringList copies;
        try {
            copies = ExportCopier().copy({file}, m_destination);
            FileSystem::standard()->copyFile(file, m_dir.filePath(QStringLiteral("kept.mp3")));
        } catch (...) {
            ::umask(before);
            // Passed on after the mask is restored, so that the error still fails the test.
            throw;
        }
        ::umask(before);
        QCOMPARE(modeOf(copies.first()), mode);
        QCOMPARE(modeOf(m_dir.filePath(QStringLiteral("kept.mp3"))), 0600u);
    }

    // The screen's side: the copy runs away from the main thread and its outcome arrives as a
    // signal, with the error's text when it failed.
    void exporterReports_data() {
        QTest::addColumn<bool>("faulty");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("exported");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("landed");
        QTest::newRow("into a folder")
            << false << "Music" << false << true << QString() << QStringList{"a.mp3"};
        // With a picked name the destination is the full path of the copy, not the folder to put
        // it in.
        QTest::newRow("to a picked name") << false << "Music/Take two.mp3" << true << true
                                          << QString() << QStringList{"Take two.mp3"};
        QTest::newRow("read-only folder")
            << true << "Music" << false << false << QStringLiteral("export.failed.readOnly")
            << QStringList();
        QTest::newRow("not a local place") << false << "https://example.com/Music" << false << false
                                           << QStringLiteral("export.not.local") << QStringList();
    }

    void exporterReports() {
        QFETCH(bool, faulty);
        QFETCH(QString, destination);
        QFETCH(bool, named);
        QFETCH(bool, exported);
        QFETCH(QString, text);
        QFETCH(QStringList, landed);
        const IsolatedHome home;
        UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("en"));
        std::shared_ptr<const FileSystem> disk =
            faulty ? failing(m_destination, Operation::create, 1, EROFS) : FileSystem::standard();
        // The workspace carries the chosen file system into the model, and setApp hands the model
        // to the exporter; that is how the injected fault reaches the copy.
        AppModel model(Workspace(Workspace::live().root(), std::nullopt, disk));
        FileExporter exporter;
        exporter.setApp(&model);
        QSignalSpy finished(&exporter, &FileExporter::finished);
        // A colon marks a complete address; a destination without one is a path inside the
        // temporary folder. A new local row must therefore not contain a colon.
        const QUrl url = destination.contains(QLatin1Char(':'))
                             ? QUrl(destination)
                             : QUrl::fromLocalFile(m_dir.path() + QLatin1Char('/') + destination);

        exporter.exportFiles(
            QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(source(QStringLiteral("a.mp3")))}),
            url, named);

        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toBool(), exported);
        const QString shown = finished[0][1].toString();
        if (text.isEmpty())
            QVERIFY(shown.isEmpty());
        else
            QVERIFY2(shown.contains(L(text)), qPrintable(shown));
        QCOMPARE(TestFiles::entries(m_destination), landed);
    }

    // A chooser hands a place back as a file address, a plain path or an address without a
    // scheme: each is a file here. A place elsewhere is refused as such and nothing is copied.
    void exporterTakesWhatChoosersHandBack_data() {
        // The column is a QVariant because the type is part of the case: some rows pass a QUrl,
        // another a QString.
        QTest::addColumn<QVariant>("destination");
        QTest::addColumn<QString>("landed");
        // Built from m_dir because this runs before init(); m_destination would still be empty if
        // this test ran alone.
        const QString music = m_dir.path() + QStringLiteral("/Music/");
        QTest::newRow("file address")
            << QVariant(QUrl::fromLocalFile(music + "My take.mp3")) << "My take.mp3";
        QTest::newRow("plain path") << QVariant(music + "Renamed Copy.mp3") << "Renamed Copy.mp3";
        // QUrl reads the # as the start of a fragment, so the path ends at "100% " and "1.mp3" is
        // split off. The expected name demands that both parts end up in the file name.
        QTest::newRow("address without a scheme")
            << QVariant(QUrl(music + "100% #1.mp3")) << "100% #1.mp3";
        QTest::newRow("web address")
            << QVariant(QUrl(QStringLiteral("https://example.com/Music/a.mp3"))) << QString();
        // The scheme is that of a file, but the address names a host, so checking the scheme alone
        // would let it through.
        QTest::newRow("another machine")
            << QVariant(QUrl(QStringLiteral("file://server/Music/a.mp3"))) << QString();
    }

    void exporterTakesWhatChoosersHandBack() {
        QFETCH(QVariant, destination);
        QFETCH(QString, landed);
        const IsolatedHome home;
        UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("en"));
        AppModel model(Workspace(Workspace::live().root(), std::nullopt, FileSystem::standard()));
        FileExporter exporter;
        exporter.setApp(&model);
        QSignalSpy finished(&exporter, &FileExporter::finished);
        const QString file = source(QStringLiteral("a.mp3"));
        exporter.exportFiles(QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(file)}),
                             destination, true);
        QTRY_COMPARE(finished.count(), 1);
        // An empty landed name marks the rows that must be refused.
        QCOMPARE(finished[0][0].toBool(), !landed.isEmpty());
        if (landed.isEmpty()) {
            // Compared whole, not searched for: this refusal consists of the text alone, without a
            // file or folder name.
            QCOMPARE(finished[0][1].toString(), L(QStringLiteral("export.not.local")));
            QVERIFY(TestFiles::entries(m_destination).isEmpty());
        } else {
            QCOMPARE(TestFiles::entries(m_destination), QStringList{landed});
            QCOMPARE(TestFiles::read(m_destination + u'/' + landed), TestFiles::read(file));
        }
    }
};

// No window system is needed, but the application object is: its event loop delivers the
// exporter's signal.
QTEST_GUILESS_MAIN(FileExportTest)

#include "tst_fileexport.moc"
