#include "AppModel.h"
#include "AppSettings.h"
#include "AppWindow.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "QueueSnapshot.h"
#include "TestFiles.h"
#include "UserDefaults.h"

#include <QCoroQmlTask>
#include <QDir>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "TextLookup.h"

#include <functional>
#include <memory>

namespace {

void writeDraftWithSource(const Workspace& workspace);

// The demo music the build makes beside the program.
QString demoFile() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/Brevanta Demo.wav");
}

// A share folder in the inbox holding the demo, as the share tool leaves it.
void shareDemo(const Workspace&) {
    const QString folder =
        QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
        QStringLiteral("/BrevantaShared/Inbox/5A0C3C35-2F67-4E0B-9C55-0C1D2E3F4A5B");
    QDir().mkpath(folder);
    const QString name = QStringLiteral("0F8A62D4-1C2B-4E5F-9A7B-3C4D5E6F7A8B-Shared tune.wav");
    QVERIFY(QFile::copy(demoFile(), folder + QLatin1Char('/') + name));
    TestFiles::write(folder + QStringLiteral("/manifest.json"), "[\"" + name.toUtf8() + "\"]");
}

// The app as the user meets it: the real window over a model on a fresh home folder.
struct RunningApp {
    IsolatedHome home;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<TextLookup> texts;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppWindow> window;

    // `prepare` leaves what an earlier run would have left in the fresh workspace.
    explicit RunningApp(const QSize& size = {1040, 740},
                        const std::function<void(const Workspace&)>& prepare = {}) {
        UserDefaults().clear(); // the settings file is found once per process
        if (prepare)
            prepare(Workspace::live());
        settings = std::make_unique<AppSettings>(nullptr);
        texts = std::make_unique<TextLookup>(settings.get());
        AppModel::Options options;
        options.demoFile = demoFile();
        model = std::make_unique<AppModel>(Workspace::live(), options);
        window = std::make_unique<AppWindow>(model.get(), settings.get(), texts.get());
        QVERIFY(window->load());
        quick()->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(quick()));
        settle();
    }

    QQuickWindow* quick() const { return window->window(); }

    static void settle() {
        // Layout, popup transitions and stack changes finish within a few frames.
        QTest::qWait(350);
    }

    // Searches objects and visual items alike: delegates and popups hang only in the latter.
    static QObject* search(QObject* object, const QString& name) {
        if (object->objectName() == name)
            return object;
        for (QObject* child : object->children()) {
            if (QObject* found = search(child, name))
                return found;
        }
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            for (QQuickItem* child : item->childItems()) {
                if (child->parent() == object)
                    continue; // already searched as an object child
                if (QObject* found = search(child, name))
                    return found;
            }
        }
        return nullptr;
    }

    QObject* find(const QString& name) const {
        QObject* found = search(quick(), name);
        return found ? found : search(quick()->contentItem(), name);
    }

    QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(find(name)); }

    // True when the item exists, is visible and lies at least partly inside the window.
    bool shows(const QString& name) const {
        QQuickItem* found = item(name);
        if (!found || !found->isVisible())
            return false;
        const QRectF area = found->mapRectToScene(found->boundingRect());
        return area.intersects(QRectF(QPointF(0, 0), quick()->size()));
    }

    void click(const QString& name) const {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(name));
        QVERIFY2(target->isVisible(), qPrintable(name));
        const QPointF centre = target->mapToScene(target->boundingRect().center());
        QTest::mouseClick(quick(), Qt::LeftButton, {}, centre.toPoint());
        settle();
    }

    bool popupVisible(const QString& name) const {
        QObject* popup = find(name);
        return popup && popup->property("visible").toBool();
    }

    // Writes what the window shows into the build folder, for people to look at.
    void render(const QString& name) const {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/renders");
        QDir().mkpath(folder);
        QVERIFY(
            quick()->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

// A draft holding one selected source whose file exists.
void writeDraftWithSource(const Workspace& workspace) {
    MediaSource source;
    source.relativePath = QStringLiteral("A.wav");
    source.originalName = QStringLiteral("song.wav");
    TestFiles::write(workspace.sources() + QStringLiteral("/A.wav"), "RIFF");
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
    void sheetsFollowTheirFlags();
    void alertShowsAndDismissalClearsTheError();
    void quickToolSetsTheRecipeAndOpensThePicker();
    void quickToolOpensTheEditorWhenSourcesExist();
    void pickersOpenInTheirFoldersWithNamedFilters();
    void homeShowsContinueOnlyWithSources_data();
    void homeShowsContinueOnlyWithSources();
    void languageRetitlesTabsAndMirrors();
    void appearanceSwitchesTheTheme();
    void windowCarriesTheAppIcon();
    void launchPicksUpTheInbox();
    void queueButtonAppearsWithJobs();
    void demoOpensTheEditor();
    void qmlChainsOnTheImport();
    void renders();
};

void WindowTest::tabsFollowTheModelInBothLayouts_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("control");
    QTest::newRow("wide sidebar") << 1040 << "sidebarRow";
    QTest::newRow("narrow tabs") << 420 << "tab";
}

void WindowTest::tabsFollowTheModelInBothLayouts() {
    QFETCH(int, width);
    QFETCH(QString, control);
    RunningApp app({width, 740});
    QVERIFY(app.shows(QStringLiteral("homeView")));
    for (int tab : {2, 1, 3, 0}) {
        app.click(control + QString::number(tab));
        QCOMPARE(app.model->tab(), tab);
    }
    app.click(control + QStringLiteral("2"));
    QVERIFY(app.shows(QStringLiteral("libraryView")));
    QVERIFY(!app.shows(QStringLiteral("homeView")));
    // A value past the table shows the settings screen.
    app.model->setTab(7);
    app.settle();
    QVERIFY(app.shows(QStringLiteral("settingsView")));
}

void WindowTest::resizingKeepsTheTab() {
    RunningApp app({1040, 740});
    app.click(QStringLiteral("sidebarRow2"));
    QVERIFY(app.item(QStringLiteral("splitLayout")));
    app.quick()->resize(420, 740);
    app.settle();
    QVERIFY(app.item(QStringLiteral("tabLayout")));
    QCOMPARE(app.model->tab(), 2);
    QVERIFY(app.shows(QStringLiteral("libraryView")));
    app.quick()->resize(1040, 740);
    app.settle();
    QVERIFY(app.shows(QStringLiteral("libraryView")));
}

void WindowTest::sheetsFollowTheirFlags() {
    RunningApp app;
    app.model->setShowEditor(true);
    app.settle();
    QVERIFY(app.popupVisible(QStringLiteral("editorSheet")));
    // The queue asked for while the editor is open waits for the editor to close.
    app.model->setShowQueue(true);
    app.settle();
    QVERIFY(!app.popupVisible(QStringLiteral("queueSheet")));
    QTest::keyClick(app.quick(), Qt::Key_Escape);
    app.settle();
    QVERIFY(!app.model->showEditor());
    QVERIFY(app.model->showQueue());
    QVERIFY(app.popupVisible(QStringLiteral("queueSheet")));
    QTest::keyClick(app.quick(), Qt::Key_Escape);
    app.settle();
    QVERIFY(!app.model->showQueue());
    QVERIFY(!app.popupVisible(QStringLiteral("queueSheet")));
}

void WindowTest::alertShowsAndDismissalClearsTheError() {
    RunningApp app;
    for (const QString& text : {QStringLiteral("Disk trouble"), QString()}) {
        app.model->setError(text);
        app.settle();
        QVERIFY(app.popupVisible(QStringLiteral("errorAlert")));
        QCOMPARE(app.find(QStringLiteral("errorMessage"))->property("text").toString(), text);
        app.click(QStringLiteral("errorAlertOK"));
        QVERIFY(!app.model->error());
        QVERIFY(!app.popupVisible(QStringLiteral("errorAlert")));
    }
    app.model->setError(QStringLiteral("Escape too"));
    app.settle();
    QTest::keyClick(app.quick(), Qt::Key_Escape);
    app.settle();
    QVERIFY(!app.model->error());
}

void WindowTest::quickToolSetsTheRecipeAndOpensThePicker() {
    RunningApp app;
    app.click(QStringLiteral("quick.audio.small"));
    QCOMPARE(app.model->recipe().format, OutputFormat::m4a);
    QCOMPARE(app.model->recipe().bitrate, 96);
    QVERIFY(app.popupVisible(QStringLiteral("fileImporter")));
    const QByteArray saved =
        TestFiles::read(app.model->workspace().root() + QStringLiteral("/draft.json"));
    QVERIFY(saved.contains(R"("format":"m4a")"));
    QVERIFY(saved.contains(R"("bitrate":96)"));
    QVERIFY(!app.model->showEditor());
}

void WindowTest::quickToolOpensTheEditorWhenSourcesExist() {
    RunningApp app({1040, 1400}, writeDraftWithSource);
    QCOMPARE(app.model->sources().size(), 1);
    app.model->setRecipe([&] {
        ConversionRecipe recipe = app.model->recipe();
        recipe.bitrate = 256;
        return recipe;
    }());
    app.click(QStringLiteral("quick.audio.trim"));
    QCOMPARE(app.model->recipe().format, OutputFormat::mp3);
    QCOMPARE(app.model->recipe().bitrate, 256);
    QVERIFY(app.model->showEditor());
    QVERIFY(!app.popupVisible(QStringLiteral("fileImporter")));
}

void WindowTest::pickersOpenInTheirFoldersWithNamedFilters() {
    const auto userFolders = [](const Workspace&) {
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QDir().mkpath(config + QStringLiteral("/Tunes"));
        QDir().mkpath(config + QStringLiteral("/Clips"));
        TestFiles::write(config + QStringLiteral("/user-dirs.dirs"),
                         "XDG_MUSIC_DIR=\"" + config.toUtf8() + "/Tunes\"\nXDG_VIDEOS_DIR=\"" +
                             config.toUtf8() + "/Clips\"\n");
    };
    RunningApp app({1040, 740}, userFolders);
    app.settings->setLanguage(QStringLiteral("de"));
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    const QList<std::tuple<QString, QString, QString, QString>> pickers{
        {"selectAudio", "fileImporter", "/Tunes", "files.supported"},
        {"selectVideo", "videoPicker", "/Clips", "files.videos"},
    };
    for (const auto& [button, picker, folder, filter] : pickers) {
        app.click(button);
        QObject* dialog = app.find(picker);
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(config + folder));
        // The selected filter leads with its name, in the interface language.
        const QString shown =
            dialog->property("selectedNameFilter").value<QObject*>()->property("name").toString();
        QCOMPARE(shown, L(filter));
        QTest::keyClick(app.quick(), Qt::Key_Escape);
        app.settle();
    }
}

void WindowTest::homeShowsContinueOnlyWithSources_data() {
    QTest::addColumn<bool>("withSource");
    QTest::newRow("no source") << false;
    QTest::newRow("a source") << true;
}

void WindowTest::homeShowsContinueOnlyWithSources() {
    QFETCH(bool, withSource);
    RunningApp app({1040, 1400}, withSource ? writeDraftWithSource : nullptr);
    QCOMPARE(app.shows(QStringLiteral("continueEditing")), withSource);
    if (withSource) {
        app.click(QStringLiteral("continueEditing"));
        QVERIFY(app.model->showEditor());
        return;
    }
    QVERIFY(!app.shows(QStringLiteral("importProgress")));
    QVERIFY(app.shows(QStringLiteral("tryDemo")));
    QVERIFY(app.shows(QStringLiteral("selectVideo")));
    QVERIFY(app.shows(QStringLiteral("selectAudio")));
}

void WindowTest::languageRetitlesTabsAndMirrors() {
    RunningApp app({420, 740});
    QObject* title = app.find(QStringLiteral("tabTitle1"));
    app.settings->setLanguage(QStringLiteral("en"));
    app.settle();
    const QString english = title->property("text").toString();
    app.settings->setLanguage(QStringLiteral("de"));
    app.settle();
    QCOMPARE(title->property("text").toString(), L(QStringLiteral("tools")));
    QVERIFY(title->property("text").toString() != english);
    QVERIFY(app.item(QStringLiteral("tab0"))->mapToScene({0, 0}).x() <
            app.item(QStringLiteral("tab3"))->mapToScene({0, 0}).x());
    app.settings->setLanguage(QStringLiteral("ar"));
    app.settle();
    QQuickItem* firstTab = app.item(QStringLiteral("tab0"));
    QQuickItem* lastTab = app.item(QStringLiteral("tab3"));
    // Right to left: the first tab sits at the right.
    QVERIFY(firstTab->mapToScene({0, 0}).x() > lastTab->mapToScene({0, 0}).x());
    app.settings->setLanguage(QStringLiteral("system"));
    app.settle();
    QVERIFY(firstTab->mapToScene({0, 0}).x() < lastTab->mapToScene({0, 0}).x());
}

void WindowTest::appearanceSwitchesTheTheme() {
    RunningApp app;
    const QColor light = app.quick()->color();
    app.settings->setAppearance(QStringLiteral("dark"));
    app.settle();
    QCOMPARE(app.quick()->color(), QColor(Qt::black));
    app.settings->setAppearance(QStringLiteral("light"));
    app.settle();
    QCOMPARE(app.quick()->color(), light);
    QCOMPARE(UserDefaults().value(QStringLiteral("appearance")).toString(),
             QStringLiteral("light"));
}

void WindowTest::windowCarriesTheAppIcon() {
    RunningApp app;
    const QImage icon = app.quick()->icon().pixmap(64).toImage();
    QVERIFY(!icon.isNull());
    // Drawn, not an empty square.
    QVERIFY(icon.pixelColor(32, 32).alpha() > 0);
}

void WindowTest::launchPicksUpTheInbox() {
    RunningApp app({1040, 740}, shareDemo);
    QTRY_COMPARE(app.model->sources().size(), 1);
    QCOMPARE(app.model->sources().first().originalName, QStringLiteral("Shared tune.wav"));
    QTRY_VERIFY(app.popupVisible(QStringLiteral("editorSheet")));
    QTRY_VERIFY(!QFileInfo::exists(
        QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
        QStringLiteral("/BrevantaShared/Inbox/5A0C3C35-2F67-4E0B-9C55-0C1D2E3F4A5B")));
}

void WindowTest::queueButtonAppearsWithJobs() {
    {
        RunningApp empty({1040, 1400});
        QVERIFY(!empty.shows(QStringLiteral("queueButton")));
    }
    // A queue left by an earlier run holds one failed job.
    RunningApp app({1040, 1400}, [](const Workspace& workspace) {
        ConversionJob job;
        job.state = JobState::failed;
        workspace.prepare();
        workspace.save(QueueSnapshot{{job}, {}}, QStringLiteral("queue-library.json"));
    });
    QVERIFY(app.shows(QStringLiteral("queueButton")));
    app.click(QStringLiteral("queueButton"));
    QVERIFY(app.model->showQueue());
    QVERIFY(app.popupVisible(QStringLiteral("queueSheet")));
}

void WindowTest::demoOpensTheEditor() {
    RunningApp app({1040, 1400});
    app.click(QStringLiteral("tryDemo"));
    QTRY_COMPARE(app.model->sources().size(), 1);
    QCOMPARE(app.model->sources().first().originalName, QStringLiteral("Brevanta Demo.wav"));
    QVERIFY(app.model->sources().first().duration > 5);
    QTRY_VERIFY(app.popupVisible(QStringLiteral("editorSheet")));
    app.render(QStringLiteral("editor-after-demo"));
    QTest::keyClick(app.quick(), Qt::Key_Escape);
    app.settle();
    QVERIFY(app.shows(QStringLiteral("continueEditing")));
    app.render(QStringLiteral("home-with-source"));
}

void WindowTest::qmlChainsOnTheImport() {
    RunningApp app({1040, 1400});
    QQmlEngine* engine = qmlEngine(app.quick());
    QVERIFY(engine);
    QObject probe;
    QJSEngine::setObjectOwnership(app.model.get(), QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&probe, QJSEngine::CppOwnership);
    // What a screen writes: AppModel.demo().then(...), run once the import has ended.
    const QJSValue note = engine->evaluate(
        QStringLiteral("(function(probe, model) { return function() {"
                       "    probe.objectName = 'sources ' + model.sources.length } })"));
    QCoro::QmlTask task;
    QVERIFY(QMetaObject::invokeMethod(app.model.get(), "demo", Q_RETURN_ARG(QCoro::QmlTask, task)));
    QVERIFY(probe.objectName().isEmpty());
    task.then(note.call({engine->newQObject(&probe), engine->newQObject(app.model.get())}));
    QTRY_COMPARE(probe.objectName(), QStringLiteral("sources 1"));
}

void WindowTest::renders() {
    struct Case {
        QString name;
        QSize size;
        QString appearance;
        QString language;
        bool editor;
        bool alert;
    };
    const QList<Case> cases{
        {QStringLiteral("home-wide-light"), {1040, 740}, "light", "en", false, false},
        {QStringLiteral("home-wide-dark"), {1040, 740}, "dark", "en", false, false},
        {QStringLiteral("home-wide-arabic"), {1040, 740}, "light", "ar", false, false},
        {QStringLiteral("home-narrow-light"), {400, 780}, "light", "en", false, false},
        {QStringLiteral("home-narrow-dark"), {400, 780}, "dark", "en", false, false},
        {QStringLiteral("home-narrow-arabic"), {400, 780}, "light", "ar", false, false},
        {QStringLiteral("home-wide-japanese"), {1040, 740}, "light", "ja", false, false},
        {QStringLiteral("editor-sheet-wide"), {1040, 740}, "light", "en", true, false},
        {QStringLiteral("alert-narrow-dark"), {400, 780}, "dark", "en", false, true},
    };
    for (const Case& c : cases) {
        RunningApp app(c.size);
        app.settings->setAppearance(c.appearance);
        app.settings->setLanguage(c.language);
        app.model->setShowEditor(c.editor);
        if (c.alert)
            app.model->setError(L(QStringLiteral("import.busy")));
        app.settle();
        app.render(c.name);
    }
}

int main(int argc, char* argv[]) {
    // Offscreen windows draw in software, which every machine has.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
