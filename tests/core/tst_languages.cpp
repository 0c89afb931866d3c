/*
 * Checks the interface language tables under ":/i18n" against a fixed list of languages and
 * against English, and checks that texts, sizes and times follow the language in force. A test
 * writes the "language" setting and then calls L, sizeText or timeText, which answer in that
 * language; cleanup sets it back to "system". To try another device language, a test starts this
 * same executable with "--show" under a changed environment, and main then prints three lookups
 * instead of running tests. The parent compares those lines with values built from the table and
 * from QLocale.
 */
#include "AppLanguage.h"
#include "DisplayText.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "TextCatalog.h"
#include "UserDefaults.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest>

#include <cstdio>

namespace {

// Every interface language the app offers, in the order the settings list them.
const QList<std::pair<QString, QString>> languageTable{
    {"en", "English"},       {"tr", "Türkçe"},           {"de", "Deutsch"},
    {"fr", "Français"},      {"es", "Español"},          {"pt-BR", "Português (Brasil)"},
    {"it", "Italiano"},      {"ja", "日本語"},           {"ko", "한국어"},
    {"zh-Hans", "简体中文"}, {"zh-Hant", "繁體中文"},    {"ar", "العربية"},
    {"hi", "हिन्दी"},         {"id", "Bahasa Indonesia"}, {"ru", "Русский"},
    {"nl", "Nederlands"},    {"pl", "Polski"},           {"vi", "Tiếng Việt"},
    {"th", "ไทย"},           {"uk", "Українська"},
};

// A key whose text differs in every language, to tell which table a lookup used.
constexpr auto probeKey = "hero.title";
// Shown as 12.3 in the "bytes.mb" text: 12,345,678 / 1,000,000, cut to one decimal. The literal
// 12.3 in two tests depends on it.
constexpr qint64 probeBytes = 12345678;

// Takes the codes from the file names: dropping the 5 characters of ".json" turns "pt-BR.json"
// into "pt-BR". The order is that of the folder listing, so a caller comparing whole lists has to
// sort.
QStringList shippedCodes() {
    QStringList codes;
    for (const QString& file : QDir(":/i18n").entryList({"*.json"}, QDir::Files))
        codes << file.chopped(5);
    return codes;
}

// Rows come from the resources, not from languageTable, so a newly added table is tested without a
// change here.
void addRowPerShippedTable() {
    QTest::addColumn<QString>("code");
    for (const QString& code : shippedCodes())
        QTest::newRow(qPrintable(code)) << code;
}

// A file that cannot be opened gives an empty array. It parses to an empty object, so a lost table
// shows up as a failed comparison.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parsed apart from the app's own reader, so the expectations do not share its faults.
QJsonObject tableOf(const QString& code) {
    return QJsonDocument::fromJson(readBytes(":/i18n/" + code + ".json")).object();
}

// decode converts when its result is assigned to a QString, so the otherwise unused text is what
// makes the decoder run. hasError has nothing to report before that.
bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Qt's numbered markers and the name-template placeholders, in order of appearance.
QStringList placeholders(const QString& text) {
    static const QRegularExpression marker(R"(%\d+|\{[A-Za-z]+\})");
    QStringList found;
    for (const auto& match : marker.globalMatch(text))
        found << match.captured();
    // Sorting lets a translation reorder its markers: "%2 of %1" and "%1 of %2" both give "%1",
    // "%2". A lost, extra or misspelt marker still makes the lists differ.
    found.sort();
    return found;
}

void setLanguage(const QString& value) {
    UserDefaults defaults;
    defaults.setValue(QStringLiteral("language"), value);
}

// Run as a child with "--show": print what the device language gives, then quit.
int showLookups() {
    const QString shown = L(QString::fromLatin1(probeKey)) + u'\n' + sizeText(probeBytes) + u'\n' +
                          timeText(3725) + u'\n';
    // Written as UTF-8 bytes, which the parent decodes as UTF-8, so the child's locale does not
    // affect the encoding.
    std::fputs(shown.toUtf8().constData(), stdout);
    return 0;
}

} // namespace

class LanguagesTest : public QObject {
    Q_OBJECT

    IsolatedHome m_home;

private slots:
    // Runs after a failed row too, so a language chosen there cannot reach the next one.
    void cleanup() { setLanguage("system"); }

    // A "ç" typed as "c" plus a combining cedilla looks the same but compares unequal, so the
    // expected names themselves are checked first.
    void tableNamesAreEachLanguagesOwnInFormC() {
        for (const auto& [code, name] : languageTable)
            QVERIFY2(name == name.normalized(QString::NormalizationForm_C), qPrintable(code));
    }

    void everyLanguageShipsAndIsOffered() {
        QStringList tableCodes, expectedNames, codes, names;
        for (const auto& [code, name] : languageTable) {
            tableCodes << code;
            expectedNames << name;
        }
        for (const AppLanguage& language : AppLanguage::available()) {
            codes << language.code;
            names << language.name;
        }
        // Compared unsorted, because the order of the offered languages is part of the
        // expectation.
        QCOMPARE(codes, tableCodes);
        QCOMPARE(names, expectedNames);
        // File order means nothing here, so both lists are sorted. A file without a list entry and
        // a list entry without a file both fail.
        QStringList shipped = shippedCodes();
        shipped.sort();
        tableCodes.sort();
        QCOMPARE(shipped, tableCodes);
    }

    void everyTableMatchesEnglish_data() { addRowPerShippedTable(); }
    void everyTableMatchesEnglish() {
        QFETCH(QString, code);
        const QByteArray bytes = readBytes(":/i18n/" + code + ".json");
        QVERIFY(isUtf8(bytes));
        QJsonParseError error;
        const QJsonObject table = QJsonDocument::fromJson(bytes, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The "en" row compares English with itself; there the checks for string values, blank
        // texts and Form C do the work.
        const QJsonObject english = tableOf("en");
        // keys() is sorted, so the order inside the files does not matter, while a missing or an
        // extra key fails. Past this point english.value(key) finds an entry for each key.
        QCOMPARE(table.keys(), english.keys());
        for (auto entry = table.begin(); entry != table.end(); ++entry) {
            const QString key = entry.key();
            QVERIFY2(entry.value().isString(), qPrintable(key));
            const QString text = entry.value().toString();
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
            QVERIFY2(text == text.normalized(QString::NormalizationForm_C), qPrintable(key));
            QVERIFY2(key == key.normalized(QString::NormalizationForm_C), qPrintable(key));
            QCOMPARE(placeholders(text), placeholders(english.value(key).toString()));
        }
    }

    void chosenLanguageGivesItsTextsAndNumbers_data() { addRowPerShippedTable(); }
    void chosenLanguageGivesItsTextsAndNumbers() {
        QFETCH(QString, code);
        setLanguage(code);
        const QJsonObject table = tableOf(code);
        QCOMPARE(L(probeKey), table.value(probeKey).toString());
        QCOMPARE(L("ok"), table.value("ok").toString());
        const QLocale locale(code);
        // Only the language part is compared, so for "pt-BR" the region is not checked here.
        QCOMPARE(interfaceLocale().language(), locale.language());
        QCOMPARE(sizeText(probeBytes),
                 table.value("bytes.mb").toString().arg(locale.toString(12.3, 'f', 1)));
    }

    // Expected texts are written out instead of being built with QLocale, so they also pin down
    // what QLocale contributes. 1,234,567,890 bytes give 1.23 with two decimals, and 3725 s = 3600
    // + 2 * 60 + 5 gives 1:02:05.
    void numbersFollowTheLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("time");

        const auto row = [](const char* code, const char* size, const char* time) {
            QTest::newRow(code) << QString(code) << QString::fromUtf8(size)
                                << QString::fromUtf8(time);
        };
        row("en", "1.23 GB", "1:02:05");
        row("de", "1,23 GB", "1:02:05");
        row("fr", "1,23 Go", "1:02:05");
        row("ru", "1,23 ГБ", "1:02:05");
        // Korean has no space before the unit. The unit and the spacing come with the language,
        // not only the decimal sign.
        row("ko", "1.23GB", "1:02:05");
        // Arabic changes the digits and the decimal sign, in times as well; the Hindi row below
        // keeps Western digits.
        row("ar", "١٫٢٣ غيغابايت", "١:٠٢:٠٥");
        row("hi", "1.23 GB", "1:02:05");
    }
    void numbersFollowTheLanguage() {
        QFETCH(QString, code);
        QFETCH(QString, size);
        QFETCH(QString, time);
        setLanguage(code);
        QCOMPARE(sizeText(1234567890), size);
        QCOMPARE(timeText(3725), time);
    }

    void deviceLanguageIsFollowed_data() {
        QTest::addColumn<QString>("device"); // LANG and LANGUAGE of the child
        QTest::addColumn<QString>("code");

        const auto row = [](const char* device, const char* code) {
            QTest::newRow(device) << QString(device) << QString(code);
        };
        row("en_US", "en");
        row("tr_TR", "tr");
        row("de_AT", "de");
        row("fr_CA", "fr");
        row("es_MX", "es");
        row("pt_BR", "pt-BR");
        // Brazilian Portuguese is the one Portuguese table, so it serves Portugal too.
        row("pt_PT", "pt-BR");
        row("it_IT", "it");
        row("ja_JP", "ja");
        row("ko_KR", "ko");
        // For Chinese the region decides the script: CN gives the simplified table and TW the
        // traditional one.
        row("zh_CN", "zh-Hans");
        row("zh_TW", "zh-Hant");
        row("ar_SA", "ar");
        row("hi_IN", "hi");
        row("id_ID", "id");
        row("ru_RU", "ru");
        row("nl_BE", "nl");
        row("pl_PL", "pl");
        row("vi_VN", "vi");
        row("th_TH", "th");
        row("uk_UA", "uk");
        // Swedish has no table; English, listed second, serves.
        row("sv_SE", "en");
    }
    void deviceLanguageIsFollowed() {
        QFETCH(QString, device);
        QFETCH(QString, code);
        setLanguage("system");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These variables take precedence over LANG, so a value inherited from the machine would
        // hide the language under test.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"})
            environment.remove(name);
        environment.insert("LANG", device + ".UTF-8");
        // LANGUAGE is a list in order of preference: "sv_SE:en" asks for Swedish first and English
        // next.
        environment.insert("LANGUAGE", device + ":en");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--show"});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
        // Three lines, each ended by a line break, split into four parts, the last one empty.
        QCOMPARE(lines.size(), 4);

        const QJsonObject table = tableOf(code);
        QCOMPARE(lines[0], table.value(probeKey).toString());
        // Numbers follow the device's own locale, region included.
        const QLocale deviceLocale(device);
        QCOMPARE(lines[1],
                 table.value("bytes.mb").toString().arg(deviceLocale.toString(12.3, 'f', 1)));
        // The locale formats 1, 2 and 5 without padding, so its own zero digit is put before the
        // minutes and seconds. That keeps the expectation right for a locale with other digits.
        QCOMPARE(lines[2], deviceLocale.toString(1) + ":" + deviceLocale.zeroDigit() +
                               deviceLocale.toString(2) + ":" + deviceLocale.zeroDigit() +
                               deviceLocale.toString(5));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Decided before LanguagesTest is constructed, so the child makes no isolated home of its own
    // and QTest does not see the "--show" argument.
    if (argc == 2 && qstrcmp(argv[1], "--show") == 0)
        return showLookups();
    LanguagesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languages.moc"
