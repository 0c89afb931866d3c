/*
 * Checks that library files exported as a ZIP archive come out byte for byte as the format
 * demands, and that a failed or cancelled export leaves nothing behind. The tests write files into
 * one shared workspace, run the exporter either directly or as an awaited task, and then inspect
 * the archive with a field-by-field walk, Python's zipfile and unzip. Disk errors, cancellation
 * and stalls are injected through a file system whose hook sees the operations as they happen, so
 * a write's position in the sequence decides where an export breaks. The workspace is prepared
 * once and emptied before each test, which the counts of leftover archives rely on.
 */
#include "AwaitTask.h"
#include "CancellationError.h"
#include "CutCases.h"
#include "FaultyFileSystem.h"
#include "Outcome.h"
#include "TestFiles.h"
#include "Watchdog.h"
#include "WorkerGate.h"
#include "ZIPEntryNames.h"
#include "ZIPExporter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <memory>
#include <stop_token>

namespace {

// One entry the archive should hold: its name as UTF-8 bytes and its data. Names are kept as bytes
// because the ZIP length fields count bytes, not characters.
struct Expected {
    QByteArray name;
    QByteArray content;
};

// The ZIP format's CRC-32, bit by bit, independent of the library the exporter uses.
quint32 crc32Of(const QByteArray& data) {
    // Starts with all bits set and is inverted at the end, so empty data gives 0, the value an
    // empty entry must carry.
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : data) {
        // Where char is signed, a byte of 0x80 or more would be sign-extended and flip the upper
        // 24 bits too; the cast to quint8 prevents that.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320 : 0);
    }
    return ~crc;
}

// Little-endian fields; all bits set past the end, which no checked field holds.
quint32 u32(const QByteArray& bytes, qsizetype at) {
    // The bounds test comes first, so a truncated archive ends in a failed comparison instead of a
    // read past the buffer.
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0xFFFFFFFF;
}
quint16 u16(const QByteArray& bytes, qsizetype at) {
    return at + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.constData() + at) : 0xFFFF;
}

// Walks the whole archive and checks every field of every record against the entries.
void checkLayout(const QByteArray& archive, const QList<Expected>& entries) {
    // Where each local header starts, noted before the position moves on. The central directory
    // must repeat these offsets in the same order.
    QList<qsizetype> offsets;
    // The position advances by the expected sizes, not by lengths read from the archive, so one
    // wrong length also shows up as a missing signature at the next record.
    qsizetype at = 0;
    for (const Expected& entry : entries) {
        const auto size = quint32(entry.content.size());
        const auto nameLength = quint16(entry.name.size());
        offsets.append(at);
        QCOMPARE(u32(archive, at), 0x04034B50u);
        QCOMPARE(u16(archive, at + 4), quint16(20));
        // Bit 3 says that the CRC and sizes follow the data; bit 11 says that the name is UTF-8.
        QCOMPARE(u16(archive, at + 6), quint16(0x0808));
        QCOMPARE(u16(archive, at + 8), quint16(0));
        QCOMPARE(u16(archive, at + 10), quint16(0));
        // A packed date: year 0 counted from 1980, month 1 shifted left by 5, plus day 1, which is
        // 32 + 1 = 0x21. With the zero time before it, the entry does not depend on when the
        // export ran.
        QCOMPARE(u16(archive, at + 12), quint16(0x0021));
        // The CRC and both sizes stay zero here because of flag bit 3; their real values stand in
        // the descriptor after the data.
        QCOMPARE(u32(archive, at + 14), 0u);
        QCOMPARE(u32(archive, at + 18), 0u);
        QCOMPARE(u32(archive, at + 22), 0u);
        QCOMPARE(u16(archive, at + 26), nameLength);
        QCOMPARE(u16(archive, at + 28), quint16(0));
        QCOMPARE(archive.mid(at + 30, nameLength), entry.name);
        // The fixed part of a local header is 30 bytes, and with no extra field the data starts
        // right after the name.
        at += 30 + nameLength;
        QCOMPARE(archive.mid(at, size), entry.content);
        at += size;
        QCOMPARE(u32(archive, at), 0x08074B50u);
        QCOMPARE(u32(archive, at + 4), crc32Of(entry.content));
        QCOMPARE(u32(archive, at + 8), size);
        QCOMPARE(u32(archive, at + 12), size);
        // The descriptor is four fields of four bytes: signature, CRC, compressed size and
        // uncompressed size. The two sizes are equal because entries are stored uncompressed.
        at += 16;
    }
    // The directory must begin directly after the last descriptor; the end record repeats this
    // offset.
    const qsizetype directory = at;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Expected& entry = entries.at(i);
        const auto size = quint32(entry.content.size());
        const auto nameLength = quint16(entry.name.size());
        QCOMPARE(u32(archive, at), 0x02014B50u);
        QCOMPARE(u16(archive, at + 4), quint16(0x0314)); // made on Unix, version 2.0
        QCOMPARE(u16(archive, at + 6), quint16(20));
        QCOMPARE(u16(archive, at + 8), quint16(0x0808));
        QCOMPARE(u16(archive, at + 10), quint16(0));
        QCOMPARE(u16(archive, at + 12), quint16(0));
        QCOMPARE(u16(archive, at + 14), quint16(0x0021));
        // Unlike the local header, the directory holds the real CRC and sizes, and they must agree
        // with the descriptor.
        QCOMPARE(u32(archive, at + 16), crc32Of(entry.content));
        QCOMPARE(u32(archive, at + 20), size);
        QCOMPARE(u32(archive, at + 24), size);
        QCOMPARE(u16(archive, at + 28), nameLength);
        // Extra field length, comment length, disk number and internal attributes. With the first
        // two at zero, the next record starts right after the name.
        for (const int field : {30, 32, 34, 36})
            QCOMPARE(u16(archive, at + field), quint16(0));
        QCOMPARE(u32(archive, at + 38), 0x81A40000u); // a regular file, rw-r--r--
        QCOMPARE(u32(archive, at + 42), quint32(offsets.at(i)));
        QCOMPARE(archive.mid(at + 46, nameLength), entry.name);
        at += 46 + nameLength;
    }
    QCOMPARE(u32(archive, at), 0x06054B50u);
    QCOMPARE(u16(archive, at + 4), quint16(0));
    QCOMPARE(u16(archive, at + 6), quint16(0));
    // The entry count appears twice, for this disk and for the whole archive; they are equal
    // because the archive is a single piece.
    QCOMPARE(u16(archive, at + 8), quint16(entries.size()));
    QCOMPARE(u16(archive, at + 10), quint16(entries.size()));
    QCOMPARE(u32(archive, at + 12), quint32(at - directory));
    QCOMPARE(u32(archive, at + 16), quint32(directory));
    QCOMPARE(u16(archive, at + 20), quint16(0));
    // The end record is 22 bytes without a comment, so this also proves that nothing trails the
    // archive.
    QCOMPARE(archive.size(), at + 22);
}

// Runs a reader other than ours; its standard output, or a failed test when it fails.
QByteArray runTool(const QString& program, const QStringList& arguments) {
    // If the wait below times out, this object's destructor kills the tool that is still running.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tools take their character set from the locale; under a plain C locale the non-ASCII
    // entry names could be printed or extracted differently.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The wait is limited to 300,000 ms, five minutes, and also returns false when the program
    // cannot be started, so a machine without the tool fails the test.
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // Records the failure without leaving the calling test. The caller goes on with empty
        // output, and its own checks have to cope with that.
        QTest::qFail(qPrintable(program + QStringLiteral(" failed: ") +
                                QString::fromUtf8(process.readAllStandardError() +
                                                  process.readAllStandardOutput())),
                     __FILE__, __LINE__);
        return {};
    }
    return process.readAllStandardOutput();
}

// Python's zipfile: tests every entry's CRC, lists the entries and extracts them.
QJsonObject readWithPython(const QString& archive, const QString& extractTo) {
    // With -c, the archive is sys.argv[1] and the target folder sys.argv[2]. An empty folder skips
    // the extraction. testzip returns None, which becomes JSON null, when all CRCs match, and
    // otherwise the name of the first bad entry.
    static const QString script = QStringLiteral(
        "import json, sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1]) as archive:\n"
        "    entries = [[i.filename, i.file_size, i.compress_size, i.compress_type,\n"
        "                list(i.date_time), i.flag_bits, i.CRC] for i in archive.infolist()]\n"
        "    result = {'bad': archive.testzip(), 'entries': entries}\n"
        "    if sys.argv[2]:\n"
        "        archive.extractall(sys.argv[2])\n"
        "print(json.dumps(result))\n");
    // Output that is empty or not JSON gives an empty object. Its "bad" value is then undefined
    // rather than null, so a caller's isNull() check still fails.
    return QJsonDocument::fromJson(runTool(QStringLiteral("python3"),
                                           {QStringLiteral("-c"), script, archive, extractTo}))
        .object();
}

// The entry-name cases: the library files' names in export order and the entry names they get;
// only the rows named in `only` when it is given.
void addEntryNameRows(const QList<QByteArray>& only = {}) {
    QTest::addColumn<QStringList>("fileNames");
    QTest::addColumn<QStringList>("expected");
    // Rows left out by the filter are skipped silently, so a name in the filter that is misspelt
    // just runs fewer cases.
    const auto row = [&](const QByteArray& name, const QStringList& fileNames,
                         const QStringList& expected) {
        if (only.isEmpty() || only.contains(name))
            QTest::newRow(name.constData()) << fileNames << expected;
    };

    // This ending is 13 bytes, and a whole name may take 180, which leaves 167 for the title.
    const QString ending = QStringLiteral("-0A1B2C3D.mp3");
    const QString longAscii = QString(185, QLatin1Char('a'));
    const QString longAccented = QString(95, QChar(0x00E9)); // 190 bytes of UTF-8
    row("names kept", {"Song" + ending}, {"Song" + ending});
    row("unsafe characters replaced", {"Mix: Live" + ending}, {"Mix_ Live" + ending});
    // The first use keeps its name and repeats count from 2. The number goes before the id, not
    // after it.
    row("same name three times", {"Song" + ending, "Song" + ending, "Song" + ending},
        {"Song" + ending, "Song 2" + ending, "Song 3" + ending});
    // The third file would become "Song 2", but that name is already given, so the count moves on
    // to 3.
    row("numbered name already taken", {"Song 2" + ending, "Song" + ending, "Song" + ending},
        {"Song 2" + ending, "Song" + ending, "Song 3" + ending});
    row("long title shortened before its ending", {longAscii + ending},
        {longAscii.left(167) + ending});
    // 83 letters of two bytes make 166, and 166 + 13 = 179. One letter more would reach 181, so
    // the last free byte stays unused.
    row("long title cut at whole characters", {longAccented + ending},
        {longAccented.left(83) + ending});
    // The number takes its room from the title: 165 + 2 + 13 = 180.
    row("long title twice", {longAscii + ending, longAscii + ending},
        {longAscii.left(167) + ending, longAscii.left(165) + " 2" + ending});
    row("control character at the end", {"Take\n"}, {"Take_"});
    row("without an id", {"Take.wav", "Take.wav"}, {"Take.wav", "Take 2.wav"});
    row("without an extension", {"Notes", "Notes"}, {"Notes", "Notes 2"});
    // A title's cut must keep an emoji after text of a complex script whole, or leave it out.
    // Joiners are format characters that safe names replace, so joined emoji are left out.
    for (const CutCase& cut : cutCases(180 - ending.size())) {
        if (!cut.text.contains(QChar(0x200D)))
            row(cut.name, {cut.text + ending}, {cut.kept + ending});
    }
}

} // namespace

// Holds one temporary workspace for all tests in the class. Tests that inject faults open it again
// through another file system but look for leftovers in the same place.
class ZIPExporterTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir because its root is a path inside that folder; members are initialised
    // in the order of their declaration.
    Workspace m_workspace{m_dir.filePath(QStringLiteral("workspace"))};

    // Opens the same root as m_workspace through the given file system, so files made by addFile
    // are found and archives() sees what the export leaves.
    Workspace workspaceWith(std::shared_ptr<const FileSystem> fileSystem) const {
        return Workspace(m_workspace.root(), std::nullopt, std::move(fileSystem));
    }

    // Writes a library file and returns a matching record. Tests that need a mismatch change the
    // returned record afterwards, not the file.
    LibraryItem addFile(const QString& fileName, const QByteArray& content) const {
        TestFiles::write(QDir(m_workspace.library()).filePath(fileName), content);
        LibraryItem item;
        item.id = QUuid::createUuid();
        item.fileName = fileName;
        item.title = fileName;
        item.bytes = content.size();
        return item;
    }

    // Everything in the temporary folder apart from its cache marker counts, so a half-written
    // file is noticed whatever its name.
    QStringList archives() const {
        QStringList names = TestFiles::entries(m_workspace.temporary());
        names.removeAll(QStringLiteral("CACHEDIR.TAG"));
        return names;
    }

    // Exports on the calling thread, with a default token that can never request a stop.
    QString exportNow(const QList<LibraryItem>& items, const std::stop_token& stop = {}) const {
        return ZIPExporter().exportItemsNow(items, m_workspace, stop);
    }

    // Runs the export and expects it to throw; whatever it throws leaves no archive behind.
    QString failure(const Workspace& workspace, const QList<LibraryItem>& items,
                    const std::stop_token& stop = {}) const {
        // outcome turns the export's result into a word, "ok" on success. A success would leave
        // its archive in place and so fail the check below as well.
        QString result;
        try {
            result = outcome([&] { ZIPExporter().exportItemsNow(items, workspace, stop); });
        } catch (const CancellationError&) {
            result = QStringLiteral("cancelled");
        }
        // QVERIFY would return without a value, which does not fit a function that returns a
        // string, so the failure is recorded directly and the result is still handed back.
        if (!archives().isEmpty())
            QTest::qFail("an archive was left behind", __FILE__, __LINE__);
        return result;
    }

private slots:
    // Runs once, before the first init(), which expects the workspace's folders to be there.
    void initTestCase() { m_workspace.prepare(); }

    // Runs before each test and each data row. Successful exports leave their archive in the
    // shared workspace, and without this cleanup they would count as leftovers of the next test.
    void init() {
        QDir(m_workspace.library()).removeRecursively();
        QVERIFY(QDir().mkpath(m_workspace.library()));
        for (const QString& name : archives())
            QVERIFY(QFile::remove(QDir(m_workspace.temporary()).filePath(name)));
    }

    void independentReadersAgree() {
        // The same list makes the files and judges the archive. The sizes cover no data at all,
        // 65,536 bytes exactly, one byte more, and several times that with a remainder; one name
        // has two-byte and three-byte characters.
        const QList<Expected> expected{
            {"Morning Walk-1A2B3C4D.mp3", TestFiles::randomBytes(200'001, 1)},
            {"Empty-00000000.wav", {}},
            {"Café – 東京-ABCDEF01.m4a", TestFiles::randomBytes(65'536, 2)},
            {"One Chunk And A Byte-12345678.aiff", TestFiles::randomBytes(65'537, 3)}};
        QList<LibraryItem> items;
        for (const Expected& entry : expected)
            items.append(addFile(QString::fromUtf8(entry.name), entry.content));

        // Dropping an exporter cancels its export. The temporary one here lives until the end of
        // the full expression, so it outlasts the wait.
        const QString archive = awaitTask(ZIPExporter().exportItems(items, m_workspace));
        // Exactly one file may exist, and it must be the one whose path was returned.
        QCOMPARE(archives(), QStringList{QFileInfo(archive).fileName()});
        QCOMPARE(QFileInfo(archive).absolutePath(), m_workspace.temporary());
        QVERIFY2(QRegularExpression(QStringLiteral("^Brevanta-[0-9A-F]{8}\\.zip$"))
                     .match(QFileInfo(archive).fileName())
                     .hasMatch(),
                 qPrintable(archive));
        checkLayout(TestFiles::read(archive), expected);
        // A failed QCOMPARE inside checkLayout returns from that helper alone, so the test has to
        // ask whether it may go on.
        if (QTest::currentTestFailed())
            return;

        const QString byPython = m_dir.filePath(QStringLiteral("python"));
        const QJsonObject read = readWithPython(archive, byPython);
        // Null means that zipfile read each entry's data and found its CRC correct; an undefined
        // value from a failed run does not pass.
        QVERIFY(read.value(QStringLiteral("bad")).isNull());
        const QJsonArray entries = read.value(QStringLiteral("entries")).toArray();
        QCOMPARE(entries.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QJsonArray entry = entries.at(i).toArray();
            const QString name = QString::fromUtf8(expected.at(i).name);
            QCOMPARE(entry.at(0).toString(), name);
            QCOMPARE(entry.at(1).toInteger(), expected.at(i).content.size());
            QCOMPARE(entry.at(2).toInteger(), expected.at(i).content.size());
            QCOMPARE(entry.at(3).toInt(), 0); // stored
            QCOMPARE(entry.at(4).toArray(), (QJsonArray{1980, 1, 1, 0, 0, 0}));
            QCOMPARE(entry.at(5).toInt(), 0x0808);
            QCOMPARE(entry.at(6).toInteger(), qint64(crc32Of(expected.at(i).content)));
            // The extracted file is compared with the original bytes, so the entry must also have
            // been written under its exact name.
            QCOMPARE(TestFiles::read(QDir(byPython).filePath(name)), expected.at(i).content);
        }

        // A plain integrity test; runTool fails the test on any exit code but zero.
        runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
        // Info-ZIP, the usual tool on Linux, reads the non-ASCII names as UTF-8 too.
        const QString byUnzip = m_dir.filePath(QStringLiteral("unzip"));
        runTool(QStringLiteral("unzip"),
                {QStringLiteral("-q"), archive, QStringLiteral("-d"), byUnzip});
        QCOMPARE(TestFiles::entries(byUnzip).size(), expected.size());
        for (const Expected& entry : expected) {
            const QString path = QDir(byUnzip).filePath(QString::fromUtf8(entry.name));
            QCOMPARE(TestFiles::read(path), entry.content);
            // ZIP times carry no zone. unzip takes them as local time, and QDateTime built from a
            // date and time is local too, so the two agree in whatever zone the test runs.
            QCOMPARE(QFileInfo(path).lastModified(), QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
            // The mask keeps read, write and execute for owner, user, group and others. Qt reports
            // the owner and the current user separately; both appear here because the user running
            // the test owns the file.
            QCOMPARE(QFileInfo(path).permissions() & 0x7777,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                         QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
    }

    // Adds up the archive size from its parts. Both names have 18 bytes, so the total is 22 + (30
    // + 18 + 9 + 16 + 46 + 18) + (30 + 18 + 0 + 16 + 46 + 18) = 287.
    void sizeFollowsTheFormula() {
        // "123456789" is the customary check value of CRC-32: 0xCBF43926.
        QCOMPARE(crc32Of("123456789"), 0xCBF43926u);
        const QList<LibraryItem> items{addFile("Check-00000001.wav", "123456789"),
                                       addFile("Empty-00000002.wav", {})};
        const QByteArray archive = TestFiles::read(exportNow(items));
        checkLayout(archive, {{"Check-00000001.wav", "123456789"}, {"Empty-00000002.wav", {}}});
        if (QTest::currentTestFailed())
            return;
        // Starts with the end record's 22 bytes. Counting fileName.size() as bytes works because
        // both names are ASCII.
        qsizetype formula = 22;
        for (const LibraryItem& item : items)
            formula += 30 + item.fileName.size() + item.bytes + 16 + 46 + item.fileName.size();
        QCOMPARE(archive.size(), formula);
        // The first header, name and data take 30 + 18 + 9 = 57 bytes; the CRC follows the
        // descriptor's four-byte signature, at 61.
        QCOMPARE(u32(archive, 30 + 18 + 9 + 4), 0xCBF43926u); // in the first descriptor
    }

    void refusesBeforeWriting_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<QString>("expected");

        // Large enough that room on the disk cannot be the reason for a refusal in the rows about
        // counts and sizes.
        constexpr qint64 plenty = qint64(1) << 40;
        QTest::newRow("no items") << 0 << qint64(3) << plenty << "unsupported";
        // The count field has 16 bits and the size fields 32. Their highest values, 65,535 and
        // 4,294,967,295, mark ZIP64 archives, so the largest plain values are one lower.
        QTest::newRow("65,535 items") << 65'535 << qint64(3) << plenty << "unsupported";
        QTest::newRow("an item of 4,294,967,295 bytes")
            << 1 << qint64(0xFFFFFFFF) << plenty << "unsupported";
        // Past the limit; the file itself is shorter than its record.
        QTest::newRow("an item of 4,294,967,294 bytes")
            << 1 << qint64(0xFFFFFFFE) << plenty << "validation";
        // The sizes, 1,000,000 spare and the workspace's margin of 50,000,000.
        QTest::newRow("one byte short of room")
            << 2 << qint64(3) << qint64(51'000'005) << "diskFull";
        // Two items of 3 bytes: 6 + 1,000,000 + 50,000,000 = 51,000,006. Exactly that much is
        // enough; one byte less is refused.
        QTest::newRow("just enough room") << 2 << qint64(3) << qint64(51'000'006) << "ok";
    }
    void refusesBeforeWriting() {
        QFETCH(int, count);
        QFETCH(qint64, bytes);
        QFETCH(qint64, available);
        QFETCH(QString, expected);

        // The file always holds 3 bytes; the row's size is put into the record alone, so no test
        // needs a file of 4 GB.
        LibraryItem item = addFile(QStringLiteral("Tiny-00000000.wav"), "abc");
        item.bytes = bytes;
        const auto disk = std::make_shared<FaultyFileSystem>();
        disk->setCapacityFigures({available});
        // The same item repeated. Its copies get numbered entry names, so the repetition itself is
        // no reason to refuse.
        const QList<LibraryItem> items(count, item);
        const QString result =
            outcome([&] { ZIPExporter().exportItemsNow(items, workspaceWith(disk), {}); });
        QCOMPARE(result, expected);
        // failure() is not used here because one row succeeds and must leave its archive.
        QCOMPARE(archives().size(), expected == QLatin1String("ok") ? 1 : 0);
    }

    void acceptsTheLargestCount() {
        const LibraryItem item = addFile(QStringLiteral("t-00000000.wav"), "x");
        // 65,534 is one below the highest value of the 16-bit count, and the export must still
        // accept it.
        const QString archive = exportNow(QList<LibraryItem>(65'534, item));
        const QByteArray bytes = TestFiles::read(archive);
        // The end record is the last 22 bytes; its two counts stand at offsets 8 and 10.
        QCOMPARE(u16(bytes, bytes.size() - 22 + 8), quint16(65'534));
        QCOMPARE(u16(bytes, bytes.size() - 22 + 10), quint16(65'534));

        // The empty folder skips extraction, which would otherwise create 65,534 files; the CRCs
        // are still tested.
        const QJsonObject read = readWithPython(archive, {});
        QVERIFY(read.value(QStringLiteral("bad")).isNull());
        const QJsonArray entries = read.value(QStringLiteral("entries")).toArray();
        QCOMPARE(entries.size(), 65'534);
        QSet<QString> names;
        for (const QJsonValue& entry : entries)
            names.insert(entry.toArray().at(0).toString());
        QCOMPARE(names.size(), 65'534);
        // The first copy has no number and the copy in place n gets n, so the last one carries the
        // full count.
        QVERIFY(names.contains(QStringLiteral("t 65534-00000000.wav")));
        runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
    }

    void failsWithTheFilesAndLeavesNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");

        QTest::newRow("file longer than its record") << "longer"
                                                     << "validation";
        QTest::newRow("file shorter than its record") << "shorter"
                                                      << "validation";
        QTest::newRow("file missing") << "missing"
                                      << "platform";
        QTest::newRow("name with a folder in it") << "folder"
                                                  << "validation";
    }
    void failsWithTheFilesAndLeavesNothing() {
        QFETCH(QString, fault);
        QFETCH(QString, expected);

        LibraryItem faulty =
            addFile(QStringLiteral("Second-00000002.wav"), TestFiles::randomBytes(100, 4));
        // The record is changed after the file is written: 99 or 101 bytes are claimed for a file
        // of 100, or a name is given that the library does not hold. The name with a folder must
        // be refused as a name, since a merely missing file would give "platform".
        if (fault == QLatin1String("longer"))
            faulty.bytes -= 1;
        else if (fault == QLatin1String("shorter"))
            faulty.bytes += 1;
        else if (fault == QLatin1String("missing"))
            faulty.fileName = QStringLiteral("Gone-00000002.wav");
        else if (fault == QLatin1String("folder"))
            faulty.fileName = QStringLiteral("../Second-00000002.wav");
        // The faulty item stands between two good ones, so a fault found while copying comes when
        // an entry is already in the archive.
        const QList<LibraryItem> items{
            addFile("First-00000001.wav", TestFiles::randomBytes(100, 5)), faulty,
            addFile("Third-00000003.wav", TestFiles::randomBytes(100, 6))};
        QCOMPARE(failure(m_workspace, items), expected);
    }

    void writeFailuresLeaveNothing_data() {
        QTest::addColumn<bool>("flush");
        QTest::addColumn<int>("occurrence");

        // Two entries: header, data, descriptor each; then the directory and the end record.
        QTest::newRow("local header") << false << 1;
        QTest::newRow("file data") << false << 2;
        QTest::newRow("data descriptor") << false << 3;
        // Both files are short enough for one data write each, so the two entries take writes 1 to
        // 6, the directory is the seventh and the end record the eighth.
        QTest::newRow("central directory") << false << 7;
        QTest::newRow("end record") << false << 8;
        QTest::newRow("flush") << true << 1;
    }
    void writeFailuresLeaveNothing() {
        QFETCH(bool, flush);
        QFETCH(int, occurrence);

        const FileSystem::Operation failing =
            flush ? FileSystem::Operation::sync : FileSystem::Operation::write;
        // Captured by reference in the hook, which is fine because the export runs within this
        // call and ends before the variable does.
        int seen = 0;
        const auto disk = std::make_shared<FaultyFileSystem>(
            [&](int, FileSystem::Operation operation, const QString&) {
                // The counter moves only for the chosen operation, since && stops at the first
                // false operand. Returning an errno value makes that operation fail; 0 lets it
                // through.
                return operation == failing && ++seen == occurrence ? ENOSPC : 0;
            });
        const QList<LibraryItem> items{addFile("A-00000001.wav", "first"),
                                       addFile("B-00000002.wav", "second")};
        // A full disk met while writing is a "platform" failure; "diskFull" comes from the check
        // of free room made beforehand.
        QCOMPARE(failure(workspaceWith(disk), items), QStringLiteral("platform"));
        // More than the expected number would mean that the export went on writing after the
        // error; fewer, that the planned failure was never reached.
        QCOMPARE(seen, occurrence);
    }

    void cancellationLeavesNothing_data() {
        QTest::addColumn<int>("stopAtWrite");

        QTest::newRow("before the first entry") << 0;
        // Entries one and two take three writes each; the third entry's header is write 7.
        QTest::newRow("while the third entry is copied") << 8;
    }
    void cancellationLeavesNothing() {
        QFETCH(int, stopAtWrite);

        // With 0 the stop is requested before the export starts. The hook counts from 1, so it
        // never asks for a stop in that row.
        std::stop_source stop;
        if (stopAtWrite == 0)
            stop.request_stop();
        int writes = 0;
        const auto disk = std::make_shared<FaultyFileSystem>(
            [&](int, FileSystem::Operation operation, const QString&) {
                if (operation == FileSystem::Operation::write && ++writes == stopAtWrite)
                    stop.request_stop();
                // The write itself succeeds; the stop request alone has to end the export.
                return 0;
            });
        const QList<LibraryItem> items{
            addFile("A-00000001.wav", "first"), addFile("B-00000002.wav", "second"),
            addFile("C-00000003.wav", TestFiles::randomBytes(200'000, 7))};
        QCOMPARE(failure(workspaceWith(disk), items, stop.get_token()),
                 QStringLiteral("cancelled"));
        // No write may follow the one that requested the stop, and an export stopped beforehand
        // must not write at all.
        QCOMPARE(writes, stopAtWrite);
    }

    // Text that is not valid UTF-16 matches no pattern, not even an empty ending; its entry name is
    // made safe all the same.
    void entryNamesOfBrokenText() {
        // A lone low surrogate and a NUL character; each becomes one underscore, hence the two
        // between A and B.
        const QString broken =
            QStringLiteral("A") + QChar(0xDE2E) + QChar(0) + QStringLiteral("B-0A1B2C3D.mp3");
        ZIPEntryNames names;
        QCOMPARE(names.next(broken), QStringLiteral("A__B-0A1B2C3D.mp3"));
    }

    void entryNamesStayDistinctAndShort_data() { addEntryNameRows(); }
    void entryNamesStayDistinctAndShort() {
        QFETCH(QStringList, fileNames);
        QFETCH(QStringList, expected);
        // One object serves the whole list, because it has to remember the names it has given to
        // tell repeats apart.
        ZIPEntryNames names;
        QStringList given;
        for (const QString& fileName : fileNames)
            given.append(names.next(fileName));
        QCOMPARE(given, expected);
        for (const QString& name : given)
            QVERIFY(name.toUtf8().size() <= ZIPEntryNames::maxNameBytes);
    }

    // The names reach the archive as given, and other readers extract every file under them.
    void entryNamesReachTheArchive_data() {
        addEntryNameRows({"same name three times", "long title cut at whole characters"});
    }
    void entryNamesReachTheArchive() {
        QFETCH(QStringList, fileNames);
        QFETCH(QStringList, expected);

        // Each file contains its own name, so an extracted file shows which library file it came
        // from, and repeated names write the same bytes again.
        QList<LibraryItem> items;
        for (const QString& fileName : fileNames)
            items.append(addFile(fileName, fileName.toUtf8()));
        const QString archive = exportNow(items);
        const QString extracted = m_dir.filePath(QStringLiteral("extracted"));
        // The rows share this folder; files from an earlier row could hide that an entry was not
        // extracted.
        QDir(extracted).removeRecursively();
        QStringList names;
        for (const QJsonValue& entry :
             readWithPython(archive, extracted).value(QStringLiteral("entries")).toArray())
            names.append(entry.toArray().at(0).toString());
        runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
        // Comes before the loop because the loop uses the same index for the names and for
        // fileNames.
        QCOMPARE(names, expected);
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(TestFiles::read(QDir(extracted).filePath(names.at(i))),
                     fileNames.at(i).toUtf8());
    }

    void runsOnItsOwnThread() {
        const QThread* mainThread = QThread::currentThread();
        bool writtenOnMainThread = false;
        const auto disk =
            std::make_shared<FaultyFileSystem>([&](int, FileSystem::Operation, const QString&) {
                // Covers every operation the hook is told of, not just writes; once set, the flag
                // stays set.
                writtenOnMainThread |= QThread::currentThread() == mainThread;
                return 0;
            });
        // The flag is read after the awaited export has ended, so the hook no longer changes it.
        const QString archive = awaitTask(
            ZIPExporter().exportItems({addFile("A-00000001.wav", "a")}, workspaceWith(disk)));
        QVERIFY(QFile::exists(archive));
        QVERIFY(!writtenOnMainThread);
    }

    // The library screen may close while its export runs: dropping the exporter cancels the
    // export without waiting for it, and the export still removes its archive on its own.
    void droppedMidExport() {
        // The first file is longer than one chunk, so data is still to be copied when the hook
        // holds the export.
        const QList<LibraryItem> items = {addFile("A-00000001.wav", QByteArray(300'000, 'a')),
                                          addFile("B-00000002.wav", "b")};
        // Shared with the hook by value, because the export can outlive the exporter and still
        // needs the gate.
        const auto gate = std::make_shared<WorkerGate>();
        // Held at the first chunk of data, after the local header.
        const auto disk = std::make_shared<FaultyFileSystem>(
            [gate, writes = 0](int, FileSystem::Operation operation, const QString&) mutable {
                if (operation == FileSystem::Operation::write && ++writes == 2)
                    gate->hold();
                return 0;
            });
        // Held by pointer so that the test can end the exporter's life while the task lives on.
        auto exporter = std::make_unique<ZIPExporter>();
        QCoro::Task<QString> exporting = exporter->exportItems(items, workspaceWith(disk));
        // Runs the event loop until the worker is stuck at its second write; dropping the exporter
        // earlier would not test a running export.
        QTRY_VERIFY(gate->holding());

        const Watchdog watchdog;
        exporter.reset();
        // The ticks show that the main thread kept running after the reset, while the worker was
        // still held.
        QTRY_VERIFY(watchdog.ticks() >= 3);
        QVERIFY2(gate->holding(), "the exporter's end waited for the export");
        // Must come after the check above and before the wait below: the held worker can neither
        // notice the cancellation nor finish until the gate opens.
        gate->open();
        // The task is separate from the exporter and still delivers its end, as a cancellation.
        QVERIFY_THROWS_EXCEPTION(CancellationError, awaitTask(std::move(exporting)));
        QVERIFY(archives().isEmpty());
    }
};

// A core application gives the awaited tasks their event loop without needing a display. The moc
// output is included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ZIPExporterTest)
#include "tst_zipexporter.moc"
