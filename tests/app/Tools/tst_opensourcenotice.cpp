/*
 * Checks the licence notices from three sides: how one notice's bytes become text, whether the
 * libraries linked by the two built programs have a notice, and whether the help model lists the
 * notices in order. A notice that cannot be read shows its own id instead of a text, and both the
 * loading tests and the link check lean on that fallback. The link check asks readelf for the
 * sonames, cuts them to their stems, skips the runtimes and maps the rest to a notice id through a
 * table. That id must then be in the list of notices and have a text in the shipped folder.
 */
#include "AppHarness.h"
#include "HelpModel.h"
#include "ModelColumn.h"
#include "NoticeReader.h"
#include "OpenSourceNotice.h"
#include "TestFiles.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

namespace {

// The notice that covers each library the programs may link, by its soname up to ".so".
const QList<std::pair<QRegularExpression, QString>> coveredLibraries{
    {QRegularExpression(QStringLiteral("^lib(avformat|avcodec|avutil|swresample)$")),
     QStringLiteral("FFmpeg-COPYING")},
    {QRegularExpression(QStringLiteral("^libmp3lame$")), QStringLiteral("LAME-COPYING")},
    {QRegularExpression(QStringLiteral("^libogg$")), QStringLiteral("Ogg-COPYING")},
    {QRegularExpression(QStringLiteral("^libopus$")), QStringLiteral("Opus-COPYING")},
    {QRegularExpression(QStringLiteral("^libopusfile$")), QStringLiteral("Opusfile-COPYING")},
    {QRegularExpression(QStringLiteral("^libebur128$")), QStringLiteral("Ebur128-COPYING")},
    {QRegularExpression(QStringLiteral("^libQt6\\w+$")), QStringLiteral("Qt-COPYING")},
    {QRegularExpression(QStringLiteral("^libSoundTouch$")), QStringLiteral("SoundTouch-COPYING")},
    {QRegularExpression(QStringLiteral("^libQCoro6\\w+$")), QStringLiteral("QCoro-COPYING")},
    {QRegularExpression(QStringLiteral("^libz$")), QStringLiteral("Zlib-COPYING")},
};

// The C and C++ runtimes (and the sanitizers' in a checking build) come with the system and the
// compiler, whose licences leave the programs built with them free of terms. A checking build
// also keeps the system's OpenGL dispatch that Qt names for every program, which an optimised
// link drops as unused.
const QRegularExpression runtimeLibraries(QStringLiteral(
    "^(libc|libm|libstdc\\+\\+|libgcc_s|ld-linux-.*|libasan|libubsan|libGLX|libOpenGL)$"));

// The libraries the program's own dynamic section names, by soname.
QStringList linkedLibraries(const QString& program) {
    // An empty list stands for failure here, since the caller expects at least one library from
    // each program.
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {"--dynamic", "--wide", program});
    // waitForFinished() also returns false when readelf could not be started, so a machine without
    // it ends here too.
    if (!readelf.waitForFinished(30'000) || readelf.exitCode() != 0)
        return {};
    QStringList names;
    // From "(NEEDED)  Shared library: [libogg.so.0]" the group captures "libogg.so.0".
    static const QRegularExpression needed(
        QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    for (const QRegularExpressionMatch& match :
         needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput())))
        names.append(match.captured(1));
    return names;
}

} // namespace

class OpenSourceNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void textIsTheFileOrTheId_data();
    void textIsTheFileOrTheId();
    void readerReadsAnewAtEveryOpening();
    void everyLinkedLibraryHasANotice();
    void helpListsTheNoticesInOrder();
};

// An absent value means that no file is written, while an empty array means an empty file; the two
// rows expect different results.
void OpenSourceNoticeTest::textIsTheFileOrTheId_data() {
    QTest::addColumn<std::optional<QByteArray>>("bytes");
    QTest::addColumn<QString>("shown");
    const QByteArray notice = "Ogg 1.3.5 \xc2\xb7 \xc2\xa9 2002 Xiph.Org\n";
    QTest::addRow("utf-8") << std::optional(notice) << QString::fromUtf8(notice);
    // The three bytes of the mark must not reach the text: the result still begins with "Ogg".
    QTest::addRow("byte order mark")
        << std::optional("\xef\xbb\xbf" + notice) << QString::fromUtf8(notice);
    // An empty file is valid UTF-8, so it yields empty text and not the id.
    QTest::addRow("empty") << std::optional(QByteArray()) << QString();
    QTest::addRow("missing") << std::optional<QByteArray>() << "Ogg-COPYING";
    // A9 can only continue a sequence in UTF-8, so with no lead byte before it the whole file is
    // rejected.
    QTest::addRow("latin-1") << std::optional<QByteArray>("\xa9 2002 Xiph.Org") << "Ogg-COPYING";
    // C0 AF would spell "/" in two bytes, and UTF-8 forbids any form longer than the shortest.
    QTest::addRow("overlong") << std::optional<QByteArray>("\xc0\xaf") << "Ogg-COPYING";
    // ED A0 80 would be U+D800, half of a surrogate pair, which UTF-8 may not encode.
    QTest::addRow("surrogate") << std::optional<QByteArray>("\xed\xa0\x80") << "Ogg-COPYING";
    // E2 announces three bytes and only two are there. The valid text before it is not kept: the
    // result is the id alone.
    QTest::addRow("cut off at the end") << std::optional(notice + "\xe2\x82") << "Ogg-COPYING";
}

void OpenSourceNoticeTest::textIsTheFileOrTheId() {
    QFETCH(std::optional<QByteArray>, bytes);
    QFETCH(QString, shown);
    QTemporaryDir folder;
    if (bytes)
        TestFiles::write(folder.filePath(QStringLiteral("Ogg-COPYING.txt")), *bytes);
    QCOMPARE(OpenSourceNotice::text(folder.path(), QStringLiteral("Ogg-COPYING")), shown);
}

// The same reader with unchanged properties reads twice, so a text kept from the first read would
// fail the second comparison. Both comparisons poll, which allows the text to arrive after read()
// has returned.
void OpenSourceNoticeTest::readerReadsAnewAtEveryOpening() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("LAME-COPYING.txt"));
    TestFiles::write(file, "LGPL\n");
    NoticeReader reader;
    reader.setProperty("folder", folder.path());
    reader.setProperty("noticeId", QStringLiteral("LAME-COPYING"));
    reader.read();
    QTRY_COMPARE(reader.text(), QStringLiteral("LGPL\n"));

    // A folder where the file was cannot be read as text.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("LAME-COPYING.txt")));
    reader.read();
    QTRY_COMPARE(reader.text(), QStringLiteral("LAME-COPYING"));
}

void OpenSourceNoticeTest::everyLinkedLibraryHasANotice() {
    QHash<QString, QString> titles;
    for (const OpenSourceNotice& notice : OpenSourceNotice::all())
        titles.insert(notice.id, notice.title);
    // The programs are found relative to the test's own directory, so this path follows the layout
    // of the build tree.
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/");
    for (const QString& program :
         {built + QStringLiteral("app/brevanta"), built + QStringLiteral("share/brevanta-share")}) {
        const QStringList linked = linkedLibraries(program);
        // Without this check an empty list would skip the loop below and the test would pass with
        // nothing examined.
        QVERIFY2(!linked.isEmpty(), qPrintable(program));
        for (const QString& soname : linked) {
            // "libavcodec.so.59" becomes "libavcodec", so a new major version of a library needs
            // no change in the table.
            const QString name = soname.section(QStringLiteral(".so"), 0, 0);
            if (runtimeLibraries.match(name).hasMatch())
                continue;
            // The patterns are anchored at both ends, so "libopusfile" does not fall to the entry
            // for "libopus".
            const auto covered =
                std::find_if(coveredLibraries.cbegin(), coveredLibraries.cend(),
                             [&](const auto& entry) { return entry.first.match(name).hasMatch(); });
            QVERIFY2(covered != coveredLibraries.cend(),
                     qPrintable(program + " links " + soname + ", which no notice covers"));
            QVERIFY2(titles.contains(covered->second),
                     qPrintable(program + " links " + soname + ", but the page lists no " +
                                covered->second));
            // text() returns the id when the file is missing or is not UTF-8, so a result equal to
            // the id means there is no usable text.
            QVERIFY2(OpenSourceNotice::text(AppHarness::noticeFolder(), covered->second) !=
                         covered->second,
                     qPrintable(covered->second + " is not shipped"));
        }
    }

    // Brevanta's own notice and FFmpeg's title state the licence this build of FFmpeg has.
    for (const char* licence :
         {avformat_license(), avcodec_license(), avutil_license(), swresample_license()})
        QCOMPARE(licence, "GPL version 2 or later");
    // The title words the same licence differently, so this check and the loop above have to
    // change together.
    QVERIFY(titles.value(QStringLiteral("FFmpeg-COPYING")).endsWith(u"GPL 2.0 or later"));
}

void OpenSourceNoticeTest::helpListsTheNoticesInOrder() {
    const HelpModel help(QStringLiteral("/notices"));
    // The tester examines the model as soon as it is attached and reports a broken model contract
    // as a test failure.
    const QAbstractItemModelTester tester(help.notices(),
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList ids;
    QStringList titles;
    for (const OpenSourceNotice& notice : OpenSourceNotice::all()) {
        ids.append(notice.id);
        titles.append(notice.title);
    }
    // Whole columns are compared, so a missing, extra or swapped row fails.
    QCOMPARE(modelColumn(*help.notices(), "value"), ids);
    QCOMPARE(modelColumn(*help.notices(), "title"), titles);
}

QTEST_GUILESS_MAIN(OpenSourceNoticeTest)
#include "tst_opensourcenotice.moc"
