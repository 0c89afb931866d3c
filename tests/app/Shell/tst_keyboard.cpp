#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "AwaitTask.h"
#include "BatchCoordinator.h"
#include "EditorModel.h"
#include "MediaFixtures.h"
#include "Tone.h"
#include "UuidText.h"

#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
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

// The first of the keys the platform gives a standard action.
void pressStandard(const AppHarness& app, QKeySequence::StandardKey action) {
    const QKeyCombination keys = QKeySequence(action)[0];
    app.press(keys.key(), keys.keyboardModifiers());
}

// Three short tones imported and selected, and the editor open over them with their waveform.
void openEditor(const AppHarness& app, const QString& folder) {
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
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    QTRY_VERIFY(app.shows(QStringLiteral("listenWaveform")));
    QTRY_COMPARE(
        app.find(QStringLiteral("listenWaveform"))->property("analysisProgress").toDouble(), 1.0);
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
    void renders();
    void editorKeys_data();
    void editorKeys();
    void editorSourceRowKeys_data();
    void editorSourceRowKeys();
    void editorShortcuts_data();
    void editorShortcuts();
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

void KeyboardTest::editorKeys_data() {
    addEditorRows();
}

// A round of Tab goes through the editor as it reads: its bar, the sources (one stop), the form
// top to bottom, and the convert bar last. Switches and sliders show the app's ring, and a
// zoomed waveform scrolls by the arrows, left to right in every language.
void KeyboardTest::editorKeys() {
    QFETCH(QString, language);
    QFETCH(QSize, size);
    AppHarness app(size);
    app.settings().setLanguage(language);
    QTemporaryDir folder;
    openEditor(app, folder.path());
    if (QTest::currentTestFailed())
        return;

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
    QFETCH(QString, language);
    QFETCH(QSize, size);
    AppHarness app(size);
    app.settings().setLanguage(language);
    QTemporaryDir folder;
    openEditor(app, folder.path());
    if (QTest::currentTestFailed())
        return;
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
    QFETCH(QString, language);
    QFETCH(QSize, size);
    AppHarness app(size);
    app.settings().setLanguage(language);
    QTemporaryDir folder;
    openEditor(app, folder.path());
    if (QTest::currentTestFailed())
        return;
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
