#include "AppHarness.h"
#include "AppModel.h"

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

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void tabVisitsControlsInReadingOrder_data();
    void tabVisitsControlsInReadingOrder();
    void pagesKeepTheFocusedControlInView_data();
    void pagesKeepTheFocusedControlInView();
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
