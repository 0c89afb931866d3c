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
constexpr qint64 probeBytes = 12345678;

QStringList shippedCodes() {
    QStringList codes;
    for (const QString& file : QDir(":/i18n").entryList({"*.json"}, QDir::Files))
        codes << file.chopped(5);
    return codes;
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parsed apart from the app's own reader, so the expectations do not share its faults.
QJsonObject tableOf(const QString& code) {
    return QJsonDocument::fromJson(readBytes(":/i18n/" + code + ".json")).object();
}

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
    std::fputs(shown.toUtf8().constData(), stdout);
    return 0;
}

} // namespace

class LanguagesTest : public QObject {
    Q_OBJECT

    IsolatedHome m_home;

private slots:
    void cleanup() { setLanguage("system"); }

    void tableNamesAreEachLanguagesOwnInFormC() {
        for (const auto& [code, name] : languageTable)
            QVERIFY2(name == name.normalized(QString::NormalizationForm_C), qPrintable(code));
    }

    void availableListsTheShippedLanguagesInTableOrder() {
        const QStringList shipped = shippedCodes();
        QStringList expectedCodes, expectedNames, codes, names;
        for (const auto& [code, name] : languageTable) {
            if (shipped.contains(code)) {
                expectedCodes << code;
                expectedNames << name;
            }
        }
        for (const AppLanguage& language : AppLanguage::available()) {
            codes << language.code;
            names << language.name;
        }
        QCOMPARE(codes, expectedCodes);
        QCOMPARE(names, expectedNames);
        // Every shipped table is one of the offered languages.
        QCOMPARE(codes.size(), shipped.size());
    }

    void everyTableMatchesEnglish_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : shippedCodes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void everyTableMatchesEnglish() {
        QFETCH(QString, code);
        const QByteArray bytes = readBytes(":/i18n/" + code + ".json");
        QVERIFY(isUtf8(bytes));
        QJsonParseError error;
        const QJsonObject table = QJsonDocument::fromJson(bytes, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject english = tableOf("en");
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

    void chosenLanguageGivesItsTextsAndNumbers_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : shippedCodes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void chosenLanguageGivesItsTextsAndNumbers() {
        QFETCH(QString, code);
        setLanguage(code);
        const QJsonObject table = tableOf(code);
        QCOMPARE(L(probeKey), table.value(probeKey).toString());
        QCOMPARE(L("ok"), table.value("ok").toString());
        const QLocale locale(code);
        QCOMPARE(interfaceLocale().language(), locale.language());
        QCOMPARE(sizeText(probeBytes),
                 table.value("bytes.mb").toString().arg(locale.toString(12.3, 'f', 1)));
    }

    void numbersFollowTheLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("time");

        QTest::newRow("en") << "en"
                            << "1.23 GB"
                            << "1:02:05";
        QTest::newRow("de") << "de"
                            << "1,23 GB"
                            << "1:02:05";
        QTest::newRow("fr") << "fr"
                            << "1,23 Go"
                            << "1:02:05";
        QTest::newRow("ru") << "ru"
                            << "1,23 ГБ"
                            << "1:02:05";
        QTest::newRow("ko") << "ko"
                            << "1.23GB"
                            << "1:02:05";
    }
    void numbersFollowTheLanguage() {
        QFETCH(QString, code);
        QFETCH(QString, size);
        QFETCH(QString, time);
        if (!shippedCodes().contains(code))
            QSKIP("language not shipped");
        setLanguage(code);
        QCOMPARE(sizeText(1234567890), size);
        QCOMPARE(timeText(3725), time);
    }

    void deviceLanguageIsFollowed_data() {
        QTest::addColumn<QString>("device"); // LANG and LANGUAGE of the child
        QTest::addColumn<QString>("code");

        QTest::newRow("en_US") << "en_US"
                               << "en";
        QTest::newRow("tr_TR") << "tr_TR"
                               << "tr";
        QTest::newRow("de_AT") << "de_AT"
                               << "de";
        QTest::newRow("fr_CA") << "fr_CA"
                               << "fr";
        QTest::newRow("es_MX") << "es_MX"
                               << "es";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "pt-BR";
        QTest::newRow("pt_PT") << "pt_PT"
                               << "pt-BR";
        QTest::newRow("it_IT") << "it_IT"
                               << "it";
        QTest::newRow("ja_JP") << "ja_JP"
                               << "ja";
        QTest::newRow("ko_KR") << "ko_KR"
                               << "ko";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "zh-Hans";
        QTest::newRow("zh_TW") << "zh_TW"
                               << "zh-Hant";
        QTest::newRow("ar_SA") << "ar_SA"
                               << "ar";
        QTest::newRow("hi_IN") << "hi_IN"
                               << "hi";
        QTest::newRow("id_ID") << "id_ID"
                               << "id";
        QTest::newRow("ru_RU") << "ru_RU"
                               << "ru";
        QTest::newRow("nl_BE") << "nl_BE"
                               << "nl";
        QTest::newRow("pl_PL") << "pl_PL"
                               << "pl";
        QTest::newRow("vi_VN") << "vi_VN"
                               << "vi";
        QTest::newRow("th_TH") << "th_TH"
                               << "th";
        QTest::newRow("uk_UA") << "uk_UA"
                               << "uk";
        QTest::newRow("unshipped sv_SE") << "sv_SE"
                                         << "en";
    }
    void deviceLanguageIsFollowed() {
        QFETCH(QString, device);
        QFETCH(QString, code);
        // A language whose table has not shipped falls back to English, listed second.
        const QString expectedCode = shippedCodes().contains(code) ? code : QStringLiteral("en");
        setLanguage("system");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC"})
            environment.remove(name);
        environment.insert("LANG", device + ".UTF-8");
        environment.insert("LANGUAGE", device + ":en");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--show"});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
        QCOMPARE(lines.size(), 4);

        const QJsonObject table = tableOf(expectedCode);
        QCOMPARE(lines[0], table.value(probeKey).toString());
        // Numbers follow the device's own locale, region included.
        const QLocale deviceLocale(device);
        QCOMPARE(lines[1],
                 table.value("bytes.mb").toString().arg(deviceLocale.toString(12.3, 'f', 1)));
        QCOMPARE(lines[2], deviceLocale.toString(1) + ":" + deviceLocale.zeroDigit() +
                               deviceLocale.toString(2) + ":" + deviceLocale.zeroDigit() +
                               deviceLocale.toString(5));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--show") == 0)
        return showLookups();
    LanguagesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languages.moc"
