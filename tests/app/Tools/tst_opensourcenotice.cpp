#include "NoticeReader.h"
#include "OpenSourceNotice.h"
#include "TestFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class OpenSourceNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void textIsTheFileOrTheId_data();
    void textIsTheFileOrTheId();
    void readerReadsAnewAtEveryOpening();
};

void OpenSourceNoticeTest::textIsTheFileOrTheId_data() {
    QTest::addColumn<std::optional<QByteArray>>("bytes");
    QTest::addColumn<QString>("shown");
    const QByteArray notice = "Ogg 1.3.5 \xc2\xb7 \xc2\xa9 2002 Xiph.Org\n";
    QTest::addRow("utf-8") << std::optional(notice) << QString::fromUtf8(notice);
    QTest::addRow("byte order mark")
        << std::optional("\xef\xbb\xbf" + notice) << QString::fromUtf8(notice);
    QTest::addRow("empty") << std::optional(QByteArray()) << QString();
    QTest::addRow("missing") << std::optional<QByteArray>() << "Ogg-COPYING";
    QTest::addRow("latin-1") << std::optional<QByteArray>("\xa9 2002 Xiph.Org") << "Ogg-COPYING";
    QTest::addRow("overlong") << std::optional<QByteArray>("\xc0\xaf") << "Ogg-COPYING";
    QTest::addRow("surrogate") << std::optional<QByteArray>("\xed\xa0\x80") << "Ogg-COPYING";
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

QTEST_GUILESS_MAIN(OpenSourceNoticeTest)
#include "tst_opensourcenotice.moc"
