#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "AwaitTask.h"
#include "EditorModel.h"
#include "MediaFixtures.h"
#include "Tone.h"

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

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void tabVisitsControlsInReadingOrder_data();
    void tabVisitsControlsInReadingOrder();
    void renders();
    void trimHandleKeys_data();
    void trimHandleKeys();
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

QTEST_MAIN(KeyboardTest)

#include "tst_keyboard.moc"
