#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "FallbackChooser.h"
#include "MediaFixtures.h"
#include "OpenSourceNotice.h"
#include "QueueDocuments.h"
#include "QueueSnapshot.h"
#include "Tone.h"
#include "UuidText.h"

#include <QFileDialog>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// The focus ring drawn for the item, when one shows.
bool ringShows(const QQuickItem* item) {
    const auto rings = item->findChildren<QQuickItem*>(QStringLiteral("focusRing"));
    return std::any_of(rings.begin(), rings.end(), [](const QQuickItem* ring) {
        return ring->isVisible() && ring->opacity() > 0;
    });
}

bool inside(const QQuickItem* item, const QQuickItem* area) {
    return area->mapRectToScene(area->boundingRect())
        .contains(item->mapRectToScene(item->boundingRect()));
}

QString focusedName(const AppHarness& app) {
    const QQuickItem* focused = app.window()->activeFocusItem();
    return focused ? focused->objectName() : QString();
}

// Presses Tab until the named control has the focus; false when Tab never reaches it.
bool tabTo(const AppHarness& app, const QString& name) {
    for (int press = 0; press < 40; ++press) {
        app.press(Qt::Key_Tab);
        if (focusedName(app) == name)
            return true;
    }
    return false;
}

// Reaches the control by Tab and presses it with Space.
void pressByTab(const AppHarness& app, const QString& name) {
    QVERIFY2(tabTo(app, name), qPrintable(name + QStringLiteral(" never took the focus")));
    app.press(Qt::Key_Space);
}

// Shows a main screen as its sidebar row or its tab does.
void showTab(const AppHarness& app, int tab) {
    const bool wide = app.window()->width() >= 720;
    pressByTab(app, (wide ? QStringLiteral("sidebarRow") : QStringLiteral("tab")) +
                        QString::number(tab));
    QTRY_COMPARE(app.model().tab(), tab);
}

// The focused control shows the app's ring and lies within the window.
bool ringed(const AppHarness& app) {
    const QQuickItem* focused = app.window()->activeFocusItem();
    return focused && focused->property("visualFocus").toBool() && ringShows(focused);
}

// A finished conversion in the library, its file a second of tone, and a failed one after it.
void finishedJobs(const Workspace& workspace) {
    workspace.prepare();
    ConversionJob ready;
    MediaSource source;
    source.originalName = QStringLiteral("Morning walk.wav");
    ready.sources = {source};
    ready.state = JobState::ready;
    ready.outputID = ready.id;
    LibraryItem item;
    item.id = ready.id;
    item.title = QStringLiteral("Morning walk");
    item.fileName = QStringLiteral("Morning walk-") + uuidText(item.id).left(8) + ".wav";
    item.format = OutputFormat::wav;
    item.duration = 1;
    item.sampleRate = 8000;
    item.channels = 1;
    MediaFixtures(workspace.library())
        .write(item.fileName, MediaFixtures::Format::wav, makeTone(8000, 1, 8000, 440, 0.5f), 8000,
               1);
    ConversionJob failed = ready;
    failed.id = QUuid::createUuid();
    failed.state = JobState::failed;
    failed.outputID.reset();
    failed.errorCode = QStringLiteral("encode");
    // Newest last: the failed job is the list's first row.
    workspace.save(QueueSnapshot{{ready, failed}, {item}}, QueueDocuments::snapshotName);
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void tabVisitsControlsInReadingOrder_data();
    void tabVisitsControlsInReadingOrder();
    void screenKeys_data();
    void screenKeys();
    void backKeys_data();
    void backKeys();
    void openKeyPicksFiles_data();
    void openKeyPicksFiles();
    void closeKeys_data();
    void closeKeys();
    void queueRowKeys_data();
    void queueRowKeys();
    void presetRowKeys_data();
    void presetRowKeys();
    void renders();
};

void KeyboardTest::tabVisitsControlsInReadingOrder_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("order");
    const QStringList home{
        "selectVideo",      "selectAudio",     "quick.video.mp3", "quick.audio.small",
        "quick.audio.trim", "quick.audio.wav", "tryDemo"};
    QTest::newRow("wide: sidebar, then the screen")
        << QSize(1040, 480)
        << QStringList{"sidebarRow0", "sidebarRow1", "sidebarRow2", "sidebarRow3"} + home;
    QTest::newRow("narrow: the screen, then the tabs")
        << QSize(400, 480) << home + QStringList{"tab0", "tab1", "tab2", "tab3"};
}

void KeyboardTest::tabVisitsControlsInReadingOrder() {
    QFETCH(QSize, size);
    QFETCH(QStringList, order);
    AppHarness app(size);
    QQuickItem* viewport = app.item(QStringLiteral("homeScroll"));
    for (const QString& name : order) {
        app.press(Qt::Key_Tab);
        QQuickItem* focused = app.window()->activeFocusItem();
        QVERIFY2(focused, qPrintable(name));
        QCOMPARE(focused->objectName(), name);
        QVERIFY2(focused->property("visualFocus").toBool() && ringShows(focused), qPrintable(name));
        // The short window cannot show the whole screen: what takes the focus scrolls into view.
        if (name.startsWith(QStringLiteral("quick")) || name.startsWith(QStringLiteral("select")) ||
            name == QStringLiteral("tryDemo"))
            QTRY_VERIFY2(inside(focused, viewport), qPrintable(name));
    }
}

namespace {

// Every row of a table once in English and once in Arabic, each wide and narrow.
void addLayoutRows(const char* name, const std::function<void(QTestData&)>& fill = {}) {
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        for (const QSize size : {QSize(1040, 740), QSize(400, 780)}) {
            QTestData& row = QTest::addRow("%s, %s, %s", name, qPrintable(language),
                                           size.width() > 720 ? "wide" : "narrow")
                             << language << size;
            if (fill)
                fill(row);
        }
    }
}

void addLayoutColumns() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
}

bool wide(const AppHarness& app) {
    return app.window()->width() >= 720;
}

const QStringList sidebar{"sidebarRow0", "sidebarRow1", "sidebarRow2", "sidebarRow3"};
const QStringList tabs{"tab0", "tab1", "tab2", "tab3"};

// Presets saved by an earlier run: A, then B, a favourite, which lists first.
void savedPresets(const Workspace& workspace) {
    workspace.prepare();
    SavedPreset a;
    a.name = QStringLiteral("A");
    SavedPreset b;
    b.name = QStringLiteral("B");
    b.favorite = true;
    workspace.save(QList<SavedPreset>{a, b}, QueueDocuments::presetsName);
}

QString presetRow(const AppHarness& app, const QString& name) {
    for (const SavedPreset& preset : app.model().batch()->presets()) {
        if (preset.name == name)
            return QStringLiteral("preset.") + uuidText(preset.id);
    }
    return {};
}

void openQueue(const AppHarness& app) {
    pressByTab(app, QStringLiteral("queueButton"));
    QTRY_VERIFY(app.opened(QStringLiteral("queueSheet")));
}

} // namespace

// The whole Tab cycle of each screen, in reading order, every control ringed; in the narrow
// window the tabs close it, and a sheet keeps Tab to itself.
void KeyboardTest::screenKeys_data() {
    addLayoutColumns();
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("order");
    const QStringList tools{"openProfiles",     "tool.audio.trim",  "tool.audio.merge",
                            "tool.audio.small", "tool.split.equal", "tool.normalize.peak",
                            "tool.ringtone",    "guide.ringtone",   "guide.formats"};
    const QStringList settings{"defaultFormatPicker.box",
                               "preserveTagsSwitch",
                               "appearancePicker.box",
                               "languagePicker.box",
                               "clearCache",
                               "help.formats",
                               "help.ringtone",
                               "help.files",
                               "help.privacy",
                               "help.terms",
                               "help.licenses"};
    QStringList licences{"backButton"};
    for (const OpenSourceNotice& notice : OpenSourceNotice::all())
        licences.append(QStringLiteral("notice.") + notice.id);
    const QList<std::pair<const char*, QStringList>> screens{
        {"tools", tools},         {"presets", {"backButton", "profile.balanced"}},
        {"help", {"backButton"}}, {"licences", licences},
        {"settings", settings},
    };
    for (const auto& [screen, order] : screens) {
        addLayoutRows(screen, [&](QTestData& row) { row << QString::fromLatin1(screen) << order; });
    }
    addLayoutRows("queue sheet", [](QTestData& row) {
        row << QStringLiteral("queue")
            << QStringList{"closeQueue", "pauseQueue", "queueRow0", "retryJob"};
    });
}

void KeyboardTest::screenKeys() {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(QString, screen);
    QFETCH(QStringList, order);
    AppHarness app(size,
                   screen == u"queue" ? AppHarness::Prepare(finishedJobs) : AppHarness::Prepare());
    app.settings().setLanguage(language);
    if (screen == u"queue") {
        openQueue(app);
    } else {
        const bool inTools = screen == u"tools" || screen == u"presets" || screen == u"help";
        showTab(app, inTools ? 1 : 3);
        if (screen == u"presets")
            pressByTab(app, QStringLiteral("openProfiles"));
        else if (screen == u"help")
            pressByTab(app, QStringLiteral("guide.formats"));
        else if (screen == u"licences")
            pressByTab(app, QStringLiteral("help.licenses"));
        QTRY_VERIFY(app.settled());
        // The main screens' Tab cycle holds the sidebar before them, or the tabs after them.
        order = wide(app) ? sidebar + order : order + tabs;
    }
    if (screen == u"settings")
        QTRY_VERIFY(app.item(QStringLiteral("clearCache"))->isEnabled());

    // Round twice, so that the cycle is seen whole wherever the focus starts.
    QStringList visited;
    for (int press = 0; press < 2 * order.size() + 2; ++press) {
        app.press(Qt::Key_Tab);
        visited.append(focusedName(app));
        QVERIFY2(ringed(app), qPrintable(QStringLiteral("no ring on ") + visited.last()));
    }
    const qsizetype start = visited.indexOf(order.first());
    QVERIFY2(start >= 0 && start + order.size() < visited.size(), qPrintable(visited.join(u' ')));
    QCOMPARE(visited.mid(start, order.size()), order);
    // And round again: nothing else takes the focus.
    QCOMPARE(visited.at(start + order.size()), order.first());
}

// The desktop's back keys leave a pushed page as its back arrow does; under an alert they wait.
void KeyboardTest::backKeys_data() {
    addLayoutColumns();
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const QList<std::tuple<const char*, Qt::Key, Qt::KeyboardModifiers>> keys{
        {"escape", Qt::Key_Escape, Qt::NoModifier},
        {"alt+left", Qt::Key_Left, Qt::AltModifier},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier},
    };
    for (const auto& [name, key, modifiers] : keys)
        addLayoutRows(name, [&](QTestData& row) { row << int(key) << int(modifiers); });
    // And whatever else the platform counts as going back.
    for (const QKeySequence& back : QKeySequence::keyBindings(QKeySequence::Back)) {
        const QKeyCombination combination = back[0];
        addLayoutRows(qPrintable(QStringLiteral("standard ") + back.toString()),
                      [&](QTestData& row) {
                          row << int(combination.key()) << int(combination.keyboardModifiers());
                      });
    }
}

void KeyboardTest::backKeys() {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    AppHarness app(size);
    app.settings().setLanguage(language);
    showTab(app, 1);
    pressByTab(app, QStringLiteral("guide.formats"));
    QTRY_VERIFY(app.shows(QStringLiteral("helpDetail")));

    app.model().setError(QStringLiteral("Held"));
    QTRY_VERIFY(app.opened(QStringLiteral("errorAlert")));
    app.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(app.shows(QStringLiteral("helpDetail")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("errorAlert")));
    QVERIFY(app.shows(QStringLiteral("helpDetail")));

    app.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!app.shows(QStringLiteral("helpDetail")));
    QVERIFY(app.shows(QStringLiteral("toolsView")));
    // Nothing more to go back to: the screen stays.
    app.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(app.shows(QStringLiteral("toolsView")));
}

// The desktop's open key picks files on the home screen, as its file button does, and nowhere
// else.
void KeyboardTest::openKeyPicksFiles_data() {
    addLayoutColumns();
    addLayoutRows("open");
}

void KeyboardTest::openKeyPicksFiles() {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    // No desktop portal answers: the program's own chooser shows.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    AppHarness app(size);
    app.settings().setLanguage(language);
    app.press(Qt::Key_O, Qt::ControlModifier);
    QFileDialog* dialog = FallbackChooser::shown();
    QVERIFY(dialog);
    QVERIFY(app.opened(QStringLiteral("fileImporter")));
    FallbackChooser::cancel(dialog);
    QTRY_VERIFY(app.closed(QStringLiteral("fileImporter")));
    app.window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(app.window()));

    showTab(app, 1);
    app.press(Qt::Key_O, Qt::ControlModifier);
    QVERIFY(app.closed(QStringLiteral("fileImporter")));
}

// Ctrl+W and Escape close what is on top as its Done or Close does: the share menu, then the
// result sheet, which lets its file go, then the queue under it.
void KeyboardTest::closeKeys_data() {
    addLayoutColumns();
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    addLayoutRows("ctrl+w",
                  [](QTestData& row) { row << int(Qt::Key_W) << int(Qt::ControlModifier); });
    addLayoutRows("escape",
                  [](QTestData& row) { row << int(Qt::Key_Escape) << int(Qt::NoModifier); });
}

void KeyboardTest::closeKeys() {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    AppHarness app(size, finishedJobs);
    app.settings().setLanguage(language);
    openQueue(app);
    QVERIFY(tabTo(app, QStringLiteral("queueRow0")));
    app.press(Qt::Key_Down);
    app.press(Qt::Key_Return);
    QTRY_VERIFY(app.opened(QStringLiteral("resultSheet")));
    QTRY_VERIFY(!app.model().playback()->loadedURL().isEmpty());

    // The share menu over it closes first.
    QTRY_VERIFY(app.item(QStringLiteral("share"))->isEnabled());
    pressByTab(app, QStringLiteral("share"));
    QTRY_VERIFY(app.opened(QStringLiteral("shareMenu")));
    app.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(app.closed(QStringLiteral("shareMenu")));
    QVERIFY(app.opened(QStringLiteral("resultSheet")));

    app.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(app.closed(QStringLiteral("resultSheet")));
    QVERIFY(app.model().playback()->loadedURL().isEmpty());
    QVERIFY(app.opened(QStringLiteral("queueSheet")));
    app.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(app.closed(QStringLiteral("queueSheet")));
    QVERIFY(!app.model().showQueue());
}

// The queue is one Tab stop: Up and Down move along its rows, Tab goes on to the row's button,
// Enter opens a finished file as that button does.
void KeyboardTest::queueRowKeys_data() {
    addLayoutColumns();
    addLayoutRows("queue");
}

void KeyboardTest::queueRowKeys() {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    AppHarness app(size, finishedJobs);
    app.settings().setLanguage(language);
    openQueue(app);
    QVERIFY(tabTo(app, QStringLiteral("queueRow0")));
    QVERIFY(ringed(app));
    // Enter on a failed job has nothing to open.
    app.press(Qt::Key_Return);
    QVERIFY(app.closed(QStringLiteral("resultSheet")));
    app.press(Qt::Key_Down);
    QCOMPARE(focusedName(app), QStringLiteral("queueRow1"));
    QVERIFY(ringed(app));
    app.render(QStringLiteral("queue-row-focus-") + language +
               (wide(app) ? QStringLiteral("-wide") : QStringLiteral("-narrow")));
    // The last row stays the last.
    app.press(Qt::Key_Down);
    QCOMPARE(focusedName(app), QStringLiteral("queueRow1"));
    // From the row's button too.
    app.press(Qt::Key_Tab);
    QCOMPARE(focusedName(app), QStringLiteral("openResult"));
    app.press(Qt::Key_Up);
    QCOMPARE(focusedName(app), QStringLiteral("queueRow0"));
    app.press(Qt::Key_Down);

    app.press(Qt::Key_Return);
    QTRY_VERIFY(app.opened(QStringLiteral("resultSheet")));
    QCOMPARE(app.find(QStringLiteral("resultView"))->property("itemId").toString(),
             uuidText(app.model().batch()->library().first().id));
}

// The presets are one list across both groups: Tab lands on its current row, Up and Down cross
// from the built-in profiles to the saved ones, F2 renames, Delete asks through the menu's delete
// entry and Enter applies.
void KeyboardTest::presetRowKeys_data() {
    addLayoutColumns();
    addLayoutRows("presets");
}

void KeyboardTest::presetRowKeys() {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    AppHarness app(size, savedPresets);
    app.settings().setLanguage(language);
    showTab(app, 1);
    pressByTab(app, QStringLiteral("openProfiles"));
    QTRY_VERIFY(app.shows(QStringLiteral("presetsView")));
    QVERIFY(tabTo(app, QStringLiteral("profile.balanced")));
    for (int step = 0; step < 6; ++step)
        app.press(Qt::Key_Down);
    QCOMPARE(focusedName(app), presetRow(app, QStringLiteral("B")));
    QVERIFY(ringed(app));
    QTRY_VERIFY(inside(app.window()->activeFocusItem(), app.item(QStringLiteral("presetsScroll"))));
    app.render(QStringLiteral("presets-row-focus-") + language +
               (wide(app) ? QStringLiteral("-wide") : QStringLiteral("-narrow")));

    app.press(Qt::Key_F2);
    QTRY_VERIFY(app.opened(QStringLiteral("renameDialog")));
    QCOMPARE(app.find(QStringLiteral("renameField"))->property("text").toString(),
             QStringLiteral("B"));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("renameDialog")));
    QCOMPARE(app.model().batch()->presets().size(), 2);

    app.press(Qt::Key_Delete);
    QTRY_VERIFY(app.opened(QStringLiteral("presetMenu")));
    QCOMPARE(app.model().batch()->presets().size(), 2);
    // The menu's delete entry is the chosen one: Enter deletes.
    QCOMPARE(focusedName(app), QStringLiteral("presetMenu.delete"));
    app.press(Qt::Key_Return);
    QTRY_VERIFY(app.closed(QStringLiteral("presetMenu")));
    QCOMPARE(app.model().batch()->presets().size(), 1);
    QCOMPARE(app.model().batch()->presets().first().name, QStringLiteral("A"));

    // Back on the list, one row up from the saved one is the last built-in profile.
    QVERIFY(tabTo(app, presetRow(app, QStringLiteral("A"))));
    app.press(Qt::Key_Up);
    QCOMPARE(focusedName(app), QStringLiteral("profile.original"));
    app.press(Qt::Key_Enter);
    QTRY_COMPARE(app.model().tab(), 0);
    QCOMPARE(app.model().recipe().format, OutputFormat::m4a);
    QVERIFY(app.model().recipe().fastExtract);
}

void KeyboardTest::renders() {
    for (const QSize size : {QSize(1040, 740), QSize(400, 780)}) {
        AppHarness app(size);
        // Down to the demo's button, at the screen's end.
        while (!app.window()->activeFocusItem() ||
               app.window()->activeFocusItem()->objectName() != QStringLiteral("tryDemo"))
            app.press(Qt::Key_Tab);
        app.render(QStringLiteral("home-focus-") +
                   (size.width() > 720 ? QStringLiteral("wide") : QStringLiteral("narrow")));
    }
}

QTEST_MAIN(KeyboardTest)

#include "tst_keyboard.moc"
