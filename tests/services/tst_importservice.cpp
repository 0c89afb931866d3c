/*
 * Runs real imports inside a temporary folder and checks what they leave on disk: one private,
 * freshly dated copy after a success, and no copy after a refusal or a failed write. makePick()
 * puts one kind of file at a picked path, the import takes its URL, outcome() turns the result or
 * the exception into a word, and sourceFiles() lists what arrived. Tests that need a full disk
 * pass a FaultyFileSystem through workspace(). The last tests check movies copied to the system's
 * temporary folder instead. All of them rely on init() having emptied the shared folders.
 */
#include "AwaitTask.h"
#include "FaultyFileSystem.h"
#include "ImportService.h"
#include "Localization.h"
#include "MediaFixtures.h"
#include "Outcome.h"
#include "PickedMovie.h"
#include "TestFiles.h"
#include "TestSignal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Upper-case digits only, so a copy named with the lower-case text that QUuid produces by default
// does not match.
const QString uuidPattern =
    QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

// Matches a copy's name: a new UUID and then exactly this ending.
bool isNamedLike(const QString& name, const QString& ending) {
    // Anchoring makes the whole name count: with the ending "." a UUID and a dot match, but a UUID
    // and ".wav" do not. The ending is escaped because its dot would otherwise match any
    // character.
    return QRegularExpression(QRegularExpression::anchoredPattern(
                                  uuidPattern + QRegularExpression::escape(ending)))
        .match(name)
        .hasMatch();
}

} // namespace

class ImportServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are initialized in the order of their declaration, so m_dir has to stay above this
    // one and the paths below, which are all built from it.
    MediaFixtures m_fixtures{m_dir.path()};
    // Empty until initTestCase() writes the tone. The successful import rows start from a copy of
    // this file.
    QString m_wav;
    QString m_picked = m_dir.filePath(QStringLiteral("picked"));
    // The system's temporary folder, moved inside the test's own folder.
    QString m_systemTemporary = m_dir.filePath(QStringLiteral("system-temporary"));

    // Builds a new Workspace on each call, but over the same folder, so what one import leaves
    // there is seen by a later call. A test passes its own file system to make chosen operations
    // fail.
    Workspace
    workspace(std::shared_ptr<const FileSystem> fileSystem = FileSystem::standard()) const {
        return Workspace(m_dir.filePath(QStringLiteral("workspace")), std::nullopt,
                         std::move(fileSystem));
    }

    QStringList sourceFiles() const {
        // The tag file belongs to the folder and not to an import, so it is taken out before the
        // tests count or compare names. It also survives init(), which deletes just the names
        // returned here.
        QStringList names = TestFiles::entries(workspace().sources());
        names.removeAll(QStringLiteral("CACHEDIR.TAG"));
        return names;
    }

    QString picked(const QString& name) const { return QDir(m_picked).filePath(name); }

    // Puts something of the given kind at picked/name and returns its path.
    QString makePick(const QString& kind, const QString& name) const {
        // A kind without a branch below, such as "missing", creates nothing and still returns the
        // path, which is how a missing file is made.
        const QString path = picked(name);
        const QString elsewhere = picked(QStringLiteral("elsewhere"));
        if (kind == QLatin1String("audio")) {
            QFile::copy(m_wav, path);
        } else if (kind == QLatin1String("folder")) {
            QDir().mkpath(path);
        } else if (kind == QLatin1String("link")) {
            // The target is an .mp3 while the link is named .wav in its row, so the test can tell
            // whose name the import uses. The folder "elsewhere" has to exist first; init() makes
            // it.
            QFile::copy(m_wav, QDir(elsewhere).filePath(QStringLiteral("real.mp3")));
            QFile::link(QDir(elsewhere).filePath(QStringLiteral("real.mp3")), path);
        } else if (kind == QLatin1String("linkToFolder")) {
            QFile::link(elsewhere, path);
        } else if (kind == QLatin1String("pipe")) {
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
        } else if (kind == QLatin1String("empty")) {
            TestFiles::write(path, {});
        } else if (kind == QLatin1String("noise")) {
            // Random bytes under a media name: the copy itself can succeed, and the refusal has to
            // come from looking at the content.
            TestFiles::write(path, TestFiles::randomBytes(20'000));
        } else if (kind == QLatin1String("unreadable")) {
            // An empty path tells the caller that the system cannot make a file unreadable, and
            // importsCopies() then skips the row instead of failing.
            if (!TestFiles::makeUnreadable(path))
                return {};
        }
        return path;
    }

private slots:
    void initTestCase() {
        // Has to be set before any code asks for the temporary folder. The folder itself is made
        // by init(), before each test.
        qputenv("TMPDIR", QFile::encodeName(m_systemTemporary));
        workspace().prepare();
        m_wav = m_fixtures.write(QStringLiteral("tone.wav"), MediaFixtures::Format::wav,
                                 TestSignal::ramp(4410, 1), 44100, 1);
    }

    // Qt Test calls this before every row of a data-driven test too, so each row starts with no
    // picked files, no temporary files and no copies. The workspace prepared in initTestCase()
    // stays.
    void init() {
        QDir(m_picked).removeRecursively();
        QDir(m_systemTemporary).removeRecursively();
        QVERIFY(QDir().mkpath(m_systemTemporary));
        QVERIFY(QDir().mkpath(picked(QStringLiteral("elsewhere"))));
        for (const QString& name : sourceFiles())
            QVERIFY(QFile::remove(QDir(workspace().sources()).filePath(name)));
    }

    // "expected" is the word from outcome(), and "ending" is what must follow the UUID in the
    // copy's name. The ending is empty where no copy may exist.
    void importsCopies_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("ending");

        QTest::newRow("audio file") << "audio"
                                    << "Song.wav"
                                    << "ok"
                                    << ".wav";
        // The copy's extension is lower-cased: LOUD.WAV is stored with ".wav", while originalName
        // keeps the picked spelling.
        QTest::newRow("upper-case extension") << "audio"
                                              << "LOUD.WAV"
                                              << "ok"
                                              << ".wav";
        QTest::newRow("final extension only") << "audio"
                                              << "Live.v2.Wav"
                                              << "ok"
                                              << ".wav";
        // Without an extension the dot remains, so the stored name is a UUID and a bare ".".
        QTest::newRow("no extension") << "audio"
                                      << "Recording"
                                      << "ok"
                                      << ".";
        QTest::newRow("link to a file, named as the link") << "link"
                                                           << "Linked.wav"
                                                           << "ok"
                                                           << ".wav";
        QTest::newRow("folder") << "folder"
                                << "Album.wav"
                                << "unsupported"
                                << "";
        QTest::newRow("link to a folder") << "linkToFolder"
                                          << "Shortcut"
                                          << "unsupported"
                                          << "";
        // Opening a pipe for reading normally waits for a writer, and this one has none. An import
        // that opened it that way would hang rather than fail.
        QTest::newRow("pipe") << "pipe"
                              << "Pipe.wav"
                              << "unsupported"
                              << "";
        QTest::newRow("missing file") << "missing"
                                      << "Gone.wav"
                                      << "missingSource"
                                      << "";
        // The file is there but cannot be read, and that is reported as "corrupt", unlike the
        // missing file above.
        QTest::newRow("unreadable file") << "unreadable"
                                         << "Locked.wav"
                                         << "corrupt"
                                         << "";
        QTest::newRow("zero bytes, refused by the probe") << "empty"
                                                          << "Empty.wav"
                                                          << "corrupt"
                                                          << "";
        QTest::newRow("not media, refused by the probe") << "noise"
                                                         << "Noise.mp3"
                                                         << "corrupt"
                                                         << "";
    }
    void importsCopies() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(QString, ending);

        const QString path = makePick(kind, name);
        if (path.isEmpty())
            QSKIP("no way to make a file unreadable here");
        // The copy is a new file: the sweep of old sources must see the time of the import.
        if (kind == QLatin1String("audio"))
            TestFiles::setModified(path, 1'000'000'000);
        // One second of slack allows for file times that are coarser than the clock. An audio pick
        // is dated 2001, so a copy that took over its time would fail the check further down.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        MediaSource source;
        QCOMPARE(outcome([&] {
                     source = awaitTask(
                         ImportService(workspace()).importFile(QUrl::fromLocalFile(path)));
                 }),
                 expected);

        const QStringList files = sourceFiles();
        // A refusal must leave the sources folder empty, also when it came after the bytes had
        // been copied. The checks further down need a copy and apply to "ok" rows only.
        if (expected != QLatin1String("ok")) {
            QCOMPARE(files, QStringList());
            return;
        }
        QCOMPARE(files.size(), 1);
        const QString copy = QDir(workspace().sources()).filePath(files.first());
        QVERIFY2(isNamedLike(files.first(), ending), qPrintable(files.first()));
        // The stored path is just the file name, relative to the sources folder, so it has to
        // equal the listed name exactly.
        QCOMPARE(source.relativePath, files.first());
        QCOMPARE(source.originalName, name);
        QCOMPARE(source.bytes, QFileInfo(m_wav).size());
        QCOMPARE(source.tracks.size(), 1);
        QCOMPARE(TestFiles::read(copy), TestFiles::read(m_wav));
        QVERIFY(QFileInfo(copy).lastModified() >= before);
        // Only the owner may read or write the copy, whatever mode the picked file had.
        QCOMPARE(TestFiles::mode(copy), 0600u);
        QVERIFY(QFileInfo::exists(path)); // the picked file is only read
    }

    // A file that cannot be found says why: it is not there, or its name is not UTF-8 and came
    // through with replacement characters (a Latin-1 name from an old archive).
    void unfoundFileSaysWhy_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("key");

        const QString folder = m_dir.path();
        QTest::newRow("missing") << QUrl::fromLocalFile(folder + QStringLiteral("/Gone.wav"))
                                 << "error.fileNotFound";
        // Here the parent is a regular file, for which the system gives a different error than for
        // a missing name. The user must get the same message for both.
        QTest::newRow("below a file")
            << QUrl::fromLocalFile(m_wav + QStringLiteral("/Gone.wav")) << "error.fileNotFound";
        // U+FFFD is what remains once the byte has been lost in decoding. The next row keeps the
        // byte as %E9 in the address, which is not valid UTF-8 by itself, and must give the same
        // message.
        QTest::newRow("Latin-1 name, as a path")
            << QUrl::fromLocalFile(folder + QStringLiteral("/Caf\uFFFD.wav"))
            << "error.unreadableName";
        QTest::newRow("Latin-1 name, as an address")
            << QUrl(QStringLiteral("file://%1/Caf%E9.wav").arg(folder)) << "error.unreadableName";
    }
    void unfoundFileSaysWhy() {
        QFETCH(QUrl, url);
        QFETCH(QString, key);
        // Built from raw bytes, because a QString would be encoded as UTF-8 and name a different
        // file. For the same reason the copy is made under a plain name and then renamed with the
        // system call.
        const QByteArray latin1 = QFile::encodeName(m_dir.path()) + "/Caf\xe9.wav";
        QVERIFY(QFile::copy(m_wav, QStringLiteral("%1/latin1.wav").arg(m_dir.path())));
        QVERIFY(
            ::rename(QFile::encodeName(m_dir.filePath(QStringLiteral("latin1.wav"))).constData(),
                     latin1.constData()) == 0);
        // Stays empty if the import throws nothing, and the comparison with the localized text
        // then fails.
        QString message;
        try {
            ImportService(workspace()).importFileNow(url);
        } catch (const AudioError& error) {
            QCOMPARE(error.code(), AudioError::Code::missingSource);
            message = error.errorDescription();
        }
        ::unlink(latin1.constData());
        // The Latin-1 file is removed before this check, since a failed QCOMPARE leaves the
        // function at once and would leave the file behind for the next row.
        QCOMPARE(message, L(key));
        QCOMPARE(sourceFiles(), QStringList());
    }

    void refusesWhatIsNotALocalFile_data() {
        QTest::addColumn<QUrl>("url");

        QTest::newRow("web address") << QUrl(QStringLiteral("https://example.com/Song.wav"));
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.com/Song.wav"));
        // QUrl::isLocalFile() looks at the scheme alone and accepts this address, so the host has
        // to be checked as well.
        QTest::newRow("file on another machine")
            << QUrl(QStringLiteral("file://server/music/Song.wav"));
        QTest::newRow("no scheme") << QUrl(QStringLiteral("Song.wav"));
    }
    void refusesWhatIsNotALocalFile() {
        QFETCH(QUrl, url);
        QCOMPARE(outcome([&] { ImportService(workspace()).importFileNow(url); }),
                 QStringLiteral("unsupported"));
        QCOMPARE(sourceFiles(), QStringList());
    }

    // 100,000,000 bytes need twice that plus the workspace's margin of 50,000,000.
    void needsRoomForTwiceTheSize_data() {
        QTest::addColumn<qint64>("available");
        QTest::addColumn<QString>("expected");

        // 2 x 100,000,000 + 50,000,000 = 250,000,000, so this row is one below the limit and the
        // next one exactly on it. The qint64 is spelled out because the type streamed in must
        // match the column's.
        QTest::newRow("one byte short") << qint64(249'999'999) << "diskFull";
        // Past the check the copy is refused by the disk, which shows the check let it through.
        QTest::newRow("just enough") << qint64(250'000'000) << "platform";
    }
    void needsRoomForTwiceTheSize() {
        QFETCH(qint64, available);
        QFETCH(QString, expected);

        const QString path = picked(QStringLiteral("Long.wav"));
        QFile file(path);
        // Resizing gives the file its length without this test writing 100 MB of data.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(100'000'000));
        file.close();
        const auto disk = std::make_shared<FaultyFileSystem>(
            [](int, FileSystem::Operation operation, const QString&) {
                // Only creating a file fails. The free space is reported separately through the
                // capacity figures, which lets the two rows end in different errors.
                return operation == FileSystem::Operation::create ? ENOSPC : 0;
            });
        disk->setCapacityFigures({available});
        QCOMPARE(outcome([&] {
                     ImportService(workspace(disk)).importFileNow(QUrl::fromLocalFile(path));
                 }),
                 expected);
        QCOMPARE(sourceFiles(), QStringList());
    }

    void failedCopyLeavesNothing() {
        const QString path = picked(QStringLiteral("Big.wav"));
        // Three MiB and one byte are meant to take more than one write, so that the disk can fill
        // up with part of the copy already written.
        TestFiles::write(path, TestFiles::randomBytes(3 * 1024 * 1024 + 1));
        // Declared before the disk because the disk's function keeps a reference to it.
        int writes = 0;
        const auto disk = std::make_shared<FaultyFileSystem>(
            [&writes](int, FileSystem::Operation operation, const QString&) {
                // The counter goes up only for writes, since && stops at other operations. The
                // first write succeeds and the second reports a full disk.
                return operation == FileSystem::Operation::write && ++writes == 2 ? ENOSPC : 0;
            });
        try {
            ImportService(workspace(disk)).importFileNow(QUrl::fromLocalFile(path));
            QFAIL("the copy did not fail");
        } catch (const PlatformError& error) {
            QVERIFY2(error.message().contains(QString::fromLocal8Bit(::strerror(ENOSPC))),
                     qPrintable(error.message()));
        }
        // Exactly two: the copy stopped at the failed write and did not try again.
        QCOMPARE(writes, 2);
        QCOMPARE(sourceFiles(), QStringList());
    }

    // Unlike an import, this copy keeps the extension's case, and a name without an extension gets
    // no trailing dot.
    void pickedMovieIsCopiedToTheTemporaryFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ending");

        QTest::newRow("extension kept as it is") << "Clip.MOV"
                                                 << ".MOV";
        QTest::newRow("final extension only") << "Holiday.2024.mp4"
                                              << ".mp4";
        QTest::newRow("no extension") << "Clip"
                                      << "";
    }
    void pickedMovieIsCopiedToTheTemporaryFolder() {
        QFETCH(QString, name);
        QFETCH(QString, ending);

        const QString path = picked(name);
        TestFiles::write(path, TestFiles::randomBytes(70'000));
        const PickedMovie movie = PickedMovie::transferRepresentation(QUrl::fromLocalFile(path));
        // init() emptied the folder, so the one entry must be the file the returned URL points to,
        // with no second temporary file beside it.
        QCOMPARE(TestFiles::entries(m_systemTemporary),
                 QStringList{QFileInfo(movie.url.toLocalFile()).fileName()});
        QVERIFY2(isNamedLike(QFileInfo(movie.url.toLocalFile()).fileName(), ending),
                 qPrintable(movie.url.toString()));
        QCOMPARE(TestFiles::read(movie.url.toLocalFile()), TestFiles::read(path));
    }

    // A missing movie surfaces as the plain system error, "platform", where ImportService would
    // report "missingSource". Nothing may be left in the temporary folder.
    void pickedMovieFailsWithTheCopy() {
        QCOMPARE(outcome([&] {
                     PickedMovie::transferRepresentation(
                         QUrl::fromLocalFile(picked(QStringLiteral("Gone.mp4"))));
                 }),
                 QStringLiteral("platform"));
        QCOMPARE(TestFiles::entries(m_systemTemporary), QStringList());
    }
};

// The class is defined in this source file, so the generated moc code has to be included after it,
// below this line.
QTEST_GUILESS_MAIN(ImportServiceTest)
#include "tst_importservice.moc"
