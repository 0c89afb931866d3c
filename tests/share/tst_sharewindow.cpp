/*
 * Shares one file per data row through a real ShareController and the real QML window, and checks
 * what the window shows before, during and after. outcome_data supplies the rows, and outcome
 * fills their blank expectations from ShareTexts. It then loads the window, checks its importing
 * state, starts the import and waits for the status text to change. Layout, screenshot and the
 * closing button are checked last, because they need the final texts in place.
 */
#include "ShareController.h"
#include "TestFiles.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

// The share window in the real QML engine: what the person reads, and the button that closes it.
class ShareWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Quick Controls takes its style before the first QML that imports Controls is loaded, so
    // this is set once, ahead of every test.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // The program sets it as its windows' icon; it must be there and drawable.
    void iconShips() {
        // A missing or unreadable SVG gives a null image. One that loads but draws nothing gives
        // transparent pixels, which the alpha check catches.
        const QImage icon = QIcon(QStringLiteral(":/share/brevanta.svg")).pixmap(64).toImage();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.pixelColor(32, 32).alpha() > 0);
    }

    void outcome_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("button");
        QTest::newRow("received")
            << "en"
            << "song.mp3" << QByteArray("data")
            << "Files received. Brevanta adds them when you next open it or switch to it."
            << ""
            << "Done";
        QTest::newRow("unavailable")
            << "en"
            << "a.txt" << QByteArray("data") << "These files couldn’t be added to Brevanta."
            << "None of them is an audio or video file."
            << "Close";
        // Named like the received file but without content, so the reason must be the one about
        // size, not the one about file type.
        QTest::newRow("unavailable, empty file")
            << "en"
            << "song.mp3" << QByteArray() << "These files couldn’t be added to Brevanta."
            << "Empty files, folders and files over 500 MB can’t be shared."
            << "Close";
        // Texts in the language's own words, and a long reason that must wrap.
        QTest::newRow("received-arabic") << "ar-EG"
                                         << "song.mp3" << QByteArray("data") << ""
                                         << ""
                                         << "";
        // The reason here is a key, which outcome() replaces with the German text. The blank
        // status and button are looked up as well.
        QTest::newRow("unavailable-german") << "de"
                                            << "song.mp3" << QByteArray() << ""
                                            << "share.reason.size"
                                            << "";
    }

    void outcome() {
        QFETCH(QString, language);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QFETCH(QString, button);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        TestFiles::write(path, content);
        // Decides which default texts and which way of closing apply: "data" in song.mp3 counts as
        // shared, the same bytes in a.txt or an empty song.mp3 do not.
        const bool shared = !content.isEmpty() && file.endsWith(u".mp3");
        const ShareTexts texts({language});
        // An empty text stands for the language's own; a key for the language's text of it.
        if (text.isEmpty())
            text = texts.text(shared ? QStringLiteral("share.received")
                                     : QStringLiteral("share.unavailable"));
        // A blank reason is not filled in, unlike the status and button: it means that no reason
        // may be shown, as in the Arabic row.
        if (reason.startsWith(u"share."))
            reason = texts.text(reason);
        if (button.isEmpty())
            button = texts.text(shared ? QStringLiteral("done") : QStringLiteral("close"));

        // Declared before the engine and so destroyed after it, which keeps the object behind the
        // "share" property alive while the QML is torn down. The inbox lies in the temporary
        // directory and goes with it.
        ShareController controller(ShareImporter(dir.filePath(QStringLiteral("Inbox"))),
                                   ShareTexts({language}));
        QQmlApplicationEngine engine;
        // Set before load(), because the window's bindings look up "share" as they are created.
        engine.rootContext()->setContextProperty(QStringLiteral("share"), &controller);
        engine.load(QUrl(QStringLiteral("qrc:/share/ShareWindow.qml")));
        // After a failed load there are no root objects; value(0) then gives null and the check
        // below fails, where indexing would assert.
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        QVERIFY(window);
        auto* label = window->findChild<QQuickItem*>(QStringLiteral("statusLabel"));
        auto* reasonLabel = window->findChild<QQuickItem*>(QStringLiteral("reasonLabel"));
        auto* done = window->findChild<QQuickItem*>(QStringLiteral("doneButton"));
        QVERIFY(label && reasonLabel && done);
        // The import has not been started yet, so the window must still show the importing text
        // and no button.
        QCOMPARE(label->property("text").toString(), texts.text(QStringLiteral("importing")));
        QCOMPARE(controller.rightToLeft(), language.startsWith(u"ar"));
        QVERIFY(!done->isVisible());

        controller.start({path});
        // Runs the event loop until the status changes. The checks after it do not wait, so reason
        // and button must be up to date by the time the status is.
        QTRY_COMPARE(label->property("text").toString(), text);
        QCOMPARE(reasonLabel->property("text").toString(), reason);
        QCOMPARE(reasonLabel->isVisible(), !reason.isEmpty());
        QVERIFY(done->isVisible());
        QCOMPARE(done->property("text").toString(), button);
        QVERIFY(done->height() >= 44);
        // The app's accent, not Material's own pink.
        const QQuickItem* background = done->property("background").value<QQuickItem*>();
        QCOMPARE(background->property("color").value<QColor>().name(), QStringLiteral("#067582"));
        // Key events reach the button only in an active window, so the Space press further down
        // depends on this.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Nothing is cut off: every line fits inside the window.
        for (const QQuickItem* item : {label, reasonLabel, done}) {
            // Scene coordinates start at the window content's top left corner, so they compare
            // directly with its width and height.
            const QRectF inWindow = item->mapRectToScene(item->boundingRect());
            QVERIFY2(inWindow.top() >= 0 && inWindow.bottom() <= window->height() &&
                         inWindow.left() >= 0 && inWindow.right() <= window->width(),
                     qPrintable(item->objectName()));
        }
        // Waits for pending layout work so that the image shows the settled window. It is saved in
        // the working directory under the row's name, such as share-window-received-arabic.png.
        QVERIFY(QQuickTest::qWaitForPolish(window));
        window->grabWindow().save(
            QStringLiteral("share-window-%1.png").arg(QTest::currentDataTag()));

        // Either outcome closes with the button, by mouse or by keyboard.
        QSignalSpy completed(&controller, &ShareController::completed);
        // Received files close by a click in the button's centre. The other rows press Space
        // without clicking first, which works only if the button already has the focus.
        if (shared)
            QTest::mouseClick(
                window, Qt::LeftButton, {},
                done->mapToScene(QPointF(done->width() / 2, done->height() / 2)).toPoint());
        else
            QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(completed.size(), 1);
    }
};

QTEST_MAIN(ShareWindowTest)
#include "tst_sharewindow.moc"
