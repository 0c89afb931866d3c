/*
 * Runs the whole main window against prepared workspaces and checks navigation, sheets, file
 * pickers, imports, language, theme and launch behaviour. A test may hand AppHarness a function
 * that writes drafts, queues or folders first, so that the app finds them when it starts. From
 * there control goes both ways: clicks and keys must change the model, and model or settings
 * changes must show in the QML items, which are looked up by objectName. Checks that depend on
 * animation, loading or import poll with QTRY macros, while plain checks right after an action
 * demand that it took effect at once.
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "FallbackChooser.h"
#include "Localization.h"
#include "QueueSnapshot.h"
#include "RenderTable.h"
#include "TestFiles.h"
#include "UserDefaults.h"

#include <QCoroQmlTask>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// A share folder in the inbox holding the demo, as the share tool leaves it.
void shareDemo(const Workspace&) {
    const QString folder =
        QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
        QStringLiteral("/BrevantaShared/Inbox/5A0C3C35-2F67-4E0B-9C55-0C1D2E3F4A5B");
    QDir().mkpath(folder);
    // The name is an identifier, a dash and the user's file name. launchPicksUpTheInbox() expects
    // the import to drop the prefix and keep "Shared tune.wav".
    const QString name = QStringLiteral("0F8A62D4-1C2B-4E5F-9A7B-3C4D5E6F7A8B-Shared tune.wav");
    QVERIFY(QFile::copy(AppHarness::demoFile(), folder + QLatin1Char('/') + name));
    // The manifest is a JSON array of file names in the folder, here with the one entry just
    // copied.
    TestFiles::write(folder + QStringLiteral("/manifest.json"), "[\"" + name.toUtf8() + "\"]");
}

// A draft holding one selected source whose file exists.
void writeDraftWithSource(const Workspace& workspace) {
    MediaSource source;
    // The relative path has to match the file written below under sources(); the original name is
    // independent of it.
    source.relativePath = QStringLiteral("A.wav");
    source.originalName = QStringLiteral("song.wav");
    TestFiles::write(workspace.sources() + QStringLiteral("/A.wav"), "RIFF");
    // Selection goes by id, so the second list repeats the id of the source in the first.
    workspace.save(EditorDraft{{source}, {source.id}, ConversionRecipe(), false},
                   QStringLiteral("draft.json"));
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void tabsFollowTheModelInBothLayouts_data();
    void tabsFollowTheModelInBothLayouts();
    void resizingKeepsTheTab();
    void wideningShowsTheScreenOnceAndKeepsItsSheet_data();
    void wideningShowsTheScreenOnceAndKeepsItsSheet();
    void sheetsFollowTheirFlags();
    void alertShowsAndDismissalClearsTheError();
    void quickToolSetsTheRecipeAndOpensThePicker();
    void quickToolOpensTheEditorWhenSourcesExist();
    void pickersOpenInTheirFoldersWithNamedFilters();
    void importsSeveralPickedFilesInOneRun();
    void homeShowsContinueOnlyWithSources_data();
    void homeShowsContinueOnlyWithSources();
    void languageRetitlesTabsAndMirrors();
    void appearanceSwitchesTheTheme();
    void windowCarriesTheAppIcon();
    void launchPicksUpTheInbox();
    void queueButtonAppearsWithJobs();
    void demoOpensTheEditor();
    void qmlChainsOnTheImport();
    void largeTextGivesOneToolColumn();
    void renders_data();
    void renders();
};

void WindowTest::tabsFollowTheModelInBothLayouts_data() {
    // The two widths give different layouts, and "control" is the objectName prefix of that
    // layout's buttons: "sidebarRow" and 2 make "sidebarRow2".
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("control");
    QTest::newRow("wide sidebar") << 1040 << "sidebarRow";
    QTest::newRow("narrow tabs") << 420 << "tab";
}

void WindowTest::tabsFollowTheModelInBothLayouts() {
    QFETCH(int, width);
    QFETCH(QString, control);
    AppHarness app({width, 740});
    QVERIFY(app.shows(QStringLiteral("homeView")));
    // No tab follows itself in this order, so a click that did nothing would leave the previous
    // number and fail the comparison.
    for (int tab : {2, 1, 3, 0}) {
        app.click(control + QString::number(tab));
        QCOMPARE(app.model().tab(), tab);
    }
    app.click(control + QStringLiteral("2"));
    QTRY_VERIFY(app.shows(QStringLiteral("libraryView")));
    // The old screen is checked too, since the new one showing doesn't prove that the other has
    // gone.
    QTRY_VERIFY(!app.shows(QStringLiteral("homeView")));
    // A value past the table shows the settings screen.
    app.model().setTab(7);
    QTRY_VERIFY(app.shows(QStringLiteral("settingsView")));
}

void WindowTest::resizingKeepsTheTab() {
    AppHarness app({1040, 740});
    app.click(QStringLiteral("sidebarRow2"));
    QTRY_VERIFY(app.shows(QStringLiteral("libraryView")));
    QVERIFY(app.item(QStringLiteral("splitLayout")));
    // Crossing to the narrow width replaces splitLayout with tabLayout. The chosen tab is held by
    // the model, outside both layouts, and so has to survive the swap in each direction.
    app.window()->resize(420, 740);
    QTRY_VERIFY(app.item(QStringLiteral("tabLayout")));
    QCOMPARE(app.model().tab(), 2);
    QTRY_VERIFY(app.shows(QStringLiteral("libraryView")));
    app.window()->resize(1040, 740);
    QTRY_VERIFY(app.item(QStringLiteral("splitLayout")));
    QTRY_VERIFY(app.shows(QStringLiteral("libraryView")));
}

void WindowTest::wideningShowsTheScreenOnceAndKeepsItsSheet_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("resultOpen");
    QTest::newRow("tools") << 1 << "toolsView" << false;
    QTest::newRow("library") << 2 << "libraryView" << false;
    QTest::newRow("settings") << 3 << "settingsView" << false;
    QTest::newRow("library with a result open") << 2 << "libraryView" << true;
}

// From narrow to wide, the screen stands alone in the detail column, with no way back to a
// second copy; a result sheet open over it stays open, as the screen it belongs to.
void WindowTest::wideningShowsTheScreenOnceAndKeepsItsSheet() {
    QFETCH(int, tab);
    QFETCH(QString, screen);
    QFETCH(bool, resultOpen);
    AppHarness app({420, 740}, [](const Workspace& workspace) {
        workspace.prepare();
        LibraryItem item;
        item.title = QStringLiteral("Take");
        item.fileName = QStringLiteral("Take.mp3");
        // A snapshot lists jobs first and library items second. This one has no jobs and a single
        // item, which becomes libraryRow0.
        workspace.save(QueueSnapshot{{}, {item}}, QStringLiteral("queue-library.json"));
    });
    app.click(QStringLiteral("tab") + QString::number(tab));
    QTRY_VERIFY(app.shows(screen));
    // The address is kept to prove later that the same screen object moved into the wide layout.
    // It is only compared, never dereferenced.
    const QObject* shown = app.find(screen);
    if (resultOpen) {
        app.click(QStringLiteral("libraryRow0"));
        QTRY_VERIFY(app.opened(QStringLiteral("libraryResultSheet")));
    }
    app.window()->resize(1040, 740);
    QTRY_VERIFY(app.item(QStringLiteral("splitLayout")));
    // The stack is inspected only after the transitions have ended, as a passing state could show
    // another depth or current item.
    QTRY_VERIFY(app.settled());
    const QObject* stack = app.find(QStringLiteral("detail"))->property("stack").value<QObject*>();
    QCOMPARE(stack->property("depth").toInt(), 1);
    QCOMPARE(stack->property("currentItem").value<QObject*>(), shown);
    // This also covers the rows without a result, where widening must not open the sheet.
    QCOMPARE(app.opened(QStringLiteral("libraryResultSheet")), resultOpen);
    if (resultOpen) {
        QCOMPARE(app.find(QStringLiteral("resultTitle"))->property("text").toString(),
                 QStringLiteral("Take"));
        app.click(QStringLiteral("toolbarAction"));
        QTRY_VERIFY(app.closed(QStringLiteral("libraryResultSheet")));
    }
    QVERIFY(app.shows(screen));
    // Closing the sheet must not have changed the stack beneath it.
    QCOMPARE(stack->property("depth").toInt(), 1);
}

void WindowTest::sheetsFollowTheirFlags() {
    AppHarness app;
    app.model().setShowEditor(true);
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    // The queue asked for while the editor is open shows over the editor, not from the root.
    app.model().setShowQueue(true);
    QTRY_VERIFY(app.opened(QStringLiteral("editorQueueSheet")));
    // Both sheets answer to the same showQueue flag, so this makes sure that only one of them
    // opened.
    QVERIFY(app.closed(QStringLiteral("queueSheet")));
    // The editor closing under it hands the queue on to the root.
    app.model().setShowEditor(false);
    QTRY_VERIFY(app.closed(QStringLiteral("editorSheet")));
    // The flag has to stay set while the editor closes. Had that closing counted as a dismissal of
    // the queue, nothing would be left to open the root's sheet.
    QVERIFY(app.model().showQueue());
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("queueSheet")));
    // The link works both ways: the flag opens the sheet, and dismissing the sheet clears the
    // flag.
    QVERIFY(!app.model().showQueue());
    // Escape closes the editor as a dismissal.
    app.model().setShowEditor(true);
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(!app.model().showEditor());
    QTRY_VERIFY(app.closed(QStringLiteral("editorSheet")));
}

void WindowTest::alertShowsAndDismissalClearsTheError() {
    AppHarness app;
    // The empty string is a case of its own: an error is set whenever a value is present, even one
    // without text, and the alert must still open.
    for (const QString& text : {QStringLiteral("Disk trouble"), QString()}) {
        app.model().setError(text);
        QTRY_VERIFY(app.opened(QStringLiteral("errorAlert")));
        QCOMPARE(app.find(QStringLiteral("errorMessage"))->property("text").toString(), text);
        app.click(QStringLiteral("errorAlertOK"));
        QTRY_VERIFY(app.closed(QStringLiteral("errorAlert")));
        QVERIFY(!app.model().error());
    }
    app.model().setError(QStringLiteral("Escape too"));
    QTRY_VERIFY(app.opened(QStringLiteral("errorAlert")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(!app.model().error());
}

void WindowTest::quickToolSetsTheRecipeAndOpensThePicker() {
    AppHarness app;
    app.click(QStringLiteral("quick.audio.small"));
    QCOMPARE(app.model().recipe().format, OutputFormat::m4a);
    QCOMPARE(app.model().recipe().bitrate, 96);
    QTRY_VERIFY(app.opened(QStringLiteral("fileImporter")));
    // Draft saves can still be pending after the click, so they are completed before the file is
    // read.
    app.model().finishDraftSaves();
    const QByteArray saved =
        TestFiles::read(app.model().workspace().root() + QStringLiteral("/draft.json"));
    // These are plain substring matches and rely on the draft being written as compact JSON,
    // without a space after the colon.
    QVERIFY(saved.contains(R"("format":"m4a")"));
    QVERIFY(saved.contains(R"("bitrate":96)"));
    // With no sources there is nothing to edit yet, so the tool leads to the picker instead of the
    // editor.
    QVERIFY(!app.model().showEditor());
}

void WindowTest::quickToolOpensTheEditorWhenSourcesExist() {
    AppHarness app({1040, 1400}, writeDraftWithSource);
    QCOMPARE(app.model().sources().size(), 1);
    // setRecipe() is given a whole recipe, so the lambda copies the current one and changes one
    // field. The value 256 is a marker: the trim tool must set the format to mp3 yet leave this
    // bitrate alone, unlike the small-audio tool, which sets 96.
    app.model().setRecipe([&] {
        ConversionRecipe recipe = app.model().recipe();
        recipe.bitrate = 256;
        return recipe;
    }());
    app.click(QStringLiteral("quick.audio.trim"));
    QCOMPARE(app.model().recipe().format, OutputFormat::mp3);
    QCOMPARE(app.model().recipe().bitrate, 256);
    QVERIFY(app.model().showEditor());
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    QVERIFY(app.closed(QStringLiteral("fileImporter")));
}

void WindowTest::pickersOpenInTheirFoldersWithNamedFilters() {
    // On Linux, Qt finds the user's music and video folders through user-dirs.dirs in the
    // configuration folder. Pointing it at Tunes and Clips gives the two pickers different,
    // recognisable start folders.
    const auto userFolders = [](const Workspace&) {
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QDir().mkpath(config + QStringLiteral("/Tunes"));
        QDir().mkpath(config + QStringLiteral("/Clips"));
        TestFiles::write(config + QStringLiteral("/user-dirs.dirs"),
                         "XDG_MUSIC_DIR=\"" + config.toUtf8() + "/Tunes\"\nXDG_VIDEOS_DIR=\"" +
                             config.toUtf8() + "/Clips\"\n");
    };
    AppHarness app({1040, 740}, userFolders);
    // A language other than English is set before the dialogs open, so that their filter names
    // have to come from the translations.
    app.settings().setLanguage(QStringLiteral("de"));
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    const QList<std::tuple<QString, QString, QString, QString>> pickers{
        {"selectAudio", "fileImporter", "/Tunes", "files.supported"},
        {"selectVideo", "videoPicker", "/Clips", "files.videos"},
    };
    // The first row, for instance, clicks selectAudio and expects fileImporter to open in Tunes
    // with the files.supported filter.
    for (const auto& [button, picker, folder, filter] : pickers) {
        app.click(button);
        QFileDialog* dialog = FallbackChooser::shown();
        QVERIFY(dialog);
        QVERIFY(app.opened(picker));
        QCOMPARE(dialog->directory().absolutePath(), config + folder);
        // The selected filter leads with its name, in the interface language.
        QVERIFY2(dialog->selectedNameFilter().startsWith(L(filter) + QStringLiteral(" (")),
                 qPrintable(dialog->selectedNameFilter()));
        FallbackChooser::cancel(dialog);
        // The picker must be closed before the next round clicks another button.
        QTRY_VERIFY(app.closed(picker));
    }
}

// Shift-click takes a run of files, Ctrl-click one more; all arrive in one import.
void WindowTest::importsSeveralPickedFilesInOneRun() {
    AppHarness app({1040, 740}, [](const Workspace&) {
        const QString tunes = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Tunes";
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
            QVERIFY(QDir().mkpath(tunes) &&
                    QFile::copy(AppHarness::demoFile(), tunes + u'/' + QLatin1String(name)));
        TestFiles::write(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
                             QStringLiteral("/user-dirs.dirs"),
                         "XDG_MUSIC_DIR=\"" + tunes.toUtf8() + "\"\n");
    });
    app.click(QStringLiteral("selectAudio"));
    QFileDialog* dialog = FallbackChooser::shown();
    QVERIFY(dialog);
    // The first click sets the anchor, Shift extends the run to a, b and c, and Ctrl adds e. That
    // makes four files, with d.wav left out to show that the selection is respected.
    QVERIFY(FallbackChooser::clickRow(dialog, QStringLiteral("a.wav")));
    QVERIFY(FallbackChooser::clickRow(dialog, QStringLiteral("c.wav"), Qt::ShiftModifier));
    QVERIFY(FallbackChooser::clickRow(dialog, QStringLiteral("e.wav"), Qt::ControlModifier));
    FallbackChooser::accept(dialog);
    // Four real audio files are imported here, so the wait is 30 seconds instead of the macro's
    // usual five.
    QTRY_COMPARE_WITH_TIMEOUT(app.model().sources().size(), 4, 30'000);
    QStringList names;
    for (const MediaSource& source : app.model().sources())
        names.append(source.originalName);
    // Sorting keeps the comparison independent of the order in which the imports arrive.
    names.sort();
    QCOMPARE(names, (QStringList{"a.wav", "b.wav", "c.wav", "e.wav"}));
    QVERIFY(!app.model().error());
}

void WindowTest::homeShowsContinueOnlyWithSources_data() {
    QTest::addColumn<bool>("withSource");
    QTest::newRow("no source") << false;
    QTest::newRow("a source") << true;
}

void WindowTest::homeShowsContinueOnlyWithSources() {
    QFETCH(bool, withSource);
    // The empty Prepare stands for no preparation, and naming its type lets both branches of the
    // conditional convert to one type.
    AppHarness app({1040, 1400}, withSource ? writeDraftWithSource : AppHarness::Prepare());
    QVERIFY(app.shows(QStringLiteral("tryDemo")));
    QCOMPARE(app.shows(QStringLiteral("continueEditing")), withSource);
    if (withSource) {
        app.click(QStringLiteral("continueEditing"));
        QVERIFY(app.model().showEditor());
        // The checks below describe a home screen without sources, so the other row ends here.
        return;
    }
    QVERIFY(!app.shows(QStringLiteral("importProgress")));
    QVERIFY(app.shows(QStringLiteral("selectVideo")));
    QVERIFY(app.shows(QStringLiteral("selectAudio")));
}

void WindowTest::languageRetitlesTabsAndMirrors() {
    AppHarness app({420, 740});
    // The same title object is read through all the language changes, so the text has to change in
    // place.
    QObject* title = app.find(QStringLiteral("tabTitle1"));
    const auto text = [title] { return title->property("text").toString(); };
    const auto x = [&app](const char* name) {
        return app.item(QLatin1String(name))->mapToScene({0, 0}).x();
    };
    app.settings().setLanguage(QStringLiteral("en"));
    // L() looks the key up in the current language, so the expected text changes along with the
    // setting.
    QTRY_COMPARE(text(), L(QStringLiteral("tools")));
    const QString english = text();
    app.settings().setLanguage(QStringLiteral("de"));
    QTRY_COMPARE(text(), L(QStringLiteral("tools")));
    // Without this, a switch that had no effect would pass, since the title and L() would both
    // still give the English text.
    QVERIFY(text() != english);
    QTRY_VERIFY(x("tab0") < x("tab3"));
    // Right to left: the first tab sits at the right.
    app.settings().setLanguage(QStringLiteral("ar"));
    QTRY_VERIFY(x("tab0") > x("tab3"));
    // The final order assumes that the system's language reads left to right.
    app.settings().setLanguage(QStringLiteral("system"));
    QTRY_VERIFY(x("tab0") < x("tab3"));
}

void WindowTest::appearanceSwitchesTheTheme() {
    AppHarness app;
    // The colour at launch is taken as the light one, which requires the app to start in the light
    // appearance. Returning to "light" must restore exactly this colour.
    const QColor light = app.window()->color();
    app.settings().setAppearance(QStringLiteral("dark"));
    QTRY_COMPARE(app.window()->color(), QColor(Qt::black));
    app.settings().setAppearance(QStringLiteral("light"));
    QTRY_COMPARE(app.window()->color(), light);
    // The choice must also reach the stored defaults, not just the open window.
    QCOMPARE(UserDefaults().value(QStringLiteral("appearance")).toString(),
             QStringLiteral("light"));
}

void WindowTest::windowCarriesTheAppIcon() {
    AppHarness app;
    // The picture is asked for at 64 pixels, so the pixel at (32, 32) tested below is its centre.
    const QImage icon = app.window()->icon().pixmap(64).toImage();
    QVERIFY(!icon.isNull());
    // Drawn, not an empty square.
    QVERIFY(icon.pixelColor(32, 32).alpha() > 0);
}

void WindowTest::launchPicksUpTheInbox() {
    AppHarness app({1040, 740}, shareDemo);
    QTRY_COMPARE(app.model().sources().size(), 1);
    QCOMPARE(app.model().sources().first().originalName, QStringLiteral("Shared tune.wav"));
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    // The share folder has to disappear once its file is taken in. Removal may come after the
    // sheet opens, hence the polling.
    QTRY_VERIFY(!QFileInfo::exists(
        QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
        QStringLiteral("/BrevantaShared/Inbox/5A0C3C35-2F67-4E0B-9C55-0C1D2E3F4A5B")));
}

void WindowTest::queueButtonAppearsWithJobs() {
    {
        // The inner block destroys this app before the next one is built with a different
        // workspace.
        AppHarness empty({1040, 1400});
        QVERIFY(empty.shows(QStringLiteral("tryDemo")));
        QVERIFY(!empty.shows(QStringLiteral("queueButton")));
    }
    // A queue left by an earlier run holds one failed job.
    AppHarness app({1040, 1400}, [](const Workspace& workspace) {
        ConversionJob job;
        job.state = JobState::failed;
        workspace.prepare();
        workspace.save(QueueSnapshot{{job}, {}}, QStringLiteral("queue-library.json"));
    });
    QVERIFY(app.shows(QStringLiteral("queueButton")));
    app.click(QStringLiteral("queueButton"));
    // The click sets the flag at once, whereas the sheet needs time to open and is polled for.
    QVERIFY(app.model().showQueue());
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
}

void WindowTest::demoOpensTheEditor() {
    AppHarness app({1040, 1400});
    app.click(QStringLiteral("tryDemo"));
    QTRY_COMPARE(app.model().sources().size(), 1);
    QCOMPARE(app.model().sources().first().originalName, QStringLiteral("Brevanta Demo.wav"));
    QVERIFY(app.model().sources().first().duration > 5);
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("editorSheet")));
    // Dismissing the editor keeps the imported source, so home now offers to continue with it.
    QVERIFY(app.shows(QStringLiteral("continueEditing")));
}

// The desktop's large text reaches the window: the quick tools stack in one column.
void WindowTest::largeTextGivesOneToolColumn() {
    const QFont normal = QGuiApplication::font();
    QFont large = normal;
    large.setPointSize(20);
    // The font belongs to the whole application and must be set before the window is built. It is
    // put back below, both for later tests and for the second window, which shows that the same
    // 400 pixels hold two columns at normal size.
    QGuiApplication::setFont(large);
    {
        AppHarness app({400, 780});
        QCOMPARE(app.find(QStringLiteral("toolsGrid"))->property("columns").toInt(), 1);
        app.render(QStringLiteral("home-narrow-large-text"));
    }
    QGuiApplication::setFont(normal);
    AppHarness app({400, 780});
    QCOMPARE(app.find(QStringLiteral("toolsGrid"))->property("columns").toInt(), 2);
}

void WindowTest::renders_data() {
    using namespace RenderTable;
    // The shared columns come first, so a row has to stream size, appearance and language before
    // its popup and source flag.
    addColumns();
    // The popup shown over the screen, by its objectName; none when empty.
    QTest::addColumn<QString>("popup");
    QTest::addColumn<bool>("withSource");
    // A typed empty string is needed because the popup column holds QString values.
    const QString none;
    const QString editor = QStringLiteral("editorSheet");
    const QString queue = QStringLiteral("queueSheet");
    const QString alert = QStringLiteral("errorAlert");
    // Each row's name is its picture's.
    QTest::newRow("home-wide-light") << wide << light << en << none << false;
    QTest::newRow("home-wide-dark") << wide << dark << en << none << false;
    QTest::newRow("home-narrow-light") << narrow << light << en << none << false;
    QTest::newRow("home-narrow-dark") << narrow << dark << en << none << false;
    QTest::newRow("home-wide-arabic") << wide << light << ar << none << false;
    QTest::newRow("home-narrow-arabic") << narrow << light << ar << none << false;
    QTest::newRow("home-wide-japanese") << wide << light << QStringLiteral("ja") << none << false;
    QTest::newRow("home-wide-with-source") << wide << light << en << none << true;
    QTest::newRow("editor-wide-light") << wide << light << en << editor << true;
    QTest::newRow("editor-wide-dark") << wide << dark << en << editor << true;
    QTest::newRow("editor-narrow-arabic") << narrow << light << ar << editor << true;
    QTest::newRow("queue-narrow-light") << narrow << light << en << queue << false;
    QTest::newRow("queue-wide-dark") << wide << dark << en << queue << false;
    QTest::newRow("alert-narrow-light") << narrow << light << en << alert << false;
    QTest::newRow("alert-narrow-dark") << narrow << dark << en << alert << false;
    QTest::newRow("alert-wide-arabic") << wide << light << ar << alert << false;
}

void WindowTest::qmlChainsOnTheImport() {
    AppHarness app({1040, 1400});
    QQmlEngine* engine = qmlEngine(app.window());
    QVERIFY(engine);
    // The script reports back through this object's name, which is empty until the callback has
    // run.
    QObject probe;
    // Objects without a parent that are handed to newQObject() would otherwise belong to the
    // JavaScript collector, which could delete the model or the probe on the stack.
    QJSEngine::setObjectOwnership(&app.model(), QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&probe, QJSEngine::CppOwnership);
    // What a screen writes: AppModel.demo().then(...), run once the import has ended.
    const QJSValue note = engine->evaluate(
        QStringLiteral("(function(probe, model) { return function() {"
                       "    probe.objectName = 'sources ' + model.hasSources } })"));
    QCoro::QmlTask task;
    // The call goes by name through the meta-object system, as it would from QML, and so needs
    // demo() to be invokable and to return a QmlTask.
    QVERIFY(QMetaObject::invokeMethod(&app.model(), "demo", Q_RETURN_ARG(QCoro::QmlTask, task)));
    QVERIFY(probe.objectName().isEmpty());
    // Calling the outer function only binds probe and model and returns the inner one, which is
    // what then() receives. It runs when the task ends, and a model with sources gives "sources "
    // and true, the text awaited below.
    task.then(note.call({engine->newQObject(&probe), engine->newQObject(&app.model())}));
    QTRY_COMPARE(probe.objectName(), QStringLiteral("sources true"));
}

void WindowTest::renders() {
    QFETCH(QString, popup);
    QFETCH(bool, withSource);
    AppHarness app(RenderTable::size(), withSource ? writeDraftWithSource : AppHarness::Prepare());
    // Appearance and language are applied before any popup is asked for, so the popup opens in its
    // final look.
    RenderTable::apply(app);
    if (popup == QStringLiteral("editorSheet"))
        app.model().setShowEditor(true);
    if (popup == QStringLiteral("queueSheet"))
        app.model().setShowQueue(true);
    if (popup == QStringLiteral("errorAlert"))
        app.model().setError(L(QStringLiteral("import.busy")));
    // Waiting for the popup to be fully open keeps a half-finished transition out of the picture.
    if (!popup.isEmpty())
        QTRY_VERIFY(app.opened(popup));
    app.render(QString::fromLatin1(QTest::currentDataTag()));
}

QTEST_MAIN(WindowTest)

#include "tst_window.moc"
