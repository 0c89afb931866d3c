/*
 * Checks the texts shown for durations and file sizes against tables of inputs and expected
 * strings. Each pair of slots works the same way: the _data slot fills the table, and QTest runs
 * its partner once per row. The rows crowd around the places where the result changes form: unit
 * borders, rounding, sign and the ends of the 64-bit range.
 */
#include "DisplayText.h"
#include "IsolatedHome.h"
#include "UserDefaults.h"

#include <QtTest>

#include <limits>

class DisplayTextTest : public QObject {
    Q_OBJECT

    IsolatedHome m_home;

private slots:
    // Runs before the first row; the expected strings are English, in their words and in the
    // decimal point.
    void initTestCase() { UserDefaults().setValue(QStringLiteral("language"), "en"); }

    void timeText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");

        const QString dash = QString::fromUtf16(u"\u2014");
        QTest::newRow("zero") << 0.0 << "0:00";
        // Negative zero compares equal to zero, so it must not be treated as a negative time.
        QTest::newRow("negative zero") << -0.0 << "0:00";
        QTest::newRow("truncated") << 59.9 << "0:59";
        QTest::newRow("minute") << 61.0 << "1:01";
        QTest::newRow("below an hour") << 3599.99 << "59:59";
        QTest::newRow("hour") << 3600.0 << "1:00:00";
        QTest::newRow("hours") << 36061.0 << "10:01:01";
        QTest::newRow("hundred hours") << 360000.0 << "100:00:00";
        // Hours have no upper limit of their own: 2^62 seconds are 1281023894007607 hours with
        // 2704 seconds left, which is 45:04.
        QTest::newRow("2^62") << 4611686018427387904.0 << "1281023894007607:45:04";
        // This is 2^63 - 1024, the last double that still fits a signed 64-bit integer; the next
        // one, 2^63, gives the dash.
        QTest::newRow("largest below 2^63") << 9223372036854774784.0 << "2562047788015215:13:04";
        QTest::newRow("2^63") << 9223372036854775808.0 << dash;
        QTest::newRow("huge") << 1e300 << dash;
        QTest::newRow("negative") << -1.0 << dash;
        // Truncating first would turn this into 0 and show "0:00", so the sign has to be judged on
        // the original value.
        QTest::newRow("tiny negative") << -1e-300 << dash;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << dash;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << dash;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << dash;
    }
    void timeText() {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        // The leading :: is needed, because inside the class the plain name means the slot.
        QCOMPARE(::timeText(seconds), expected);
    }

    void sizeText_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zero") << qint64(0) << "0 bytes";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(532) << "532 bytes";
        QTest::newRow("largest byte count") << qint64(999) << "999 bytes";
        QTest::newRow("one KB") << qint64(1000) << "1 KB";
        QTest::newRow("KB rounds down") << qint64(1499) << "1 KB";
        QTest::newRow("KB rounds up") << qint64(1500) << "2 KB";
        QTest::newRow("estimate") << qint64(720000) << "720 KB";
        QTest::newRow("largest KB") << qint64(999499) << "999 KB";
        // 999.5 KB rounds to 1000, which must move on to the next unit instead of showing "1000
        // KB".
        QTest::newRow("rounds into MB") << qint64(999500) << "1 MB";
        QTest::newRow("whole MB") << qint64(1000000) << "1 MB";
        QTest::newRow("MB") << qint64(1234567) << "1.2 MB";
        QTest::newRow("tens of MB") << qint64(12345678) << "12.3 MB";
        // MB has one decimal, so 999.95 rounds to 1000.0 and becomes 1 GB.
        QTest::newRow("rounds into GB") << qint64(999950000) << "1 GB";
        QTest::newRow("GB") << qint64(1234567890) << "1.23 GB";
        QTest::newRow("GB trailing zero dropped") << qint64(1500000000) << "1.5 GB";
        QTest::newRow("TB") << qint64(2500000000000) << "2.5 TB";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9.22 EB";
        QTest::newRow("minus one") << qint64(-1) << "-1 byte";
        // Halves round away from zero on both sides: 1500 gives 2 KB and -1500 gives -2 KB.
        QTest::newRow("negative KB") << qint64(-1500) << "-2 KB";
        // The smallest qint64 has no positive counterpart, so negating it within the type would
        // overflow.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9.22 EB";
    }
    void sizeText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(::sizeText(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(DisplayTextTest)
#include "tst_displaytext.moc"
