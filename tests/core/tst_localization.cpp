/*
 * Tests how a text is found: which language a TextCatalog picks, what it gives for a missing key,
 * which table files it accepts, and how errors become texts. initTestCase writes four small tables
 * into a folder that several tests open as their catalog; tests that need other files make their
 * own folder, and the rest use the shipped tables through TextCatalog::shipped() and L. The
 * "language" setting is shared state, so a test that depends on it sets it first and cleanup
 * removes it. Where the device's language applies, the expected code is computed from the system's
 * list, not written out.
 */
#include "AppLanguage.h"
#include "AudioError.h"
#include "ErrorText.h"
#include "IsolatedHome.h"
#include "JobState.h"
#include "Localization.h"
#include "PlatformError.h"
#include "TextCatalog.h"
#include "UserDefaults.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace {

// A failed check returns from this helper only: the calling test goes on, but it is marked as
// failed. The file is closed on return, so a catalog opened next finds all the bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// An invalid QVariant removes the key, which is a different case from storing an empty text. The
// QVariant parameter also lets a test store a value that is no text at all.
void setLanguage(const QVariant& value) {
    UserDefaults defaults;
    if (value.isValid())
        defaults.setValue(QStringLiteral("language"), value);
    else
        defaults.remove(QStringLiteral("language"));
}

} // namespace

class LocalizationTest : public QObject {
    Q_OBJECT

    // QSettings fixes its folders at first use, so one isolated home serves every test.
    IsolatedHome m_home;
    // Filled once by initTestCase and only read after that. The folder is deleted together with
    // the test object.
    QTemporaryDir m_tables;

private slots:
    void initTestCase() {
        // "only.en" is missing from the other tables, so a lookup in German shows whether English
        // would step in.
        writeFile(m_tables.filePath("en.json"),
                  R"({"greeting": "Hello", "only.en": "English only"})");
        writeFile(m_tables.filePath("de.json"), R"({"greeting": "Hallo"})");
        writeFile(m_tables.filePath("ja.json"), R"({"greeting": "こんにちは"})");
        // A well-formed table whose code is not among the languages the app offers;
        // availableKeepsTableOrderOfShippedCodes relies on it being left out.
        writeFile(m_tables.filePath("xx.json"), R"({"greeting": "Xx"})");
    }
    void cleanup() { setLanguage({}); }

    void lookupFollowsTheSetting_data() {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code"); // empty: the device's language

        QTest::newRow("unset") << QVariant() << "greeting"
                               << "";
        QTest::newRow("system") << QVariant("system") << "greeting"
                                << "";
        // The word "system" is matched with its letter case. "System" counts as an unknown code,
        // which leads to the device's language as well.
        QTest::newRow("System is a code without a table") << QVariant("System") << "greeting"
                                                          << "";
        QTest::newRow("code without a table") << QVariant("fr") << "greeting"
                                              << "";
        // The setting has to equal the code of a table. "../de" and the "de.json" below do not,
        // even though a table "de" exists.
        QTest::newRow("path is no code") << QVariant("../de") << "greeting"
                                         << "";
        QTest::newRow("file name is no code") << QVariant("de.json") << "greeting"
                                              << "";
        QTest::newRow("empty") << QVariant("") << "greeting"
                               << "";
        // A settings store can hold a list under the same key. It must not be read as its first
        // entry "de".
        QTest::newRow("not a text") << QVariant(QStringList{"de", "ja"}) << "greeting"
                                    << "";
        QTest::newRow("de") << QVariant("de") << "greeting"
                            << "de";
        QTest::newRow("de lacks key") << QVariant("de") << "only.en"
                                      << "de";
        QTest::newRow("en") << QVariant("en") << "only.en"
                            << "en";
        QTest::newRow("missing everywhere") << QVariant("en") << "no.such.key"
                                            << "en";
    }
    void lookupFollowsTheSetting() {
        QFETCH(QVariant, setting);
        QFETCH(QString, key);
        QFETCH(QString, code);
        // Constructed before the setting is written, so the catalog has to read the setting at the
        // lookup and not when it is created.
        const TextCatalog catalog(m_tables.path());
        setLanguage(setting);
        // The device's language differs between machines, so bestMatch works it out from the same
        // list. Its own results are pinned down in deviceLanguageMatchesShippedTables.
        const QString expectedCode =
            code.isEmpty() ? catalog.bestMatch(QLocale::system().uiLanguages()) : code;
        QCOMPARE(catalog.currentLanguage(), expectedCode);
        // Both sides come from the catalog, so this proves that lookup uses the current language.
        // The literal texts are checked in the next test.
        QCOMPARE(catalog.lookup(key), catalog.text(expectedCode, key));
    }

    void missingKeyGivesTheKeyNotAnotherLanguage() {
        const TextCatalog catalog(m_tables.path());
        setLanguage("de");
        QCOMPARE(catalog.lookup("only.en"), QString("only.en"));
        // Shows that the German table was in use, so the key returned above comes from the gap in
        // that table.
        QCOMPARE(catalog.lookup("greeting"), QString("Hallo"));
    }

    // One catalog object lives through all three changes, so a language remembered from an earlier
    // lookup would fail here.
    void settingChangeShowsAtTheNextLookup() {
        const TextCatalog catalog(m_tables.path());
        setLanguage("de");
        QCOMPARE(catalog.lookup("greeting"), QString("Hallo"));
        setLanguage("ja");
        QCOMPARE(catalog.lookup("greeting"), QString("こんにちは"));
        setLanguage("en");
        QCOMPARE(catalog.lookup("greeting"), QString("Hello"));
    }

    void deviceLanguageMatchesShippedTables_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("code");

        QTest::newRow("exact") << QStringList{"de"} << "de";
        QTest::newRow("base language") << QStringList{"de-AT"} << "de";
        QTest::newRow("underscore") << QStringList{"de_DE"} << "de";
        QTest::newRow("letter case") << QStringList{"DE-de"} << "de";
        // The order of preference beats an exact match: "fr-FR" has no table, "ja-JP" reduces to
        // "ja", and the later "de" is not reached.
        QTest::newRow("first that fits") << QStringList{"fr-FR", "ja-JP", "de"} << "ja";
        QTest::newRow("region code of a table") << QStringList{"pt-BR"} << "pt-BR";
        // Portuguese without a region, and with another region, both end at the one Portuguese
        // table.
        QTest::newRow("pt") << QStringList{"pt"} << "pt-BR";
        QTest::newRow("pt-PT") << QStringList{"pt-PT"} << "pt-BR";
        QTest::newRow("zh-CN") << QStringList{"zh-CN"} << "zh-Hans";
        QTest::newRow("zh-SG") << QStringList{"zh-SG"} << "zh-Hans";
        QTest::newRow("zh-Hans-CN") << QStringList{"zh-Hans-CN"} << "zh-Hans";
        // A script that is named outweighs the region: "zh-Hans-HK" gives the simplified table,
        // while "zh-HK" below gives the traditional one.
        QTest::newRow("zh-Hans-HK") << QStringList{"zh-Hans-HK"} << "zh-Hans";
        // With neither script nor region, Chinese means the simplified table.
        QTest::newRow("zh") << QStringList{"zh"} << "zh-Hans";
        QTest::newRow("zh-TW") << QStringList{"zh-TW"} << "zh-Hant";
        QTest::newRow("zh-HK") << QStringList{"zh-HK"} << "zh-Hant";
        QTest::newRow("zh-MO") << QStringList{"zh-MO"} << "zh-Hant";
        QTest::newRow("zh-Hant-TW") << QStringList{"zh-Hant-TW"} << "zh-Hant";
        // English is the last resort when nothing fits, and also for the "C" locale and an empty
        // list.
        QTest::newRow("nothing fits") << QStringList{"fr-FR", "ko"} << "en";
        QTest::newRow("C locale") << QStringList{"C"} << "en";
        QTest::newRow("no preference") << QStringList{} << "en";
    }
    void deviceLanguageMatchesShippedTables() {
        QFETCH(QStringList, preferred);
        QFETCH(QString, code);
        QTemporaryDir dir;
        // An empty object is enough to count as a table, because matching goes by the codes in the
        // file names.
        for (const char* shipped : {"en", "de", "ja", "pt-BR", "zh-Hans", "zh-Hant"})
            writeFile(dir.filePath(QString::fromLatin1(shipped) + ".json"), "{}");
        QCOMPARE(TextCatalog(dir.path()).bestMatch(preferred), code);
    }

    // Each bad file fails for a different reason: no object at the top, JSON that is cut off, a
    // value that is no string, and another extension around good content. None of them may keep
    // "good" from loading.
    void malformedTablesAreLeftOut() {
        QTemporaryDir dir;
        writeFile(dir.filePath("good.json"), R"({"a": "A"})");
        writeFile(dir.filePath("array.json"), R"(["a"])");
        writeFile(dir.filePath("broken.json"), R"({"a": )");
        writeFile(dir.filePath("number.json"), R"({"a": 1})");
        writeFile(dir.filePath("notes.txt"), R"({"a": "A"})");
        QCOMPARE(TextCatalog(dir.path()).codes(), QStringList{"good"});
    }

    void availableKeepsTableOrderOfShippedCodes() {
        const QList<AppLanguage> offered = AppLanguage::available(TextCatalog(m_tables.path()));
        QStringList codes, names;
        for (const AppLanguage& language : offered) {
            codes << language.code;
            names << language.name;
        }
        // English comes first although sorting would give de, en, ja. "xx" has a table but is not
        // offered.
        QCOMPARE(codes, (QStringList{"en", "de", "ja"}));
        QCOMPARE(names, (QStringList{"English", "Deutsch", "日本語"}));
    }

    void everyShippedTableLoads() {
        const QStringList files = QDir(":/i18n").entryList({"*.json"}, QDir::Files);
        QStringList codes;
        for (const QString& file : files)
            codes << file.chopped(5);
        // codes() is expected in sorted order, so the listing is sorted the same way before the
        // comparison.
        codes.sort();
        QVERIFY(codes.contains("en"));
        QCOMPARE(TextCatalog::shipped().codes(), codes);
        QCOMPARE(AppLanguage::available().first().name, QString("English"));
    }

    void englishHasEveryErrorAndState() {
        const TextCatalog& catalog = TextCatalog::shipped();
        QStringList keys{"attention", "ok", "import.busy", "waveform.unavailable"};
        // Keys are built from all cases of the enums, so a new error code or job state without an
        // English text fails here.
        for (const auto code : allCases<AudioError::Code>())
            keys << "error." + rawValue(code);
        for (const auto state : allCases<JobState>())
            keys << "state." + rawValue(state);
        // text() returns the key itself when it has no entry, so a result that differs from the
        // key proves there is one.
        for (const QString& key : keys)
            QVERIFY2(catalog.text("en", key) != key, qPrintable(key));
    }

    // A write the volume had no room for reads as the disk-full text wherever it failed; any
    // other failure of the OS keeps the OS's words.
    void outOfSpaceReadsAsDiskFull_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("no space") << ENOSPC << true;
        QTest::newRow("quota spent") << EDQUOT << true;
        QTest::newRow("drive failing") << EIO << false;
    }

    void outOfSpaceReadsAsDiskFull() {
        QFETCH(int, error);
        QFETCH(bool, diskFull);
        setLanguage("de");
        const PlatformError failure =
            PlatformError::fromErrno(QStringLiteral("Writing /tmp/work.wav"), error);
        // Compared as a truth value, so one line checks both directions: ENOSPC has to give the
        // disk-full text and EIO must not.
        QCOMPARE(errorText(failure) == L("error.diskFull"), diskFull);
        if (!diskFull)
            QCOMPARE(errorText(failure), failure.message());
    }

    void lReadsTheShippedTables() {
        setLanguage("en");
        QCOMPARE(L("ok"), QString("OK"));
        QCOMPARE(L("no.such.key"), QString("no.such.key"));
        QCOMPARE(AudioError(AudioError::Code::diskFull).errorDescription(),
                 TextCatalog::shipped().text("en", "error.diskFull"));
        // Whatever shows an error shows its description, never its code.
        const AudioError error(AudioError::Code::diskFull);
        const std::exception& shown = error;
        QCOMPARE(QString::fromUtf8(shown.what()), error.errorDescription());
        QVERIFY(QString::fromUtf8(shown.what()) != error.rawValue());
        // "xx" is a table in the temporary folder but not among the shipped ones. L therefore
        // falls back to the device's language here.
        setLanguage("xx");
        QCOMPARE(L("ok"),
                 TextCatalog::shipped().text(
                     TextCatalog::shipped().bestMatch(QLocale::system().uiLanguages()), "ok"));
    }
};

QTEST_GUILESS_MAIN(LocalizationTest)
#include "tst_localization.moc"
