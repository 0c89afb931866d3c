/*
 * Imports attachments into a share inbox and checks what arrives there: one folder per import,
 * holding the copies and a manifest that lists them in order. Names for the copies are tested on
 * their own with a fixed id, since a real import creates fresh ids. Each test gets a new temporary
 * folder from init(), with the source files beside the inbox, which is left for the importer to
 * create.
 */
#include "CutCases.h"
#include "ShareCopyName.h"
#include "ShareError.h"
#include "ShareImporter.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QUuid fixedId = QUuid::fromString(u"{0E4B7A2C-1D3F-4A5B-8C6D-7E8F9A0B1C2D}");
// The id's 36 characters and a dash: 37 of the 255 bytes a file name may take, which the rows with
// large extensions count on.
const QString fixedPrefix = QStringLiteral("0E4B7A2C-1D3F-4A5B-8C6D-7E8F9A0B1C2D-");

// Audio by its content alone.
const QByteArray wavHeader = QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(32, '\0');

// Audio by its name alone: the type test reads content only when the name says nothing.
QString audioFile(const QString& folder, const QString& name, qint64 size = 4) {
    const QString path = folder + u'/' + name;
    // At most four real bytes are written; truncate then extends the file to the wanted size.
    // Sizes from 0 to 4 need no second step.
    TestFiles::write(path, QByteArray(qMin<qint64>(size, 4), 'a'));
    // Sparse, so a file of half a gigabyte costs nothing.
    if (size > 4 && ::truncate(QFile::encodeName(path).constData(), size) != 0)
        qFatal("cannot size %s", qPrintable(path));
    return path;
}

// Returns the names in manifest order. A manifest that is not a JSON array gives an empty list,
// which the callers' size checks catch.
QStringList manifest(const QString& folder) {
    const QByteArray bytes = TestFiles::read(folder + QStringLiteral("/manifest.json"));
    QStringList names;
    for (const auto& value : QJsonDocument::fromJson(bytes).array())
        names.append(value.toString());
    return names;
}

// The failure's code, or -1 when the import succeeded.
int failure(const ShareImporter& importer, const QStringList& attachments) {
    // Other exception types pass through and fail the test, so a code always comes from a
    // ShareError.
    try {
        importer.importAttachments(attachments);
        return -1;
    } catch (const ShareError& error) {
        return error.code();
    }
}

} // namespace

// Covers the naming of copies, whole imports, and the refusals, after which the inbox must be
// empty.
class ShareImporterTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Replacing the old value deletes the previous test's folder; the two paths below must be
        // derived again from the new one.
        m_dir.emplace();
        m_inbox = m_dir->path() + QStringLiteral("/BrevantaShared/Inbox");
        m_files = m_dir->path() + QStringLiteral("/files");
        QDir().mkpath(m_files);
    }

    void copyName_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Interview.m4a"
                               << "Interview.m4a";
        QTest::newRow("no extension") << "Interview"
                                      << "Interview";
        QTest::newRow("two dots") << "a..b.mp3"
                                  << "a..b.mp3";
        QTest::newRow("song..mp3") << "song..mp3"
                                   << "song..mp3";
        QTest::newRow("hidden") << ".hidden"
                                << ".hidden";
        QTest::newRow("hidden with extension") << ".take.wav"
                                               << ".take.wav";
        // Of the 20 letters the first twelve stay. The rows with family emoji show that the limit
        // counts whole clusters, not code units.
        QTest::newRow("long extension") << "a.abcdefghijklmnopqrst"
                                        << "a.abcdefghijkl";
        QTest::newRow("200 ASCII") << QString(200, u'x') + ".mp3" << QString(160, u'x') + ".mp3";
        // The base is limited to 160 bytes, so 80 letters of two bytes fit.
        QTest::newRow("100 two-byte") << QString(100, u'é') + ".mp3" << QString(80, u'é') + ".mp3";
        // 159 bytes, then a four-byte character that would end at byte 163: left out whole.
        QTest::newRow("four-byte at the edge")
            << QString(159, u'x') + QString::fromUtf8("😀") + ".mp3" << QString(159, u'x') + ".mp3";
        // A flag is two code points of four bytes each; it is kept or dropped as one.
        QTest::newRow("cluster at the edge")
            << QString(154, u'x') + QString::fromUtf8("🇩🇪") + ".mp3" << QString(154, u'x') + ".mp3";
        // 152 + 8 = 160, so the flag just fits; two more letters before it, as in the row above,
        // would make 162.
        QTest::newRow("cluster that fits") << QString(152, u'x') + QString::fromUtf8("🇩🇪") + ".mp3"
                                           << QString(152, u'x') + QString::fromUtf8("🇩🇪") + ".mp3";
        QTest::newRow("cut leaves dots, no extension")
            << QString(159, u'x') + "...." << QString(159, u'x');
        // The base is cut to 158 letters and two dots, 160 bytes, and the extension brings its own
        // dot, which makes three.
        QTest::newRow("dots inside kept")
            << QString(158, u'x') + "...a.mp3" << QString(158, u'x') + "...mp3";
        for (const CutCase& cut : cutCases(160))
            QTest::newRow(cut.name.constData()) << cut.text + ".mp3" << cut.kept + ".mp3";
        // Twelve clusters of 25 bytes each: the extension keeps what the file system's 255 bytes
        // leave after the id and the base, whole clusters only.
        const QString family = QString::fromUtf16(u"👨‍👩‍👧‍👦");
        // 255 - 37 for the prefix - 1 for the base - 1 for the dot leaves 216 bytes: eight
        // clusters take 200, nine would take 225.
        QTest::newRow("extension of large clusters, short base")
            << "a." + family.repeated(12) << "a." + family.repeated(8);
        // With a base of 160 bytes, 255 - 37 - 160 - 1 leaves 57, enough for two clusters of 25.
        QTest::newRow("extension of large clusters, longest base")
            << QString(170, u'x') + "." + family.repeated(12)
            << QString(160, u'x') + "." + family.repeated(2);
        // The letter and its 40 two-byte accents form one cluster of 81 bytes, more than the 57
        // left. The extension goes entirely, and its dot with it.
        QTest::newRow("extension of one cluster too large")
            << QString(160, u'x') + "..a" + QString::fromUtf16(u"\u0301").repeated(40)
            << QString(160, u'x');
    }

    void copyName() {
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        // The fixed id makes the full name predictable, so the prefix is compared too.
        const QString name = shareCopyName(fileName, fixedId);
        QCOMPARE(name, fixedPrefix + expected);
        QVERIFY(!name.contains(u'/') && !name.contains(QChar(0)));
        // The manifest names the copy exactly as the file system does, within its 255 bytes.
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
        QVERIFY(name.toUtf8().size() <= 255);
    }

    void oneAudioFile() {
        const QString file = audioFile(m_files, QStringLiteral("Interview.m4a"), 1000);
        const QString folder = ShareImporter(m_inbox).importAttachments({file});
        QCOMPARE(QFileInfo(folder).path(), m_inbox);
        // The import's folder is named by an id of its own, separate from those of the copies.
        QVERIFY(QUuid::fromString(QFileInfo(folder).fileName()).isNull() == false);
        const QStringList names = manifest(folder);
        QCOMPARE(names.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}-Interview\\.m4a$"))
                    .match(names[0])
                    .hasMatch());
        // Nothing else may remain in the folder, such as a partly written file.
        QCOMPARE(TestFiles::entries(folder),
                 QStringList({names[0], QStringLiteral("manifest.json")}));
        QCOMPARE(TestFiles::read(folder + u'/' + names[0]), TestFiles::read(file));
        // Folder and copies are open to their owner alone, whatever the mode of the source file.
        QCOMPARE(TestFiles::mode(folder), 0700u);
        QCOMPARE(TestFiles::mode(folder + u'/' + names[0]), 0600u);
        // The manifest is compact JSON, as the app's reader takes it.
        QCOMPARE(TestFiles::read(folder + QStringLiteral("/manifest.json")),
                 QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    }

    void attachmentsInOrder() {
        const QString text = m_files + QStringLiteral("/notes.txt");
        TestFiles::write(text, "just words\n");
        // Not in alphabetical order, so the result shows that the manifest follows the
        // attachments. The text file is skipped without an error, and a file URL counts like a
        // path.
        const QStringList attachments{
            audioFile(m_files, QStringLiteral("b.mp3")), text,
            QUrl::fromLocalFile(audioFile(m_files, QStringLiteral("a.wav"))).toString(),
            audioFile(m_files, QStringLiteral("clip.mov"))};
        const QStringList names = manifest(ShareImporter(m_inbox).importAttachments(attachments));
        QCOMPARE(names.size(), 3);
        QVERIFY(names[0].endsWith(u"-b.mp3") && names[1].endsWith(u"-a.wav") &&
                names[2].endsWith(u"-clip.mov"));
    }

    // The content decides where the name says nothing.
    void typeFromContent() {
        // No extension, so the name gives no type and the WAV header has to.
        const QString path = m_files + QStringLiteral("/recording");
        TestFiles::write(path, wavHeader);
        QCOMPARE(manifest(ShareImporter(m_inbox).importAttachments({path})).size(), 1);
    }

    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::newRow("only images") << "images" << int(ShareError::nothingShared);
        QTest::newRow("nothing at all") << "none" << int(ShareError::nothingShared);
        QTest::newRow("empty file") << "empty" << int(ShareError::badSize);
        // One byte above the largest size accepted; limits() imports a file of exactly
        // 500,000,000.
        QTest::newRow("500,000,001 bytes") << "huge" << int(ShareError::badSize);
        QTest::newRow("pipe named like audio") << "fifo" << int(ShareError::badSize);
        QTest::newRow("folder named like audio") << "folder" << int(ShareError::badSize);
        QTest::newRow("web address") << "web" << int(ShareError::notAFile);
        QTest::newRow("missing file") << "missing" << int(ShareError::platform);
        QTest::newRow("101st attachment, an image") << "101" << int(ShareError::tooManyFiles);
    }

    void failures() {
        QFETCH(QString, kind);
        QFETCH(int, code);
        // A good file first, so a failure has a copy to take back.
        QStringList attachments{audioFile(m_files, QStringLiteral("first.mp3"))};
        const QString path = m_files + u'/' + kind;
        if (kind == u"images") {
            attachments = {m_files + QStringLiteral("/a.png")};
            TestFiles::write(attachments[0], "\x89PNG\r\n\x1a\n");
        } else if (kind == u"none") {
            attachments.clear();
        } else if (kind == u"empty") {
            attachments << audioFile(m_files, QStringLiteral("empty.mp3"), 0);
            QVERIFY(::truncate(QFile::encodeName(attachments.last()).constData(), 0) == 0);
        } else if (kind == u"huge") {
            attachments << audioFile(m_files, QStringLiteral("huge.wav"), 500'000'001);
        } else if (kind == u"fifo") {
            attachments << path + QStringLiteral(".mp3");
            // Opening a pipe to read would block until a writer comes, so it has to be refused by
            // its kind, and here it counts as a bad size.
            QVERIFY(::mkfifo(QFile::encodeName(attachments.last()).constData(), 0600) == 0);
        } else if (kind == u"folder") {
            attachments << path + QStringLiteral(".mp3");
            QVERIFY(QDir().mkpath(attachments.last()));
        } else if (kind == u"web") {
            attachments << QStringLiteral("https://example.com/song.mp3");
        } else if (kind == u"missing") {
            // The path is never created, which must give another code than an address that is no
            // file.
            attachments << path + QStringLiteral(".mp3");
        } else if (kind == u"101") {
            // Adds 99 repeats to the first file, which makes 100. The image after them is number
            // 101 and shows that attachments count towards the limit even if they would not be
            // imported.
            for (int i = 1; i < 100; ++i)
                attachments << attachments[0];
            attachments << m_files + QStringLiteral("/late.png");
            TestFiles::write(attachments.last(), "\x89PNG\r\n\x1a\n");
        }
        QCOMPARE(failure(ShareImporter(m_inbox), attachments), code);
        // Holds for refusals before any copy as well as for those that come after the first file
        // was copied.
        QVERIFY2(TestFiles::entries(m_inbox).isEmpty(), "the share folder is removed");
    }

    void limits() {
        const QString exact = audioFile(m_files, QStringLiteral("exact.wav"), 500'000'000);
        // The same path 99 times, and the large file as the hundredth: both limits are reached
        // exactly and neither is passed.
        QStringList attachments(99, audioFile(m_files, QStringLiteral("one.mp3"), 1));
        attachments << exact;
        const QString folder = ShareImporter(m_inbox).importAttachments(attachments);
        const QStringList names = manifest(folder);
        QCOMPARE(names.size(), 100);
        // Repeated attachments must not overwrite each other; their copies differ by id.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 100);
        QCOMPARE(QFileInfo(folder + u'/' + names.last()).size(), 500'000'000);
        QCOMPARE(QFileInfo(folder + u'/' + names.first()).size(), 1);
    }

    // On a new account the data folder itself may not exist yet.
    void createsMissingParents() {
        const QString inbox =
            m_dir->path() + QStringLiteral("/new/.local/share/BrevantaShared/Inbox");
        const QString folder =
            ShareImporter(inbox).importAttachments({audioFile(m_files, QStringLiteral("a.mp3"))});
        QCOMPARE(QFileInfo(folder).path(), inbox);
        QCOMPARE(manifest(folder).size(), 1);
        // The parents made on the way are private to the owner too, not just the last folder.
        QCOMPARE(TestFiles::mode(m_dir->path() + QStringLiteral("/new/.local")), 0700u);
    }

    // A name that merely looks like an address is still a file when one of that name exists.
    void namesWithColons() {
        // "Live:" could be read as the scheme of an address. The relative name works because the
        // current folder is changed below.
        audioFile(m_files, QStringLiteral("Live:Berlin.wav"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_files));
        // Restores the folder even when a failed check leaves the test early; later tests share
        // this process.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        const QStringList names = manifest(ShareImporter(m_inbox).importAttachments(
            {QStringLiteral("Live:Berlin.wav"),
             QUrl::fromLocalFile(m_files + QStringLiteral("/Live:Berlin.wav")).toString()}));
        QCOMPARE(names.size(), 2);
        QVERIFY(names[0].endsWith(u"-Live:Berlin.wav") && names[1].endsWith(u"-Live:Berlin.wav"));
        // No file of that name exists, so the text is taken as an address and gives notAFile, not
        // the platform code of a missing path.
        QCOMPARE(failure(ShareImporter(m_inbox), {QStringLiteral("Live:Paris.wav")}),
                 int(ShareError::notAFile));
    }

    // Types the app imports although the desktop's type database does not know them.
    void appImportsThem_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        // The length is given because the content has zero bytes, at which a plain string would
        // end.
        QTest::newRow("Core Audio") << "Take.caf" << QByteArray("caff\0\1\0\0desc", 12);
        QTest::newRow("upper case") << "TAKE.CAF" << QByteArray("caff\0\1\0\0desc", 12);
    }
    void appImportsThem() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        TestFiles::write(m_files + u'/' + fileName, content);
        const QStringList names =
            manifest(ShareImporter(m_inbox).importAttachments({m_files + u'/' + fileName}));
        QCOMPARE(names.size(), 1);
        QVERIFY(names[0].endsWith(u'-' + fileName));
    }

    void longExtensionFitsTheFileSystem() {
        // 252 bytes: the file's own name fits, its copy's id and dash would pass 255.
        const QString fileName =
            "a." + QString::fromUtf16(u"👨‍👩‍👧‍👦").repeated(10);
        // The WAV header decides the type, as the extension is no known one. Eight of the ten
        // clusters stay in the copy's name: 37 + 1 + 1 + 200 = 239 bytes.
        TestFiles::write(m_files + u'/' + fileName, wavHeader);
        const QString folder =
            ShareImporter(m_inbox).importAttachments({m_files + u'/' + fileName});
        const QStringList names = manifest(folder);
        QCOMPARE(names.size(), 1);
        QCOMPARE(TestFiles::entries(folder),
                 QStringList({names[0], QStringLiteral("manifest.json")}));
    }

    void unavailableContainer() {
        // A regular file stands where the inbox's parent folder should be, so no folder can be
        // created below it.
        TestFiles::write(m_dir->path() + QStringLiteral("/BrevantaShared"), "not a folder");
        QCOMPARE(failure(ShareImporter(m_inbox), {audioFile(m_files, QStringLiteral("a.mp3"))}),
                 int(ShareError::platform));
    }

private:
    // Optional so that init() can replace it for each test; m_inbox and m_files are paths inside
    // it.
    std::optional<QTemporaryDir> m_dir;
    QString m_inbox;
    QString m_files;
};

// The importer is used directly and needs no window, so a core application is enough.
QTEST_GUILESS_MAIN(ShareImporterTest)
#include "tst_shareimporter.moc"
