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

// The share window in the real QML engine: what the person reads, and the done button.
class ShareWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // The program sets it as its windows' icon; it must be there and drawable.
    void iconShips() {
        const QImage icon = QIcon(QStringLiteral(":/share/brevanta.svg")).pixmap(64).toImage();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.pixelColor(32, 32).alpha() > 0);
    }

    void outcome_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("withAudio");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("doneShown");
        QTest::newRow("received") << "en" << true
                                  << "Files received. Open Brevanta to convert them." << true;
        QTest::newRow("unavailable")
            << "en" << false << "These files couldn’t be added to Brevanta." << false;
        // An empty text stands for the language's own "share.received".
        QTest::newRow("received-arabic") << "ar-EG" << true << "" << true;
    }

    void outcome() {
        QFETCH(QString, language);
        QFETCH(bool, withAudio);
        QFETCH(QString, text);
        QFETCH(bool, doneShown);
        QTemporaryDir dir;
        const QString file =
            dir.filePath(withAudio ? QStringLiteral("song.mp3") : QStringLiteral("a.txt"));
        TestFiles::write(file, "data");

        ShareController controller(ShareImporter(dir.filePath(QStringLiteral("Inbox"))),
                                   ShareTexts({language}));
        QQmlApplicationEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("share"), &controller);
        engine.load(QUrl(QStringLiteral("qrc:/share/ShareWindow.qml")));
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        QVERIFY(window);
        auto* label = window->findChild<QQuickItem*>(QStringLiteral("statusLabel"));
        auto* done = window->findChild<QQuickItem*>(QStringLiteral("doneButton"));
        QVERIFY(label && done);
        const ShareTexts texts({language});
        QCOMPARE(label->property("text").toString(), texts.text(QStringLiteral("importing")));
        if (text.isEmpty())
            text = texts.text(QStringLiteral("share.received"));
        QCOMPARE(controller.rightToLeft(), language.startsWith(u"ar"));
        QVERIFY(!done->isVisible());

        controller.start({file});
        QTRY_COMPARE(label->property("text").toString(), text);
        QCOMPARE(done->isVisible(), doneShown);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        window->grabWindow().save(
            QStringLiteral("share-window-%1.png").arg(QTest::currentDataTag()));

        QSignalSpy completed(&controller, &ShareController::completed);
        if (doneShown) {
            QVERIFY(done->height() >= 44);
            // The app's accent, not Material's own pink.
            const QQuickItem* background = done->property("background").value<QQuickItem*>();
            QCOMPARE(background->property("color").value<QColor>().name(),
                     QStringLiteral("#067582"));
            QTest::mouseClick(
                window, Qt::LeftButton, {},
                done->mapToScene(QPointF(done->width() / 2, done->height() / 2)).toPoint());
        }
        QCOMPARE(completed.size(), doneShown ? 1 : 0);
    }
};

QTEST_MAIN(ShareWindowTest)
#include "tst_sharewindow.moc"
