/*
 * Checks that texts asked of TextLookup, texts asked of L() as the C++ models do, and Qt's own
 * strings follow the language set in AppSettings. The tests create an IsolatedHome and clear
 * UserDefaults first, then build the settings and a TextLookup on them, so that no stored language
 * carries over from an earlier row. The lookup's lifetime is part of what is tested: two tests let
 * it go out of scope and check which language holds afterwards.
 */
#include "AppSettings.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "TextCatalog.h"
#include "TextLookup.h"
#include "UserDefaults.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTest>

class TextLookupTest : public QObject {
    Q_OBJECT

private slots:
    void textsFollowEveryLanguageChange_data();
    void textsFollowEveryLanguageChange();
    void modelTextsSpeakTheAppliedLanguage();
    void qtTextsFollowTheLanguage_data();
    void qtTextsFollowTheLanguage();
};

void TextLookupTest::textsFollowEveryLanguageChange_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("en") << "en"
                        << "Cancel";
    QTest::newRow("ar") << "ar" << QString::fromUtf8("إلغاء");
    QTest::newRow("ja") << "ja" << QString::fromUtf8("キャンセル");
    // The expected text depends on the machine here, so it comes from the catalogue's best match
    // for the system's interface languages instead of a fixed word.
    const TextCatalog& catalog = TextCatalog::shipped();
    QTest::newRow("system") << "system"
                            << catalog.text(catalog.bestMatch(QLocale::system().uiLanguages()),
                                            QStringLiteral("cancel"));
}

// The lookup keeps the language it applied, so each change must reach it, there and back: the
// texts of QML and of the C++ models alike.
void TextLookupTest::textsFollowEveryLanguageChange() {
    QFETCH(QString, language);
    QFETCH(QString, cancel);
    IsolatedHome home;
    UserDefaults().clear();
    AppSettings settings(nullptr);
    // German is set before the lookup is built and so does not count as a change: the revision is
    // 1 after the row's language and 2 after the return to German.
    settings.setLanguage(QStringLiteral("de"));
    TextLookup texts(&settings);
    const QString german = QStringLiteral("Abbrechen");
    QCOMPARE(texts.t(QStringLiteral("cancel"), texts.revision()), german);
    QCOMPARE(L(QStringLiteral("cancel")), german);
    settings.setLanguage(language);
    QCOMPARE(texts.revision(), 1);
    QCOMPARE(texts.t(QStringLiteral("cancel"), texts.revision()), cancel);
    QCOMPARE(L(QStringLiteral("cancel")), cancel);
    settings.setLanguage(QStringLiteral("de"));
    QCOMPARE(texts.revision(), 2);
    QCOMPARE(texts.t(QStringLiteral("cancel"), texts.revision()), german);
    QCOMPARE(L(QStringLiteral("cancel")), german);
    QCOMPARE(interfaceLocale().language(), QLocale::German);
}

// While the window's lookup lives, the models' texts and numbers come from the language it
// applied, not from the settings file read row by row; without it they follow the file again.
void TextLookupTest::modelTextsSpeakTheAppliedLanguage() {
    IsolatedHome home;
    UserDefaults().clear();
    AppSettings settings(nullptr);
    settings.setLanguage(QStringLiteral("de"));
    {
        TextLookup texts(&settings);
        // Written past the AppSettings object, which was last set to German. Stored and applied
        // language now differ, so the checks below can tell which of the two L() and
        // interfaceLocale() use.
        UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("ja"));
        QCOMPARE(L(QStringLiteral("cancel")), QStringLiteral("Abbrechen"));
        QCOMPARE(interfaceLocale().language(), QLocale::German);
    }
    QCOMPARE(L(QStringLiteral("cancel")), QString::fromUtf8("キャンセル"));
    QCOMPARE(interfaceLocale().language(), QLocale::Japanese);
}

void TextLookupTest::qtTextsFollowTheLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("open");
    QTest::newRow("de") << "de"
                        << "qt_de.qm" << QString::fromUtf8("Öffnen");
    QTest::newRow("fr") << "fr"
                        << "qt_fr.qm" << QString::fromUtf8("Ouvrir");
    QTest::newRow("ja") << "ja"
                        << "qt_ja.qm" << QString::fromUtf8("開く");
    // The scripts of Chinese find the catalogues of their regions.
    QTest::newRow("zh-Hans") << "zh-Hans"
                             << "qt_zh_CN.qm" << QString::fromUtf8("打开");
    QTest::newRow("zh-Hant") << "zh-Hant"
                             << "qt_zh_TW.qm" << QString::fromUtf8("開啟");
    QTest::newRow("pt-BR") << "pt-BR"
                           << "qt_pt_BR.qm" << QString::fromUtf8("Abrir");
    QTest::newRow("ar") << "ar"
                        << "qt_ar.qm" << QString::fromUtf8("افتح");
    // No Qt catalogue for Thai: Qt's texts stay English.
    QTest::newRow("th") << "th" << QString() << "Open";
}

void TextLookupTest::qtTextsFollowTheLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, catalogue);
    QFETCH(QString, open);
    // The Thai row names no catalogue and is not skipped; the other rows need Qt's file on disk,
    // since without it Qt would answer in English and the comparison would fail.
    if (!catalogue.isEmpty() &&
        !QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u'/' + catalogue))
        QSKIP("Qt's translations are not installed");
    IsolatedHome home;
    UserDefaults().clear();
    AppSettings settings(nullptr);
    settings.setLanguage(QStringLiteral("en"));
    // translate() gives the source text back when no installed translator knows it, hence "Open"
    // for English and Thai.
    const auto qtOpen = [] { return QCoreApplication::translate("QPlatformTheme", "Open"); };
    {
        TextLookup texts(&settings);
        QCOMPARE(qtOpen(), QStringLiteral("Open"));
        settings.setLanguage(language);
        QCOMPARE(qtOpen(), open);
        settings.setLanguage(QStringLiteral("en"));
        QCOMPARE(qtOpen(), QStringLiteral("Open"));
        // Leaves the row's language applied as the lookup is destroyed. Ending on English would
        // let the last check pass even if the catalogue stayed installed.
        settings.setLanguage(language);
    }
    // The catalogue goes with the lookup that installed it.
    QCOMPARE(qtOpen(), QStringLiteral("Open"));
}

int main(int argc, char* argv[]) {
    // Qt's translators are installed on the application object, so it has to exist before the
    // tests run.
    QGuiApplication app(argc, argv);
    TextLookupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textlookup.moc"
