#include "../Library/LibraryFixture.h"
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "AwaitTask.h"
#include "BatchCoordinator.h"
#include "EditorModel.h"
#include "FallbackChooser.h"
#include "MediaFixtures.h"
#include "OpenSourceNotice.h"
#include "QueueDocuments.h"
#include "QueueSnapshot.h"
#include "RenderTable.h"
#include "Tone.h"
#include "UuidText.h"

#include <QFileDialog>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

// A row of the library's list, or a card's cell of its grid.
QString libraryRow(bool grid, int index) {
    return (grid ? QStringLiteral("libraryCell") : QStringLiteral("libraryRow")) +
           QString::number(index);
}

// The library screen over takes titled "Take 1", "Take 2", ... in that order, as a list or a
// grid, in a language; `written` gets the items in the order shown.
std::unique_ptr<AppHarness> libraryWindow(QSize size, bool grid, const QString& language, int count,
                                          QList<LibraryItem>* written = nullptr) {
    QList<LibraryFixture::Entry> takes;
    for (int take = 1; take <= count; ++take)
        takes.append(
            {QStringLiteral("Take ") + QString::number(take), OutputFormat::mp3, 30, 1000});
    auto app = std::make_unique<AppHarness>(size, [&](const Workspace& workspace) {
        const QList<LibraryItem> items = LibraryFixture::write(workspace, takes);
        if (written)
            *written = items;
    });
    app->settings().setLibraryGrid(grid);
    app->settings().setLanguage(language);
    app->model().setTab(2);
    if (count > 0)
        [&] { QTRY_VERIFY(app->shows(libraryRow(grid, 0))); }();
    return app;
}

// Tab from wherever the focus is until it lands on the first row, which shows the ring: the
// rows come after the bar above them, in reading order.
void tabIntoRows(const AppHarness& app, bool grid) {
    QString before;
    for (int press = 0; press < 12 && focusedName(app) != libraryRow(grid, 0); ++press) {
        before = focusedName(app);
        app.press(Qt::Key_Tab);
    }
    QCOMPARE(focusedName(app), libraryRow(grid, 0));
    QCOMPARE(before, QStringLiteral("libraryActions"));
    QVERIFY(ringShows(app.window()->activeFocusItem()));
}

// The arrow that goes on to the next card in reading order.
Qt::Key forward(const QString& language) {
    return language == RenderTable::ar ? Qt::Key_Left : Qt::Key_Right;
}

// Tabs forward, or back, until the named item has the focus; false when it never comes.
bool tabTo(const AppHarness& app, const QString& name, bool back = false) {
    for (int step = 0; step < 100 && focusedName(app) != name; ++step) {
        if (back)
            app.press(Qt::Key_Backtab, Qt::ShiftModifier);
        else
            app.press(Qt::Key_Tab);
    }
    return focusedName(app) == name;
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

// The first of the keys the platform gives a standard action.
void pressStandard(const AppHarness& app, QKeySequence::StandardKey action) {
    const QKeyCombination keys = QKeySequence(action)[0];
    app.press(keys.key(), keys.keyboardModifiers());
}

// Three short tones imported and selected, and the editor open over them with their waveform.
// The editor over three tones from the folder, in the row's language and window size.
std::unique_ptr<AppHarness> openEditor(const QString& folder) {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    auto window = std::make_unique<AppHarness>(size);
    const AppHarness& app = *window;
    app.settings().setLanguage(language);
    const MediaFixtures media(folder);
    QList<QUrl> urls;
    for (const QString& name :
         {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")}) {
        const int rate = 8000;
        urls.append(QUrl::fromLocalFile(media.write(
            name, MediaFixtures::Format::wav, makeTone(rate * 2, 1, rate, 440, 0.5f), rate, 1)));
    }
    awaitTask(app.model().importURLs(urls));
    app.model().setShowEditor(true);
    [&] {
        QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
        QTRY_VERIFY(app.shows(QStringLiteral("listenWaveform")));
        QTRY_COMPARE(
            app.find(QStringLiteral("listenWaveform"))->property("analysisProgress").toDouble(),
            1.0);
    }();
    return window;
}

// Where a stop of the editor stands: its bar, the sources beside the form, the form, the convert
// bar below.
int editorArea(const AppHarness& app, const QQuickItem* item) {
    const QStringList areas{QStringLiteral("editorSidebar"), QStringLiteral("editorForm"),
                            QStringLiteral("convertBar")};
    int area = 0;
    for (qsizetype index = 0; index < areas.size(); ++index) {
        const QQuickItem* holder = app.item(areas[index]);
        if (holder && holder->isAncestorOf(item))
            area = int(index) + 1;
    }
    return area;
}

// Whether `next` comes after `item` as the form reads: lower down, or on the same line further
// along the reading direction.
bool readsAfter(const QQuickItem* item, const QQuickItem* next, const QQuickItem* form,
                bool rightToLeft) {
    const QRectF was = item->mapRectToItem(form, item->boundingRect());
    const QRectF is = next->mapRectToItem(form, next->boundingRect());
    if (is.center().y() > was.bottom())
        return true;
    const bool sameLine = is.center().y() >= was.top();
    return sameLine &&
           (rightToLeft ? is.center().x() < was.center().x() : is.center().x() > was.center().x());
}

// The editor's rows: left to right with the sources beside the form, right to left with them atop
// it.
void addEditorRows() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::newRow("English, wide: the sources beside the form") << "en" << QSize(1040, 740);
    QTest::newRow("Arabic, narrow: the sources atop the form") << "ar" << QSize(400, 780);
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void tabVisitsControlsInReadingOrder_data();
    void tabVisitsControlsInReadingOrder();
    void pagesKeepTheFocusedControlInView_data();
    void pagesKeepTheFocusedControlInView();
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
    void editorKeys_data();
    void editorKeys();
    void editorSourceRowKeys_data();
    void editorSourceRowKeys();
    void editorShortcuts_data();
    void editorShortcuts();
    void trimHandleKeys_data();
    void trimHandleKeys();
    void libraryKeys_data();
    void libraryKeys();
    void libraryArrows_data();
    void libraryArrows();
    void libraryPagesScrollTheFocusIntoView_data();
    void libraryPagesScrollTheFocusIntoView();
    void librarySpaceChoosesInSelectMode();
    void libraryFindAndDownFromTheSearch();
    void libraryFocusStaysOnANeighbour_data();
    void libraryFocusStaysOnANeighbour();
    void libraryRenders_data();
    void libraryRenders();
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

void KeyboardTest::pagesKeepTheFocusedControlInView_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("page");
    // Two neighbours in the Tab order, below the window's first screenful, and a control further
    // down.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("far");
    QTest::newRow("home") << 0 << "homeScroll"
                          << "quick.audio.trim"
                          << "quick.audio.wav"
                          << "tryDemo";
    QTest::newRow("settings") << 3 << "settingsScroll"
                              << "help.formats"
                              << "help.ringtone"
                              << "help.licenses";
}

void KeyboardTest::pagesKeepTheFocusedControlInView() {
    QFETCH(int, tab);
    QFETCH(QString, page);
    QFETCH(QString, before);
    QFETCH(QString, next);
    QFETCH(QString, far);
    AppHarness app({1040, 480});
    app.model().setTab(tab);
    QTRY_VERIFY(app.shows(page));
    const auto tabTo = [&](const QString& name) {
        for (int step = 0; step < 40; ++step) {
            QQuickItem* focused = app.window()->activeFocusItem();
            if (focused && focused->objectName() == name)
                return;
            app.press(Qt::Key_Tab);
        }
        QFAIL(qPrintable(name + QStringLiteral(" never took the focus")));
    };
    tabTo(before);
    QVERIFY(!QTest::currentTestFailed());

    // The next control stands whole just above the page's bottom edge: taking the focus, it
    // leaves the page where it is.
    auto* flickable = app.item(page)->property("contentItem").value<QQuickItem*>();
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    QQuickItem* neighbour = app.item(next);
    const double bottom = neighbour->mapToItem(content, QPointF(0, neighbour->height())).y();
    flickable->setProperty("contentY", bottom - flickable->height() + 2);
    QTRY_VERIFY(app.settled());
    const double place = flickable->property("contentY").toDouble();
    QVERIFY(place > 0);
    QVERIFY(inside(neighbour, app.item(page)));
    app.press(Qt::Key_Tab);
    QCOMPARE(app.window()->activeFocusItem(), neighbour);
    QTRY_VERIFY(app.settled());
    QCOMPARE(flickable->property("contentY").toDouble(), place);

    // One below the page's edge scrolls into view.
    tabTo(far);
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY(inside(app.item(far), app.item(page)));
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

// The trim handles of a 5 s source trimmed to 2 ... 4 s, in the editor's waveform at zoom 1, where
// a key steps 0.1 s and 1 s with Shift. Time runs left to right in Arabic as well, so Right moves
// towards the end in both languages. Each press is one undo point, as each drag is.
void KeyboardTest::trimHandleKeys_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    // What the window shows with the start handle focused goes to this render.
    QTest::addColumn<QString>("render");

    const QStringList threeShiftRights{"Shift+Right", "Shift+Right", "Shift+Right"};
    const QStringList threeShiftLefts{"Shift+Left", "Shift+Left", "Shift+Left"};
    QTest::newRow("start a step on")
        << "en"
        << "start" << QStringList{"Right"} << 2.1 << 4.0 << "editor-handle-focus";
    QTest::newRow("start a step back") << "en"
                                       << "start" << QStringList{"Left"} << 1.9 << 4.0 << "";
    QTest::newRow("start stops at 0") << "en"
                                      << "start" << threeShiftLefts << 0.0 << 4.0 << "";
    QTest::newRow("start stops short of the end")
        << "en"
        << "start" << threeShiftRights << 3.999 << 4.0 << "";
    QTest::newRow("end a step back") << "en"
                                     << "end" << QStringList{"Left"} << 2.0 << 3.9 << "";
    QTest::newRow("end stops at the duration")
        << "en"
        << "end" << QStringList{"Shift+Right", "Shift+Right"} << 2.0 << 5.0 << "";
    QTest::newRow("end stops past the start") << "en"
                                              << "end" << threeShiftLefts << 2.0 << 2.001 << "";
    QTest::newRow("Arabic: start towards the end") << "ar"
                                                   << "start" << QStringList{"Right", "Shift+Right"}
                                                   << 3.1 << 4.0 << "editor-handle-focus-arabic";
    QTest::newRow("Arabic: end towards the start")
        << "ar"
        << "end" << QStringList{"Left"} << 2.0 << 3.9 << "";
}

void KeyboardTest::trimHandleKeys() {
    QFETCH(QString, language);
    QFETCH(QString, handle);
    QFETCH(QStringList, keys);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, render);
    const QString moved =
        handle == u"start" ? QStringLiteral("trimStartHandle") : QStringLiteral("trimEndHandle");

    AppHarness app;
    app.settings().setLanguage(language);
    QTemporaryDir folder;
    const QString path = MediaFixtures(folder.path())
                             .write(QStringLiteral("tone.wav"), MediaFixtures::Format::wav,
                                    makeTone(5 * 8000, 1, 8000, 440, 0.5f), 8000, 1);
    awaitTask(app.model().importURLs({QUrl::fromLocalFile(path)}));
    QCOMPARE(app.model().selectedSources().size(), 1);
    ConversionRecipe recipe = app.model().recipe();
    recipe.range = AudioRange::fromSeconds(2, 4);
    app.model().setRecipe(recipe);
    app.model().setShowEditor(true);
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    QTRY_VERIFY(app.shows(QStringLiteral("trimStartHandle")));
    // Wide enough that 0.1 s moves a handle visibly.
    QVERIFY(app.item(QStringLiteral("audioWaveform"))->width() >= 300);

    // Tab comes to the start handle in its turn, then to the end handle; Shift+Tab goes back.
    const auto focused = [&] {
        QQuickItem* item = app.window()->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    for (int presses = 0; focused() != u"trimStartHandle" && presses < 60; ++presses)
        app.press(Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("trimStartHandle"));
    QVERIFY(ringShows(app.window()->activeFocusItem()));
    if (!render.isEmpty())
        app.render(render);
    app.press(Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("trimEndHandle"));
    QVERIFY(ringShows(app.window()->activeFocusItem()));
    QVERIFY(!ringShows(app.item(QStringLiteral("trimStartHandle"))));
    if (handle == u"start")
        app.press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focused(), moved);

    for (const QString& key : keys)
        app.press(key.endsWith(u"Right") ? Qt::Key_Right : Qt::Key_Left,
                  key.startsWith(u"Shift") ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(app.model().recipe().range, AudioRange::fromSeconds(start, end));
    const auto* editor = app.find(QStringLiteral("editorView"))->findChild<EditorModel*>();
    QCOMPARE(editor->history().undoStack().size(), keys.size());
    // The trim section's fields show the new times, in the device's number format.
    const QLocale device = QLocale::system();
    QTRY_COMPARE(app.find(QStringLiteral("trimStartFieldInput"))->property("text").toString(),
                 device.toString(start, 'f', QLocale::FloatingPointShortest));
    QTRY_COMPARE(app.find(QStringLiteral("trimEndFieldInput"))->property("text").toString(),
                 device.toString(end, 'f', QLocale::FloatingPointShortest));
    QCOMPARE(focused(), moved);
}

// Each row's key in the list and in the grid, left to right and right to left: on the second row,
// reached by the arrows, it opens what the mouse path opens, for that row's item; Escape closes it,
// nothing changed, and the focus is back on the row.
void KeyboardTest::libraryKeys_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("opens");
    for (const bool grid : {false, true}) {
        for (const QString& language : {RenderTable::en, RenderTable::ar}) {
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::addRow("%s %s: %s", grid ? "grid" : "list", qPrintable(language),
                                     what)
                       << grid << language;
            };
            row("Return opens the result") << int(Qt::Key_Return) << 0 << "libraryResultSheet";
            row("Space opens the result") << int(Qt::Key_Space) << 0 << "libraryResultSheet";
            row("Delete asks first") << int(Qt::Key_Delete) << 0 << "deleteDialog";
            row("F2 renames") << int(Qt::Key_F2) << 0 << "itemRenameDialog";
            row("the Menu key opens the menu") << int(Qt::Key_Menu) << 0 << "itemMenu";
            row("Shift+F10 opens the menu")
                << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "itemMenu";
        }
    }
}

void KeyboardTest::libraryKeys() {
    QFETCH(bool, grid);
    QFETCH(QString, language);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, opens);
    QList<LibraryItem> written;
    const auto app = libraryWindow(RenderTable::wide, grid, language, 6, &written);
    tabIntoRows(*app, grid);
    app->press(grid ? forward(language) : Qt::Key_Down);
    const QString second = libraryRow(grid, 1);
    QTRY_COMPARE(focusedName(*app), second);
    const QQuickItem* row = app->window()->activeFocusItem();

    app->press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(app->opened(opens));
    const LibraryItem& item = written[1];
    if (opens == u"libraryResultSheet") {
        QTRY_COMPARE(app->find(QStringLiteral("resultView"))->property("itemId").toString(),
                     uuidText(item.id));
    } else if (opens == u"itemRenameDialog") {
        QCOMPARE(app->find(QStringLiteral("itemRenameField"))->property("text").toString(),
                 item.title);
    } else if (opens == u"itemMenu") {
        QCOMPARE(app->find(QStringLiteral("itemMenu"))->property("itemId").toString(),
                 uuidText(item.id));
        // At the row: just under it, from its leading edge.
        const auto* menu =
            app->find(QStringLiteral("itemMenu"))->property("contentItem").value<QQuickItem*>();
        const QRectF shown = menu->mapRectToScene(menu->boundingRect());
        const QRectF at = row->mapRectToScene(row->boundingRect());
        QVERIFY2(qAbs(shown.top() - at.bottom()) < at.height(), qPrintable(opens));
        QVERIFY2(language == RenderTable::ar ? qAbs(shown.right() - at.right()) < at.height()
                                             : qAbs(shown.left() - at.left()) < at.height(),
                 qPrintable(opens));
    }
    app->press(Qt::Key_Escape);
    QTRY_VERIFY(app->closed(opens));
    QCOMPARE(app->model().batch()->library(), written);
    QTRY_COMPARE(focusedName(*app), second);
    QVERIFY(ringShows(app->window()->activeFocusItem()));
}

// Keys pressed on the first row, and the row they reach: the list goes up and down, the grid of
// four columns in all four directions, mirrored right to left; Home and End reach either end.
void KeyboardTest::libraryArrows_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("reached");
    const QString en = RenderTable::en;
    const QString ar = RenderTable::ar;
    QTest::newRow("list: down, down, up")
        << false << en << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 1;
    QTest::newRow("list: up stays on the first row") << false << en << QList<int>{Qt::Key_Up} << 0;
    QTest::newRow("list: end, then home")
        << false << ar << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
    QTest::newRow("list: end") << false << en << QList<int>{Qt::Key_End} << 29;
    QTest::newRow("grid: right, right, down")
        << true << en << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down} << 6;
    QTest::newRow("grid: left stays on the first card")
        << true << en << QList<int>{Qt::Key_Left} << 0;
    QTest::newRow("grid right to left: left, left, down, right")
        << true << ar << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right} << 5;
    QTest::newRow("grid right to left: right stays on the first card")
        << true << ar << QList<int>{Qt::Key_Right} << 0;
    QTest::newRow("grid: end") << true << ar << QList<int>{Qt::Key_End} << 29;
    QTest::newRow("grid: end, then home")
        << true << en << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
}

void KeyboardTest::libraryArrows() {
    QFETCH(bool, grid);
    QFETCH(QString, language);
    QFETCH(QList<int>, keys);
    QFETCH(int, reached);
    const auto app = libraryWindow(RenderTable::wide, grid, language, 30);
    if (grid)
        QCOMPARE(app->item(QStringLiteral("libraryGrid"))->property("columns").toInt(), 4);
    tabIntoRows(*app, grid);
    for (const int key : keys)
        app->press(Qt::Key(key));
    QTRY_COMPARE(focusedName(*app), libraryRow(grid, reached));
    QQuickItem* focused = app->window()->activeFocusItem();
    QVERIFY(ringShows(focused));
    // The rows are taller than the window: the focused one scrolls into view.
    QTRY_VERIFY(inside(
        focused, app->item(grid ? QStringLiteral("libraryGrid") : QStringLiteral("libraryList"))));
    // The rows are one Tab stop: Tab leaves them, and Shift+Tab comes back to the same row.
    app->press(Qt::Key_Tab);
    QVERIFY(!focusedName(*app).startsWith(libraryRow(grid, 0).chopped(1)));
    app->press(Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(focusedName(*app), libraryRow(grid, reached));
}

// Page Down goes to a row the view did not show, a page on, and shows it; Page Up comes back.
void KeyboardTest::libraryPagesScrollTheFocusIntoView_data() {
    QTest::addColumn<bool>("grid");
    QTest::newRow("list") << false;
    QTest::newRow("grid") << true;
}

void KeyboardTest::libraryPagesScrollTheFocusIntoView() {
    QFETCH(bool, grid);
    const auto app = libraryWindow(RenderTable::narrow, grid, RenderTable::en, 40);
    QQuickItem* view =
        app->item(grid ? QStringLiteral("libraryGrid") : QStringLiteral("libraryList"));
    tabIntoRows(*app, grid);
    const auto lastShown = [&] {
        int last = 0;
        while (app->item(libraryRow(grid, last + 1)) &&
               inside(app->item(libraryRow(grid, last + 1)), view))
            ++last;
        return last;
    };
    const int firstPage = lastShown();
    app->press(Qt::Key_PageDown);
    QTRY_VERIFY(focusedName(*app) != libraryRow(grid, 0));
    const int reached = focusedName(*app).mid(libraryRow(grid, 0).size() - 1).toInt();
    QVERIFY2(reached > firstPage && reached <= 2 * firstPage + 1, qPrintable(focusedName(*app)));
    QTRY_VERIFY(inside(app->window()->activeFocusItem(), view));
    app->press(Qt::Key_PageUp);
    QTRY_COMPARE(focusedName(*app), libraryRow(grid, 0));
    QTRY_VERIFY(inside(app->window()->activeFocusItem(), view));
}

// Select mode reached by the keyboard: Space chooses the focused row and takes it out again;
// nothing opens.
void KeyboardTest::librarySpaceChoosesInSelectMode() {
    const auto app = libraryWindow(RenderTable::wide, false, RenderTable::en, 4);
    while (focusedName(*app) != u"selectButton")
        app->press(Qt::Key_Tab);
    app->press(Qt::Key_Space);
    const QObject* row = app->find(libraryRow(false, 1));
    QTRY_COMPARE(row->property("symbol").toString(), QStringLiteral("circle"));
    tabIntoRows(*app, false);
    app->press(Qt::Key_Down);
    app->press(Qt::Key_Space);
    QTRY_COMPARE(row->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
    QCOMPARE(app->find(libraryRow(false, 0))->property("symbol").toString(),
             QStringLiteral("circle"));
    app->press(Qt::Key_Space);
    QTRY_COMPARE(row->property("symbol").toString(), QStringLiteral("circle"));
    QVERIFY(app->closed(QStringLiteral("libraryResultSheet")));
    QCOMPARE(focusedName(*app), libraryRow(false, 1));
}

// Ctrl+F reaches the search from a row, only while the library shows; Down from the search enters
// the first row of what it found.
void KeyboardTest::libraryFindAndDownFromTheSearch() {
    const auto app = libraryWindow(RenderTable::wide, true, RenderTable::ar, 12);
    QQuickItem* search = app->item(QStringLiteral("librarySearch"));
    tabIntoRows(*app, true);
    app->press(forward(RenderTable::ar));
    app->press(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(search->hasActiveFocus());
    app->type(QStringLiteral("Take 1"));
    // Take 1, and 10 to 12.
    QTRY_COMPARE(app->item(QStringLiteral("libraryGrid"))->property("count").toInt(), 4);
    app->press(Qt::Key_Down);
    QTRY_COMPARE(focusedName(*app), libraryRow(true, 0));
    QVERIFY(ringShows(app->window()->activeFocusItem()));
    // Again: what the search holds is chosen, so typing replaces it.
    app->press(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(search->hasActiveFocus());
    app->type(QStringLiteral("Take 2"));
    QTRY_COMPARE(search->property("text").toString(), QStringLiteral("Take 2"));

    // Elsewhere the keys are not the library's.
    app->model().setTab(0);
    QTRY_VERIFY(app->shows(QStringLiteral("homeView")));
    QTest::keyClick(app->window(), Qt::Key_Tab);
    app->press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!search->hasActiveFocus());
    app->type(QStringLiteral("x"));
    QCOMPARE(search->property("text").toString(), QStringLiteral("Take 2"));
}

// The focused row goes from the list: the focus stays in the list on its neighbour, or, with no
// row left, goes back to the search.
void KeyboardTest::libraryFocusStaysOnANeighbour_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("focused");
    // "delete" or "rename" the focused row, through its dialog.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("lands");
    QTest::newRow("deleted from the middle") << 4 << "" << 1 << "delete"
                                             << "libraryRow1";
    QTest::newRow("deleted at the end") << 4 << "" << 3 << "delete"
                                        << "libraryRow2";
    QTest::newRow("renamed out of the search") << 4 << "Take" << 1 << "rename"
                                               << "libraryRow1";
    QTest::newRow("the only row deleted") << 1 << "" << 0 << "delete"
                                          << "librarySearch";
    QTest::newRow("the only match renamed") << 4 << "Take 3" << 0 << "rename"
                                            << "librarySearch";
}

void KeyboardTest::libraryFocusStaysOnANeighbour() {
    QFETCH(int, count);
    QFETCH(QString, search);
    QFETCH(int, focused);
    QFETCH(QString, change);
    QFETCH(QString, lands);
    const auto app = libraryWindow(RenderTable::wide, false, RenderTable::en, count);
    if (!search.isEmpty()) {
        app->press(Qt::Key_F, Qt::ControlModifier);
        app->type(search);
        QTRY_COMPARE(app->find(QStringLiteral("librarySearch"))->property("text").toString(),
                     search);
    }
    tabIntoRows(*app, false);
    for (int row = 0; row < focused; ++row)
        app->press(Qt::Key_Down);
    QTRY_COMPARE(focusedName(*app), libraryRow(false, focused));
    const QString title = app->find(libraryRow(false, focused))->property("title").toString();

    if (change == u"delete") {
        app->press(Qt::Key_Delete);
        QTRY_VERIFY(app->opened(QStringLiteral("deleteDialog")));
        while (focusedName(*app) != u"deleteConfirm")
            app->press(Qt::Key_Tab);
        app->press(Qt::Key_Space);
        QTRY_VERIFY(app->closed(QStringLiteral("deleteDialog")));
    } else {
        app->press(Qt::Key_F2);
        QTRY_VERIFY(app->opened(QStringLiteral("itemRenameDialog")));
        QTRY_COMPARE(focusedName(*app), QStringLiteral("itemRenameField"));
        QTest::keyClick(app->window(), Qt::Key_A, Qt::ControlModifier);
        app->type(QStringLiteral("Memo"));
        app->press(Qt::Key_Return);
        QTRY_VERIFY(app->closed(QStringLiteral("itemRenameDialog")));
    }
    QTRY_VERIFY([&] {
        const QList<LibraryItem> library = app->model().batch()->library();
        return std::none_of(library.begin(), library.end(),
                            [&](const LibraryItem& item) { return item.title == title; });
    }());
    QTRY_COMPARE(focusedName(*app), lands);
    if (lands != u"librarySearch")
        QVERIFY(ringShows(app->window()->activeFocusItem()));
}

void KeyboardTest::libraryRenders_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("menu");
    QTest::newRow("library-focus-list") << false << RenderTable::en << RenderTable::wide << false;
    QTest::newRow("library-focus-list-arabic")
        << false << RenderTable::ar << RenderTable::narrow << false;
    QTest::newRow("library-focus-grid") << true << RenderTable::en << RenderTable::narrow << false;
    QTest::newRow("library-focus-grid-arabic")
        << true << RenderTable::ar << RenderTable::wide << false;
    QTest::newRow("library-row-menu-arabic")
        << false << RenderTable::ar << RenderTable::wide << true;
}

// The second row focused by the keyboard, and on request its menu open by the Menu key.
void KeyboardTest::libraryRenders() {
    QFETCH(bool, grid);
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QFETCH(bool, menu);
    const auto app = libraryWindow(size, grid, language, 8);
    tabIntoRows(*app, grid);
    app->press(grid ? forward(language) : Qt::Key_Down);
    if (menu) {
        app->press(Qt::Key_Menu);
        QTRY_VERIFY(app->opened(QStringLiteral("itemMenu")));
    }
    app->render(QString::fromLatin1(QTest::currentDataTag()));
}

void KeyboardTest::editorKeys_data() {
    addEditorRows();
}

// A round of Tab goes through the editor as it reads: its bar, the sources (one stop), the form
// top to bottom, and the convert bar last. Switches and sliders show the app's ring, and a
// zoomed waveform scrolls by the arrows, left to right in every language.
void KeyboardTest::editorKeys() {
    QFETCH(QString, language);
    QTemporaryDir folder;
    const std::unique_ptr<AppHarness> window = openEditor(folder.path());
    if (QTest::currentTestFailed())
        return;
    const AppHarness& app = *window;

    const bool rightToLeft = language == QStringLiteral("ar");
    const QQuickItem* form = app.item(QStringLiteral("editorForm"));
    QVERIFY(tabTo(app, QStringLiteral("closeEditor")));
    QStringList stops;
    QList<const QQuickItem*> visited;
    for (app.press(Qt::Key_Tab); focusedName(app) != QStringLiteral("closeEditor");
         app.press(Qt::Key_Tab)) {
        const QQuickItem* focused = app.window()->activeFocusItem();
        const QString name = focused->objectName();
        QVERIFY2(!visited.contains(focused) && visited.size() < 100, qPrintable(name));
        if (!visited.isEmpty()) {
            const QQuickItem* previous = visited.last();
            QVERIFY2(editorArea(app, previous) <= editorArea(app, focused), qPrintable(name));
            if (editorArea(app, previous) == 2 && editorArea(app, focused) == 2)
                QVERIFY2(readsAfter(previous, focused, form, rightToLeft), qPrintable(name));
        }
        if (name == QStringLiteral("sourceRow0") || name == QStringLiteral("loopToggle") ||
            name == QStringLiteral("zoomSlider") || name == QStringLiteral("convertButton"))
            QVERIFY2(ringShows(focused), qPrintable(name));
        if (name == QStringLiteral("loopToggle") || name == QStringLiteral("zoomSlider")) {
            QVERIFY(focused->property("visualFocus").toBool());
            app.render(
                QStringLiteral("editor-focus-%1-%2")
                    .arg(name == QStringLiteral("loopToggle") ? "switch" : "slider", language));
        }
        visited.append(focused);
        stops.append(name);
    }
    const QStringList landmarks{
        "sourceRow0",      "mergeToggle", "skipBack",     "playButton", "skipForward",
        "speedPicker",     "loopToggle",  "zoomSlider",   "trimToggle", "advancedDisclosure",
        "outputNameField", "savePreset",  "convertButton"};
    qsizetype at = -1;
    for (const QString& landmark : landmarks) {
        const qsizetype found = stops.indexOf(landmark);
        QVERIFY2(found > at, qPrintable(landmark + QStringLiteral(" in ") + stops.join(u' ')));
        at = found;
    }
    QCOMPARE(stops.last(), QStringLiteral("convertButton"));
    QVERIFY(!stops.contains(QStringLiteral("sourceRow1")));
    // Shift+Tab goes the same way back.
    app.press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedName(app), QStringLiteral("convertButton"));
    app.press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedName(app), stops.at(stops.size() - 2));

    // Zoomed, the waveform is a stop of its own, before the transport.
    QVERIFY(tabTo(app, QStringLiteral("zoomSlider")));
    // Time runs left to right in every language, but the slider follows the reading direction.
    for (int step = 0; step < 5; ++step)
        app.press(rightToLeft ? Qt::Key_Left : Qt::Key_Right);
    QVERIFY(tabTo(app, QStringLiteral("audioWaveformScroller"), true));
    QVERIFY(ringShows(app.item(QStringLiteral("listenWaveform"))));
    QObject* scroller = app.find(QStringLiteral("audioWaveformScroller"));
    QCOMPARE(scroller->property("contentX").toDouble(), 0.0);
    app.press(Qt::Key_Right);
    const double scrolled = scroller->property("contentX").toDouble();
    QVERIFY(scrolled > 0);
    app.press(Qt::Key_Left);
    QVERIFY(scroller->property("contentX").toDouble() < scrolled);
}

void KeyboardTest::editorSourceRowKeys_data() {
    addEditorRows();
}

// The sources by keyboard: the arrows go from row to row, Alt with an arrow moves the row, Space
// selects, Enter opens its sheet, which the desktop's key for closing closes, and Delete removes.
void KeyboardTest::editorSourceRowKeys() {
    QTemporaryDir folder;
    const std::unique_ptr<AppHarness> window = openEditor(folder.path());
    if (QTest::currentTestFailed())
        return;
    const AppHarness& app = *window;
    const MediaSource first = app.model().sources().first();

    QVERIFY(tabTo(app, QStringLiteral("sourceRow0")));
    app.press(Qt::Key_Down);
    QCOMPARE(focusedName(app), QStringLiteral("sourceRow1"));
    QVERIFY(ringShows(app.window()->activeFocusItem()));
    app.press(Qt::Key_Up);
    QCOMPARE(focusedName(app), QStringLiteral("sourceRow0"));

    // The focus goes with the row it moves.
    app.press(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(app.model().sources().at(1).id, first.id);
    QCOMPARE(focusedName(app), QStringLiteral("sourceRow1"));

    app.press(Qt::Key_Space);
    QVERIFY(!app.model().selectedIDs().contains(first.id));
    app.press(Qt::Key_Space);
    QVERIFY(app.model().selectedIDs().contains(first.id));

    app.press(Qt::Key_Return);
    QTRY_VERIFY(app.opened(QStringLiteral("adjustmentSheet")));
    QCOMPARE(app.window()->findChild<EditorModel*>()->adjustingSourceId(), uuidText(first.id));
    pressStandard(app, QKeySequence::Close);
    QTRY_VERIFY(app.closed(QStringLiteral("adjustmentSheet")));
    QVERIFY(app.opened(QStringLiteral("editorSheet")));
    QTRY_COMPARE(focusedName(app), QStringLiteral("sourceRow1"));

    app.press(Qt::Key_Delete);
    QCOMPARE(app.model().sources().size(), 2);
    QVERIFY(std::none_of(app.model().sources().begin(), app.model().sources().end(),
                         [&](const MediaSource& source) { return source.id == first.id; }));
    QTRY_VERIFY(focusedName(app).startsWith(QStringLiteral("sourceRow")));
}

void KeyboardTest::editorShortcuts_data() {
    addEditorRows();
}

// Undo and redo by the desktop's keys change the recipe as the buttons do, while a text field
// with the keyboard keeps its own undo; the key for closing closes a dialog, the alert, a sheet
// over the editor and then the editor, each as its own Cancel, OK or Close does.
void KeyboardTest::editorShortcuts() {
    QTemporaryDir folder;
    const std::unique_ptr<AppHarness> window = openEditor(folder.path());
    if (QTest::currentTestFailed())
        return;
    const AppHarness& app = *window;
    const QQuickItem* undoButton = app.item(QStringLiteral("undoButton"));
    const QQuickItem* redoButton = app.item(QStringLiteral("redoButton"));

    QVERIFY(tabTo(app, QStringLiteral("trimToggle")));
    app.press(Qt::Key_Space);
    QVERIFY(app.model().recipe().range.has_value());
    for (const QKeySequence& redo : QKeySequence::keyBindings(QKeySequence::Redo)) {
        app.press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(!app.model().recipe().range, qPrintable(redo.toString()));
        QVERIFY(!undoButton->isEnabled() && redoButton->isEnabled());
        app.press(redo[0].key(), redo[0].keyboardModifiers());
        QVERIFY2(app.model().recipe().range.has_value(), qPrintable(redo.toString()));
        QVERIFY(undoButton->isEnabled() && !redoButton->isEnabled());
    }

    QVERIFY(tabTo(app, QStringLiteral("outputNameField")));
    QObject* field = app.window()->activeFocusItem();
    const QString name = field->property("text").toString();
    app.press(Qt::Key_X);
    QCOMPARE(field->property("text").toString(), name + QStringLiteral("x"));
    app.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->property("text").toString(), name);
    QVERIFY(app.model().recipe().range.has_value());

    // A preset saved by keyboard is a stop of its own, with its menu and its deletion.
    QVERIFY(tabTo(app, QStringLiteral("savePreset")));
    app.press(Qt::Key_Space);
    QTRY_VERIFY(app.opened(QStringLiteral("savePresetDialog")));
    QCOMPARE(focusedName(app), QStringLiteral("presetNameField"));
    for (const char key : {'T', 'a', 'l', 'k'})
        QTest::keyClick(app.window(), key);
    app.press(Qt::Key_Return);
    QTRY_VERIFY(app.closed(QStringLiteral("savePresetDialog")));
    QTRY_COMPARE(app.model().batch()->presets().size(), 1);
    QVERIFY(tabTo(app, QStringLiteral("preset.Talk"), true));
    QVERIFY(ringShows(app.window()->activeFocusItem()));
    app.press(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(app.opened(QStringLiteral("presetMenu.Talk")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("presetMenu.Talk")));
    QTRY_COMPARE(focusedName(app), QStringLiteral("preset.Talk"));
    app.press(Qt::Key_Delete);
    QTRY_VERIFY(app.model().batch()->presets().isEmpty());

    QVERIFY(tabTo(app, QStringLiteral("savePreset")));
    app.press(Qt::Key_Space);
    QTRY_VERIFY(app.opened(QStringLiteral("savePresetDialog")));
    app.press(Qt::Key_D);
    pressStandard(app, QKeySequence::Close);
    QTRY_VERIFY(app.closed(QStringLiteral("savePresetDialog")));
    QVERIFY(app.model().batch()->presets().isEmpty());
    QVERIFY(app.opened(QStringLiteral("editorSheet")));

    app.model().setError(QStringLiteral("Disk trouble"));
    QTRY_VERIFY(app.opened(QStringLiteral("editorErrorAlert")));
    pressStandard(app, QKeySequence::Close);
    QTRY_VERIFY(app.closed(QStringLiteral("editorErrorAlert")));
    QVERIFY(!app.model().error());
    QVERIFY(app.opened(QStringLiteral("editorSheet")));

    app.model().setShowQueue(true);
    QTRY_VERIFY(app.opened(QStringLiteral("editorQueueSheet")));
    pressStandard(app, QKeySequence::Close);
    QTRY_VERIFY(app.closed(QStringLiteral("editorQueueSheet")));
    QVERIFY(!app.model().showQueue());
    QVERIFY(app.opened(QStringLiteral("editorSheet")));

    pressStandard(app, QKeySequence::Close);
    QTRY_VERIFY(app.closed(QStringLiteral("editorSheet")));
    QVERIFY(!app.model().showEditor());
}

QTEST_MAIN(KeyboardTest)

#include "tst_keyboard.moc"
