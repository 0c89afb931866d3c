/*
 * Drives the tools screen and its help pages in a real window, by mouse and keyboard, and checks
 * which views show, what their texts say and what reaches the saved draft. The size given to the
 * harness selects the layout: 1040 wide has sidebar rows, 420 wide has tabs, and their controls
 * have different names. The helpers prepare a draft on disk, open a help page directly and read an
 * item's text. The interface settles over several turns of the event loop, so checks on it mostly
 * poll, while the draft is flushed before it is read. The last test produces one picture for each
 * row of its table.
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "Localization.h"
#include "OpenSourceNotice.h"
#include "QueueDocuments.h"
#include "RenderTable.h"
#include "TestFiles.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// A draft holding one source of 12 seconds, not selected, whose file exists.
void writeDraftWithSource(const Workspace& workspace) {
    // Handed to the harness as a function that fills the workspace. The 12 seconds recorded here
    // are what the ringtone test later expects as the end of its range.
    MediaSource source;
    source.relativePath = QStringLiteral("A.wav");
    source.originalName = QStringLiteral("song.wav");
    source.duration = 12;
    // Four bytes make the file exist but hold no audio, so this draft suits only tests that do not
    // decode the source.
    TestFiles::write(workspace.sources() + QStringLiteral("/A.wav"), "RIFF");
    workspace.save(EditorDraft{{source}, {}, ConversionRecipe(), false},
                   QStringLiteral("draft.json"));
}

// Opens the help page of `key` on the tools tab, as a link there or on the settings screen does.
void openHelp(const AppHarness& app, const QString& key) {
    app.model().setTab(1);
    QTRY_VERIFY(app.shows(QStringLiteral("toolsView")));
    QQuickItem* stack = app.item(QStringLiteral("toolsView"));
    // The stack view is some ancestor of the tools view, so the loop climbs until it meets one. It
    // ends with null if there is none, which the check below reports.
    while (stack && !stack->inherits("QQuickStackView"))
        stack = stack->parentItem();
    QVERIFY(stack);
    QQmlEngine* engine = qmlEngine(app.window());
    // The parentheses make the script evaluate to the function itself, which is then called with
    // the stack and the key. The object passed to push() sets the `key` property of the new page.
    const QJSValue push = engine->evaluate(QStringLiteral(
        "(function(stack, key) { stack.push('qrc:/Brevanta/HelpDetail.qml', { key: key }) })"));
    // The window keeps the stack; the script's handle on it must not.
    QJSEngine::setObjectOwnership(stack, QJSEngine::CppOwnership);
    const QJSValue result = push.call({engine->newQObject(stack), key});
    // An exception in the script comes back as an error value and is not thrown in C++, so it has
    // to be looked for.
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QTRY_VERIFY(app.shows(QStringLiteral("helpDetail")));
}

// A missing item and an item without text both give an empty string. A caller that waits for text
// to appear can therefore start before the item exists.
QString text(const AppHarness& app, const QString& name) {
    QObject* found = app.find(name);
    return found ? found->property("text").toString() : QString();
}

} // namespace

class ToolsViewTest : public QObject {
    Q_OBJECT

private slots:
    void everyTabInBothLayouts_data();
    void everyTabInBothLayouts();
    void rowsRunTheirToolsAndGoHomeWithoutSources();
    void toolOpensTheEditorWithAnUnselectedSource();
    void rowsRetitleWithTheLanguage();
    void guidesOpenTheirHelpPages_data();
    void guidesOpenTheirHelpPages();
    void licencesPageShowsTheNotices();
    void noticesStayLeftToRightInArabic();
    void renders_data();
    void renders();
};

// The tab number is appended to the control's name, as in "sidebarRow2" or "tab2".
void ToolsViewTest::everyTabInBothLayouts_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("control");
    QTest::newRow("wide sidebar") << QSize(1040, 740) << "sidebarRow";
    QTest::newRow("narrow tabs") << QSize(420, 740) << "tab";
}

void ToolsViewTest::everyTabInBothLayouts() {
    QFETCH(QSize, size);
    QFETCH(QString, control);
    AppHarness app(size);
    const QStringList views{"homeView", "toolsView", "libraryView", "settingsView"};
    // Tab numbers index the list of views, so tab 2 must show "libraryView". The round ends on 1
    // because the guide clicked afterwards is on the tools screen.
    for (int tab : {1, 2, 3, 0, 1}) {
        app.click(control + QString::number(tab));
        QCOMPARE(app.model().tab(), tab);
        QTRY_VERIFY2(app.shows(views[tab]), qPrintable(views[tab]));
        // The old view may still be visible for a moment during a change, so its disappearance is
        // awaited as well.
        for (int other = 0; other < views.size(); ++other) {
            if (other != tab)
                QTRY_VERIFY2(!app.shows(views[other]), qPrintable(views[other]));
        }
    }
    // The tools screen's own page leads on from there.
    app.click(QStringLiteral("guide.formats"));
    QTRY_VERIFY(app.shows(QStringLiteral("helpDetail")));
    QTRY_VERIFY(!app.shows(QStringLiteral("toolsView")));
}

void ToolsViewTest::rowsRunTheirToolsAndGoHomeWithoutSources() {
    AppHarness app({1040, 740});
    // Pending saves are finished first; otherwise the file could still hold the draft from before
    // the last tool.
    const auto stored = [&app] {
        app.model().finishDraftSaves();
        return QueueDocuments::readDraft(app.model().workspace());
    };
    // Without sources a tool leads to the home view, so each use has to go back to the tools
    // screen first.
    const auto use = [&app](const char* key) {
        app.click(QStringLiteral("sidebarRow1"));
        app.click(QStringLiteral("tool.") + QLatin1String(key));
        QTRY_VERIFY(app.shows(QStringLiteral("homeView")));
        QCOMPARE(app.model().tab(), 0);
        QVERIFY(!app.model().showEditor());
    };
    // Merging comes before trimming so that the trim tool has a set flag to clear.
    use("audio.merge");
    QVERIFY(stored().merge);
    use("audio.trim");
    QVERIFY(!stored().merge);
    use("audio.small");
    QCOMPARE(stored().recipe.format, OutputFormat::m4a);
    QCOMPARE(stored().recipe.bitrate, 96);
    use("split.equal");
    QCOMPARE(stored().recipe.splitSeconds, 30.0);
    use("normalize.peak");
    QVERIFY(stored().recipe.peakNormalize);
    // A row runs from the keyboard as well.
    app.click(QStringLiteral("sidebarRow1"));
    // Space goes to the item with the focus, so the row is focused first. The trim tool cleared
    // the merge flag earlier and the tools since then leave it alone, so finding it set again
    // proves that the key worked.
    app.item(QStringLiteral("tool.audio.merge"))->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Space);
    QTRY_VERIFY(app.shows(QStringLiteral("homeView")));
    QVERIFY(stored().merge);
    // The small file tool already left the format at m4a. Setting it to wav first makes the
    // ringtone tool's own change visible.
    ConversionRecipe recipe = app.model().recipe();
    recipe.format = OutputFormat::wav;
    app.model().setRecipe(recipe);
    use("ringtone");
    QCOMPARE(stored().recipe.format, OutputFormat::m4a);
    QCOMPARE(stored().recipe.fadeOut, 0.1);
    // There is no source to measure, so no range is set. The bitrate of 96 below is left from the
    // small file tool, since the ringtone tool does not touch it.
    QCOMPARE(stored().recipe.range, std::nullopt);
    QCOMPARE(stored().recipe.bitrate, 96);
}

// The draft is loaded with nothing selected, and the tool must still find its source. At 12
// seconds that source is below the 30 second limit, so the range covers all of it.
void ToolsViewTest::toolOpensTheEditorWithAnUnselectedSource() {
    AppHarness app({420, 740}, writeDraftWithSource);
    QVERIFY(app.model().selectedIDs().isEmpty());
    app.click(QStringLiteral("tab1"));
    app.click(QStringLiteral("tool.ringtone"));
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    // The editor opens over the tools screen, so the tab does not change.
    QCOMPARE(app.model().tab(), 1);
    app.model().finishDraftSaves();
    QCOMPARE(QueueDocuments::readDraft(app.model().workspace()).recipe.range,
             AudioRange::fromSeconds(0, 12));
}

void ToolsViewTest::rowsRetitleWithTheLanguage() {
    AppHarness app({1040, 740});
    app.click(QStringLiteral("sidebarRow1"));
    QTRY_VERIFY(app.shows(QStringLiteral("toolsView")));
    // The English title is kept so that the last check can tell a real translation from a title
    // that never changed.
    const QString english = text(app, QStringLiteral("tool.ringtone"));
    QCOMPARE(english, L(QStringLiteral("ringtone")));
    app.settings().setLanguage(QStringLiteral("ar"));
    QTRY_COMPARE(text(app, QStringLiteral("tool.ringtone")), L(QStringLiteral("ringtone")));
    QVERIFY(text(app, QStringLiteral("tool.ringtone")) != english);
}

void ToolsViewTest::guidesOpenTheirHelpPages_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("key");
    QTest::newRow("ringtone, wide") << QSize(1040, 740) << "ringtone";
    QTest::newRow("formats, narrow") << QSize(420, 740) << "formats";
}

// One key leads to three names: "ringtone" gives the row "guide.ringtone", the title
// "ringtone.guide" and the body "help.ringtone". The row and the page it opens must share the
// title. The language is set to German first, so the texts are checked in a translation.
void ToolsViewTest::guidesOpenTheirHelpPages() {
    QFETCH(QSize, size);
    QFETCH(QString, key);
    AppHarness app(size);
    app.settings().setLanguage(QStringLiteral("de"));
    app.model().setTab(1);
    QTRY_COMPARE(text(app, QStringLiteral("guide.") + key), L(key + QStringLiteral(".guide")));
    app.click(QStringLiteral("guide.") + key);
    QTRY_VERIFY(app.shows(QStringLiteral("helpDetail")));
    QCOMPARE(app.find(QStringLiteral("helpDetail"))->property("title").toString(),
             L(key + QStringLiteral(".guide")));
    QCOMPARE(text(app, QStringLiteral("helpText")), L(QStringLiteral("help.") + key));
    // Only the licences topic lists notices.
    QCOMPARE(app.find(QStringLiteral("notices"))->property("count").toInt(), 0);
    QVERIFY(!app.find(QStringLiteral("notice.LAME-COPYING")));
}

void ToolsViewTest::licencesPageShowsTheNotices() {
    AppHarness app({1040, 740});
    openHelp(app, QStringLiteral("licenses"));
    QCOMPARE(app.find(QStringLiteral("helpDetail"))->property("title").toString(),
             L(QStringLiteral("licenses.guide")));
    QCOMPARE(text(app, QStringLiteral("helpText")), L(QStringLiteral("help.licenses")));
    // The titles are written out here and not taken from the list under test, so a new version,
    // licence or position there has to be repeated here.
    const QStringList titles{"Brevanta · Source & relinking materials",
                             "LAME 3.100 · LGPL 2.0 or later",
                             "Ogg 1.3.5 · BSD",
                             "Opus 1.3.1 · BSD",
                             "opusfile 0.12 · BSD",
                             "libebur128 1.2.6 · MIT",
                             "FFmpeg 5.1.9 · GPL 2.0 or later",
                             "Qt 6.4.2 · LGPL 3 or GPL 2",
                             "SoundTouch 2.3.2 · LGPL 2.1 or later",
                             "QCoro 0.8.0 · MIT",
                             "zlib 1.2.13 · zlib",
                             "JSON for Modern C++ 3.11.2 · MIT",
                             "Material Design Icons 6.7.0 · Apache 2.0"};
    const QList<OpenSourceNotice>& notices = OpenSourceNotice::all();
    // The sizes are compared before the loop, because it uses the same index for both lists.
    QCOMPARE(notices.size(), titles.size());
    // Scene coordinates make items with different parents comparable. Starting from the help text
    // and requiring each title to lie strictly lower proves both the order and that the first
    // notice comes after the introduction.
    qreal above = app.item(QStringLiteral("helpText"))->mapToScene({0, 0}).y();
    for (qsizetype index = 0; index < notices.size(); ++index) {
        const QString header = QStringLiteral("notice.") + notices[index].id;
        QCOMPARE(text(app, header), titles[index]);
        const qreal y = app.item(header)->mapToScene({0, 0}).y();
        QVERIFY2(y > above, qPrintable(header));
        above = y;
        // The bodies exist from the start and are only hidden, so they can be found before their
        // notice is opened.
        QVERIFY(!app.item(QStringLiteral("noticeText.") + notices[index].id)->isVisible());
    }

    // Each opens to the real text that ships with the program, and closes again.
    const QString folder = AppHarness::noticeFolder();
    for (const OpenSourceNotice& notice : notices) {
        const QString header = QStringLiteral("notice.") + notice.id;
        const QString body = QStringLiteral("noticeText.") + notice.id;
        const QString shipped =
            QString::fromUtf8(TestFiles::read(folder + QLatin1Char('/') + notice.id + ".txt"));
        // An empty or stub file would match an equally empty page below, so a minimum length is
        // required first.
        QVERIFY(shipped.size() > 500);
        // The page scrolls the focused title into view; the later ones lie below the fold.
        app.item(header)->forceActiveFocus(Qt::TabFocusReason);
        app.click(header);
        QTRY_VERIFY(app.item(body)->isVisible());
        // Visibility and text are awaited separately, since the body may show before its text has
        // been read.
        QTRY_COMPARE(text(app, body), shipped);
        app.click(header);
        QTRY_VERIFY(!app.item(body)->isVisible());
    }
    // From the keyboard too.
    app.item(QStringLiteral("notice.LAME-COPYING"))->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key_Space);
    QTRY_VERIFY(text(app, QStringLiteral("noticeText.LAME-COPYING"))
                    .contains(QStringLiteral("GNU LIBRARY GENERAL PUBLIC LICENSE")));
}

void ToolsViewTest::noticesStayLeftToRightInArabic() {
    AppHarness app({1040, 740});
    app.settings().setLanguage(QStringLiteral("ar"));
    openHelp(app, QStringLiteral("licenses"));
    app.click(QStringLiteral("notice.Ogg-COPYING"));
    QQuickItem* body = app.item(QStringLiteral("noticeText.Ogg-COPYING"));
    // Alignment can depend on the direction of the text itself, so it is checked only once the
    // text is there.
    QTRY_VERIFY(!text(app, QStringLiteral("noticeText.Ogg-COPYING")).isEmpty());
    // The effective alignment is the one after mirroring; the plain property would report only
    // what was asked for.
    QCOMPARE(body->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignLeft));
    // The page around it mirrors: the title starts at the right.
    QQuickItem* helpText = app.item(QStringLiteral("helpText"));
    QCOMPARE(helpText->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
}

void ToolsViewTest::renders_data() {
    using namespace RenderTable;
    // Adds the leading columns that the size, the colour scheme and the language of each row fill.
    // It must come before the two columns below, because row values are matched to columns by
    // order.
    addColumns();
    // The help topic shown over the tools screen; none when empty.
    QTest::addColumn<QString>("topic");
    // The notice opened on the licences page; none when empty.
    QTest::addColumn<QString>("notice");
    const QString ja = QStringLiteral("ja");
    const QString licenses = QStringLiteral("licenses");
    const QString lame = QStringLiteral("LAME-COPYING");
    const QString none;
    // Each row's name is its picture's.
    QTest::newRow("tools-wide-light") << wide << light << en << none << none;
    QTest::newRow("tools-wide-dark") << wide << dark << en << none << none;
    QTest::newRow("tools-narrow-light") << narrow << light << en << none << none;
    QTest::newRow("tools-narrow-dark") << narrow << dark << en << none << none;
    QTest::newRow("tools-wide-arabic") << wide << light << ar << none << none;
    QTest::newRow("tools-narrow-arabic") << narrow << light << ar << none << none;
    QTest::newRow("tools-wide-japanese") << wide << light << ja << none << none;
    QTest::newRow("help-ringtone-wide-light") << wide << light << en << "ringtone" << none;
    QTest::newRow("help-formats-narrow-dark") << narrow << dark << en << "formats" << none;
    QTest::newRow("help-privacy-wide-japanese") << wide << light << ja << "privacy" << none;
    QTest::newRow("help-files-narrow-arabic") << narrow << light << ar << "files" << none;
    QTest::newRow("licenses-wide-light") << wide << light << en << licenses << none;
    // A row that names a notice also needs the licences topic, because the notice's title can be
    // clicked only on that page.
    QTest::newRow("licenses-wide-light-open") << wide << light << en << licenses << lame;
    QTest::newRow("licenses-wide-dark-open") << wide << dark << en << licenses << lame;
    QTest::newRow("licenses-narrow-light-open")
        << narrow << light << en << licenses << "Brevanta-LibraryRights";
    QTest::newRow("licenses-wide-arabic-open") << wide << light << ar << licenses << lame;
    QTest::newRow("licenses-narrow-japanese-open")
        << narrow << light << ja << licenses << "Ogg-COPYING";
}

// The steps build on each other: the tools screen must show before a help page is pushed onto its
// stack, and the help page must show before a notice on it is clicked.
void ToolsViewTest::renders() {
    QFETCH(QString, topic);
    QFETCH(QString, notice);
    AppHarness app(RenderTable::size());
    RenderTable::apply(app);
    app.model().setTab(1);
    QTRY_VERIFY(app.shows(QStringLiteral("toolsView")));
    if (!topic.isEmpty())
        openHelp(app, topic);
    if (!notice.isEmpty()) {
        app.click(QStringLiteral("notice.") + notice);
        // Waiting for the text keeps an opened but still empty notice out of the picture.
        QTRY_VERIFY(!text(app, QStringLiteral("noticeText.") + notice).isEmpty());
    }
    // The row's name becomes the picture's name, so renaming a row renames its picture, and two
    // rows must not share one.
    app.render(QString::fromLatin1(QTest::currentDataTag()));
}

// These tests open windows, so they need the full application object and not the one without a
// GUI.
QTEST_MAIN(ToolsViewTest)
#include "tst_toolsview.moc"
