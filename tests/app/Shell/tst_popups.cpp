/*
 * Raises the error alert and the editor sheet in a running app window and checks their layout,
 * keyboard focus, mirroring and closing. A test builds its own AppHarness, sets an error or the
 * editor flag on the model, and polls until the popup reports itself open. Input then goes in as
 * clicks, keys or a wheel event, and the model is read back to see that a dismissal also cleared
 * the state that opened the popup. The last test renders a small table of cases under their names.
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "Localization.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace {

// Scene coordinates make rectangles of items with different parents comparable with each other and
// with the window.
QRectF sceneArea(const QQuickItem* item) {
    return item->mapRectToScene(item->boundingRect());
}

// What LayoutMirroring reports for the item: its own setting or the one it inherits.
bool mirrored(QQuickItem* item) {
    // LayoutMirroring is an attached property, so its name resolves only with the item's QML
    // context. A property that can't be resolved would read as false.
    return QQmlProperty(item, QStringLiteral("LayoutMirroring.enabled"), qmlContext(item))
        .read()
        .toBool();
}

// Lines count from 1 and have no trailing newline. A count of 0 would give an empty string, which
// renders() takes as a request for the sheet.
QString failures(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Take %1.mov: this file cannot be read.").arg(i);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class PopupTest : public QObject {
    Q_OBJECT

private slots:
    void longAlertScrollsAboveItsButton();
    void alertOpensWithTheKeyboardOnItsButton();
    void popupsMirrorInRightToLeft_data();
    void popupsMirrorInRightToLeft();
    void sheetAskedForWhileClosingOpensAgain();
    void renders();
};

void PopupTest::longAlertScrollsAboveItsButton() {
    AppHarness app({400, 780});
    app.model().setError(failures(60));
    QTRY_VERIFY(app.opened(QStringLiteral("errorAlert")));
    QQuickItem* scroll = app.item(QStringLiteral("errorScroll"));
    QQuickItem* message = app.item(QStringLiteral("errorMessage"));
    QQuickItem* ok = app.item(QStringLiteral("errorAlertOK"));
    QVERIFY(scroll && message && ok);
    // The scene's origin is the window's top left corner, hence the rectangle at (0, 0).
    const QRectF window(QPointF(0, 0), app.window()->size());
    QVERIFY(window.contains(sceneArea(ok)));
    QVERIFY(window.contains(sceneArea(scroll)));
    QVERIFY(sceneArea(scroll).bottom() <= sceneArea(ok).top());
    // Sixty lines must overflow the visible area by a wide margin, or the wheel check below would
    // have nothing to scroll.
    QVERIFY(message->height() > 2 * scroll->height());

    // The wheel over the message scrolls it.
    auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
    QVERIFY(flickable);
    QCOMPARE(flickable->property("contentY").toReal(), 0.0);
    const QPointF centre = sceneArea(scroll).center();
    // An angle delta of -120 is one wheel notch towards the user, which moves the view down, so
    // contentY grows from 0.
    QWheelEvent wheel(centre, app.window()->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(app.window(), &wheel);
    QTRY_VERIFY(flickable->property("contentY").toReal() > 0);

    app.click(QStringLiteral("errorAlertOK"));
    QTRY_VERIFY(app.closed(QStringLiteral("errorAlert")));
    QVERIFY(!app.model().error());
}

void PopupTest::alertOpensWithTheKeyboardOnItsButton() {
    AppHarness app;
    app.model().setError(L(QStringLiteral("import.busy")));
    QTRY_VERIFY(app.opened(QStringLiteral("errorAlert")));
    // Focus must already be on the button, because the Space below is sent without a click first.
    QCOMPARE(app.window()->activeFocusItem(), app.item(QStringLiteral("errorAlertOK")));
    app.press(Qt::Key_Space);
    QTRY_VERIFY(app.closed(QStringLiteral("errorAlert")));
    QVERIFY(!app.model().error());

    // Escape closes it as well.
    app.model().setError(L(QStringLiteral("import.busy")));
    QTRY_VERIFY(app.opened(QStringLiteral("errorAlert")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("errorAlert")));
    QVERIFY(!app.model().error());
}

void PopupTest::popupsMirrorInRightToLeft_data() {
    // "alert" picks the popup and the model call that opens it; "inside" names an item in that
    // popup whose mirroring is read.
    QTest::addColumn<bool>("alert");
    QTest::addColumn<QString>("inside");
    QTest::newRow("alert") << true << "errorMessage";
    QTest::newRow("editor sheet") << false << "editorView";
}

void PopupTest::popupsMirrorInRightToLeft() {
    QFETCH(bool, alert);
    QFETCH(QString, inside);
    const QString popup = alert ? QStringLiteral("errorAlert") : QStringLiteral("editorSheet");
    AppHarness app;
    app.settings().setLanguage(QStringLiteral("ar"));
    if (alert)
        app.model().setError(L(QStringLiteral("import.busy")));
    else
        app.model().setShowEditor(true);
    QTRY_VERIFY(app.opened(popup));
    QVERIFY(mirrored(app.item(inside)));
    if (alert) {
        for (const QString& text : {QStringLiteral("errorTitle"), QStringLiteral("errorMessage")})
            QCOMPARE(app.find(text)->property("effectiveHorizontalAlignment").toInt(),
                     int(Qt::AlignRight));
    }

    // The popup is still open here, so the change has to reach items already on screen.
    app.settings().setLanguage(QStringLiteral("en"));
    QTRY_VERIFY(!mirrored(app.item(inside)));
}

void PopupTest::sheetAskedForWhileClosingOpensAgain() {
    AppHarness app;
    app.model().setShowEditor(true);
    QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    app.press(Qt::Key_Escape);
    // A handed-over import finishes while the sheet is still closing.
    QVERIFY(!app.opened(QStringLiteral("editorSheet")));
    // Neither open nor closed means the closing is under way. Both checks are immediate, since
    // polling would let it finish.
    QVERIFY(!app.closed(QStringLiteral("editorSheet")));
    app.model().setShowEditor(true);
    // Judging only after everything has settled catches a late end of the closing that would hide
    // the sheet or clear the flag again.
    QTRY_VERIFY(app.settled());
    QVERIFY(app.opened(QStringLiteral("editorSheet")));
    QVERIFY(app.model().showEditor());

    // The user's own dismissal still closes it for good.
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("editorSheet")));
    QVERIFY(!app.model().showEditor());
}

void PopupTest::renders() {
    struct Case {
        QString name;
        QSize size;
        QString appearance;
        QString language;
        // An empty error selects the editor sheet, any other text the alert.
        QString error;
    };
    const QList<Case> cases{
        {QStringLiteral("alert-long-narrow-light"), {400, 780}, "light", "en", failures(60)},
        {QStringLiteral("alert-wide-arabic"), {1040, 740}, "light", "ar", failures(3)},
        {QStringLiteral("sheet-wide-dark"), {1040, 740}, "dark", "en", {}},
        {QStringLiteral("sheet-narrow-arabic"), {400, 780}, "dark", "ar", {}},
    };
    for (const Case& c : cases) {
        AppHarness app(c.size);
        app.settings().setAppearance(c.appearance);
        app.settings().setLanguage(c.language);
        if (c.error.isEmpty())
            app.model().setShowEditor(true);
        else
            app.model().setError(c.error);
        app.render(c.name);
    }
}

// This supplies main(). The .moc include after it is needed because the Q_OBJECT class is declared
// in a .cpp file.
QTEST_MAIN(PopupTest)

#include "tst_popups.moc"
