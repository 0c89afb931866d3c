/*
 * Checks the JSON text tables of the share tool against the app's own catalogue. The directory is
 * located once before the tests and kept in m_tables; the file names found there give the language
 * codes. Those codes must match the catalogue's exactly, and each one becomes a row that reads and
 * checks one table. Five of the ten texts must also equal the app's wording in the same language.
 */
#include "TextCatalog.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QtTest>

// The share tool carries its own texts, one table per interface language.
class ShareTextsTest : public QObject {
    Q_OBJECT

    QDir m_tables;

    QStringList codes() const {
        QStringList codes;
        // Cutting five characters removes ".json", so "de.json" gives "de".
        for (const QString& file : m_tables.entryList({"*.json"}, QDir::Files))
            codes << file.chopped(5);
        // The comparison with the catalogue's codes depends on order.
        codes.sort();
        return codes;
    }

private slots:
    void initTestCase() {
        m_tables.setPath(QFINDTESTDATA("../../src/share/i18n"));
        QVERIFY(m_tables.exists());
    }

    void languagesAreTheApps() { QCOMPARE(codes(), TextCatalog::shipped().codes()); }

    void everyTableHoldsTheToolsTexts_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : codes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void everyTableHoldsTheToolsTexts() {
        QFETCH(QString, code);
        QFile file(m_tables.filePath(code + ".json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoder works lazily: the conversion to QString runs it, so hasError() must come
        // after this line.
        const QString decoded = decoder.decode(bytes);
        QVERIFY(!decoder.hasError());
        QJsonParseError error;
        // A failed parse yields an empty object, so the error can be checked afterwards.
        const QJsonObject table = QJsonDocument::fromJson(bytes, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // keys() returns sorted names, so a new key must be inserted here in sorted position.
        QCOMPARE(table.keys(),
                 (QStringList{"close", "done", "importing", "share.reason.copy",
                              "share.reason.noMedia", "share.reason.notAFile", "share.reason.size",
                              "share.reason.tooMany", "share.received", "share.unavailable"}));
        const QStringList sharedWithTheApp{"close", "done", "importing", "share.received",
                                           "share.unavailable"};
        for (auto entry = table.begin(); entry != table.end(); ++entry) {
            QVERIFY2(entry.value().isString(), qPrintable(entry.key()));
            const QString text = entry.value().toString();
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(entry.key()));
            QVERIFY2(text == text.normalized(QString::NormalizationForm_C),
                     qPrintable(entry.key()));
            // The system's message about the copy goes in its place.
            if (entry.key() == u"share.reason.copy")
                QVERIFY2(text.contains(u"%1"), qPrintable(code));
            // The app shows the same words for the same moments.
            if (sharedWithTheApp.contains(entry.key()))
                QCOMPARE(text, TextCatalog::shipped().text(code, entry.key()));
        }
    }
};

QTEST_GUILESS_MAIN(ShareTextsTest)
#include "tst_sharetexts.moc"
