#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "ExportCopier.h"
#include "FallbackChooser.h"
#include "Localization.h"
#include "MediaFixtures.h"
#include "QueueSnapshot.h"
#include "RenderTable.h"
#include "TestFiles.h"
#include "Tone.h"
#include "UuidText.h"

#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Room for the whole sheet, so that nothing a test clicks lies under the bottom bar.
const QSize tall(1040, 1200);

const QUuid itemId(QStringLiteral("{6F1D2C3B-4A59-4E8D-9C7B-1A2B3C4D5E6F}"));
const QString sheet = QStringLiteral("libraryResultSheet");

LibraryItem libraryItem(bool withLoudness) {
    LibraryItem item;
    item.id = itemId;
    // A space and an accent, which a file's address escapes.
    item.fileName = QStringLiteral("Café take-6F1D2C3B.wav");
    item.title = QStringLiteral("Take");
    item.format = OutputFormat::wav;
    item.duration = 3;
    item.bytes = 48'044;
    item.sampleRate = 8000;
    item.channels = 1;
    if (withLoudness)
        item.loudness = LoudnessReading{-14.24, -1.0};
    return item;
}

// A library of one item, with its file (a three-second tone) unless it was lost.
AppHarness::Prepare library(bool withLoudness, bool withFile = true) {
    return [=](const Workspace& workspace) {
        workspace.prepare();
        const LibraryItem item = libraryItem(withLoudness);
        if (withFile)
            MediaFixtures(workspace.library())
                .write(item.fileName, MediaFixtures::Format::wav,
                       makeTone(24'000, 1, 8000, 440, 0.5f), 8000, 1);
        workspace.save(QueueSnapshot{{}, {item}}, QStringLiteral("queue-library.json"));
    };
}

QString text(const AppHarness& app, const QString& name) {
    return app.find(name)->property("text").toString();
}

bool enabled(const AppHarness& app, const QString& name) {
    return app.item(name)->isEnabled();
}

// What an item's drag handed the desktop, read as the drag ends: the drag object goes at the next
// turn of the event loop.
class DragWatch : public QObject {
    Q_OBJECT

public:
    explicit DragWatch(QQuickItem* source) : m_source(source) {
        for (QObject* child : source->children()) {
            if (child->inherits("QQuickDragAttached"))
                connect(child, SIGNAL(dragFinished(Qt::DropAction)), this, SLOT(finished()));
            if (child->inherits("QQuickDragHandler"))
                m_handler = child;
        }
    }

    // The pointer is pulling the item, which starts its drag.
    bool pulled() const { return m_handler && m_handler->property("active").toBool(); }

    int drags = 0;
    QByteArray uriList;
    QStringList formats;
    Qt::DropActions supported;
    Qt::DropAction proposed = Qt::IgnoreAction;

private slots:
    void finished() {
        ++drags;
        const QDrag* drag = m_source->findChild<QDrag*>();
        QVERIFY(drag);
        uriList = drag->mimeData()->data(QStringLiteral("text/uri-list"));
        formats = drag->mimeData()->formats();
        supported = drag->supportedActions();
        proposed = drag->defaultAction();
    }

private:
    QQuickItem* m_source;
    QObject* m_handler = nullptr;
};

} // namespace

// The result sheet in the real window, opened from the library, over the test run's own audio
// server.
class ResultViewTest : public QObject {
    Q_OBJECT

private:
    // The item's result sheet, opened from its row in the library.
    void present(AppHarness& app) {
        app.model().setTab(2);
        app.click(QStringLiteral("libraryRow0"));
    }

    void open(AppHarness& app) {
        present(app);
        QTRY_VERIFY(app.opened(sheet));
    }

    QString file(const AppHarness& app) const {
        return app.model().workspace().outputURL(libraryItem(false));
    }

private slots:
    void init() {
        // No desktop services answer here.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }

    void showsTheItemAndListens() {
        AppHarness app(tall, library(true));
        open(app);
        QCOMPARE(text(app, "resultStatus"), L("output.ready"));
        QTRY_VERIFY(enabled(app, "resultListen"));
        QVERIFY(enabled(app, "saveToFiles"));
        QVERIFY(enabled(app, "share"));
        QCOMPARE(app.model().playback()->loadedURL(), file(app));
        QTRY_VERIFY(app.shows("resultWaveform"));
        QCOMPARE(text(app, "resultTitle"), QStringLiteral("Take"));
        QCOMPARE(text(app, "resultLoudness"), QStringLiteral("-14.2 LUFS"));
        QCOMPARE(text(app, "resultTruePeak"), QStringLiteral("-1.0 dBTP"));
        QVERIFY(app.shows("resultLoudnessNote"));

        QObject* slider = app.find(QStringLiteral("resultPosition"));
        QCOMPARE(slider->property("to").toDouble(), 3.0);
        app.click(QStringLiteral("resultListen"));
        QTRY_VERIFY(app.model().playback()->isPlaying());
        QCOMPARE(text(app, "resultListen"), L("pause"));
        QTRY_VERIFY(slider->property("value").toDouble() > 0);
        app.click(QStringLiteral("resultListen"));
        QTRY_VERIFY(!app.model().playback()->isPlaying());
        QCOMPARE(text(app, "resultListen"), L("listen.output"));
        // The slider moves the playhead.
        slider->setProperty("value", 2.5);
        QMetaObject::invokeMethod(slider, "moved");
        QTRY_COMPARE(app.model().playback()->position(), 2.5);
        QVERIFY(!app.model().error());
    }

    // Done, and the sheet closed any other way, stop the player.
    void leavingStopsPlayback_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("done") << "done";
        QTest::newRow("escape") << "escape";
    }

    void leavingStopsPlayback() {
        QFETCH(QString, way);
        AppHarness app(tall, library(false));
        open(app);
        QTRY_VERIFY(enabled(app, "resultListen"));
        app.click(QStringLiteral("resultListen"));
        QTRY_VERIFY(app.model().playback()->isPlaying());
        if (way == u"done")
            app.click(QStringLiteral("toolbarAction"));
        else
            app.press(Qt::Key_Escape);
        QTRY_VERIFY(app.closed(sheet));
        QVERIFY(!app.model().playback()->isPlaying());
        QVERIFY(app.model().playback()->loadedURL().isEmpty());
    }

    // The file plays as it is, whatever speed the editor listened at; that speed is the editor's
    // again once the sheet closes.
    void playsAtNormalSpeed() {
        AppHarness app(tall, library(false));
        app.model().playback()->setRate(2);
        open(app);
        QTRY_VERIFY(enabled(app, "resultListen"));
        app.click(QStringLiteral("resultListen"));
        QTRY_VERIFY(app.model().playback()->isPlaying());
        QCOMPARE(app.model().playback()->rate(), 1.0f);
        app.click(QStringLiteral("toolbarAction"));
        QTRY_VERIFY(app.closed(sheet));
        QCOMPARE(app.model().playback()->rate(), 2.0f);
    }

    // The file plays once: the editor's looping waits until the result leaves.
    void playsOnceWithoutLooping() {
        AppHarness app(tall, library(false));
        app.model().playback()->setLoop(true);
        open(app);
        QTRY_VERIFY(enabled(app, "resultListen"));
        app.model().playback()->seek(2.9);
        app.click(QStringLiteral("resultListen"));
        QTRY_VERIFY(app.model().playback()->isPlaying());
        QVERIFY(!app.model().playback()->loop());
        // At the end it pauses there rather than starting again.
        QTRY_VERIFY(!app.model().playback()->isPlaying());
        QVERIFY(app.model().playback()->position() > 2.5);
        app.click(QStringLiteral("toolbarAction"));
        QTRY_VERIFY(app.closed(sheet));
        QVERIFY(app.model().playback()->loop());
    }

    // Where the page scrolls, a drag along the position slider moves the playhead, and the page
    // stays where it was: with a mouse, and with a finger, which scrolls the page where it drags
    // anywhere else.
    void positionSliderDragsInAScrollingPage_data() {
        QTest::addColumn<bool>("touch");
        QTest::newRow("mouse") << false;
        QTest::newRow("touch") << true;
    }

    void positionSliderDragsInAScrollingPage() {
        QFETCH(bool, touch);
        AppHarness app({400, 640}, library(true));
        open(app);
        QTRY_VERIFY(enabled(app, "resultListen"));
        QQuickItem* scroller =
            app.item(QStringLiteral("resultScroll"))->property("contentItem").value<QQuickItem*>();
        const double end = scroller->property("contentHeight").toDouble() - scroller->height();
        QVERIFY(end > 0);
        scroller->setProperty("contentY", end);
        QQuickItem* slider = app.item(QStringLiteral("resultPosition"));
        QTRY_VERIFY(app.shows(QStringLiteral("resultPosition")) && app.settled());
        const double place = scroller->property("contentY").toDouble();
        const double left = slider->property("leftPadding").toDouble();
        const double right = slider->property("rightPadding").toDouble();
        const auto at = [&](double fraction) {
            const QQuickItem* handle = slider->property("handle").value<QQuickItem*>();
            const double travel = slider->width() - left - right - handle->width();
            return slider
                ->mapToScene({left + handle->width() / 2 + travel * fraction, slider->height() / 2})
                .toPoint();
        };
        static QPointingDevice* const finger = QTest::createTouchDevice();
        const auto press = [&](QPoint point) {
            if (touch)
                QTest::touchEvent(app.window(), finger).press(0, point);
            else
                QTest::mousePress(app.window(), Qt::LeftButton, {}, point);
        };
        const auto move = [&](QPoint point) {
            if (touch)
                QTest::touchEvent(app.window(), finger).move(0, point);
            else
                QTest::mouseMove(app.window(), point);
        };
        const auto release = [&](QPoint point) {
            if (touch)
                QTest::touchEvent(app.window(), finger).release(0, point);
            else
                QTest::mouseRelease(app.window(), Qt::LeftButton, {}, point);
        };
        press(at(0));
        // The hand slips downwards as the drag starts, where the page could follow it, then goes
        // along the slider.
        QPoint slip;
        for (int step = 1; step <= 4; ++step) {
            slip = QPoint(0, 4 * step);
            move(at(0) + slip + QPoint(step, 0));
        }
        constexpr int steps = 16;
        for (int step = 1; step <= steps; ++step)
            move(at(0.75 * step / steps) + slip);
        release(at(0.75) + slip);
        QTRY_VERIFY(qAbs(app.model().playback()->position() - 2.25) < 0.1);
        QCOMPARE(scroller->property("contentY").toDouble(), place);
    }

    // Right to left, the slider's handle runs the way the waveform's playhead does: left to
    // right.
    void positionRunsLeftToRightInArabic() {
        AppHarness app(tall, library(false));
        app.settings().setLanguage(QStringLiteral("ar"));
        open(app);
        QTRY_VERIFY(enabled(app, "resultListen"));
        app.model().playback()->seek(2.5);
        QQuickItem* slider = app.item(QStringLiteral("resultPosition"));
        QTRY_COMPARE(slider->property("value").toDouble(), 2.5);
        QTRY_VERIFY(app.settled());
        const QQuickItem* handle = slider->property("handle").value<QQuickItem*>();
        const double handleAt =
            (handle->mapToScene({handle->width() / 2, 0}).x() - slider->mapToScene({0, 0}).x()) /
            slider->width();
        // Five sixths of the way, from the left.
        QVERIFY2(handleAt > 0.7, qPrintable(QString::number(handleAt)));
    }

    void lostFileShowsTheLoadError() {
        AppHarness app(tall, library(true, false));
        open(app);
        QTRY_COMPARE(text(app, "resultStatus"), L("error.missingSource"));
        QVERIFY(!enabled(app, "resultListen"));
        QVERIFY(!enabled(app, "saveToFiles"));
        QVERIFY(!enabled(app, "share"));
        QVERIFY(!app.shows("resultWaveform"));
        QVERIFY(app.model().playback()->loadedURL().isEmpty());
        // The details still come from the item.
        QCOMPARE(text(app, "resultTitle"), QStringLiteral("Take"));
    }

    // Another screen taking the player cancels the load, which then shows nothing: no error, and
    // nothing enabled.
    void cancelledLoadShowsNothing() {
        AppHarness app(tall, library(false));
        present(app);
        app.model().playback()->stop();
        QTRY_VERIFY(app.opened(sheet));
        QCOMPARE(text(app, "resultStatus"), L("output.ready"));
        QVERIFY(!enabled(app, "resultListen"));
        QVERIFY(!app.model().error());
    }

    // Saving through the dialog, which opens in the Music folder with the file's name: the copy
    // lands beside a file of that name and the item is marked exported; a name typed in another
    // folder is the copy's name there; cancelling does nothing; a copy that fails shows its
    // reason and marks nothing.
    void savesACopy() {
        const QString taken = libraryItem(false).fileName;
        AppHarness app(tall, [&](const Workspace& workspace) {
            library(false)(workspace);
            const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
            const QString folder = QDir::cleanPath(config + QStringLiteral("/../Music"));
            TestFiles::write(folder + QLatin1Char('/') + taken, "someone else's");
            QDir().mkpath(folder + QStringLiteral("/Other"));
            TestFiles::write(config + QStringLiteral("/user-dirs.dirs"),
                             "XDG_MUSIC_DIR=\"" + folder.toUtf8() + "\"\n");
        });
        const QString destination =
            QDir::cleanPath(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/../Music");
        open(app);
        const auto save = [&](const std::function<void(QFileDialog*)>& choose) {
            app.click(QStringLiteral("saveToFiles"));
            QFileDialog* dialog = FallbackChooser::shown();
            QVERIFY(dialog);
            QCOMPARE(dialog->directory().absolutePath(), destination);
            QCOMPARE(FallbackChooser::nameField(dialog)->text(), taken);
            choose(dialog);
            QTRY_VERIFY(app.closed(QStringLiteral("exportFileDialog")));
        };
        const auto exported = [&] { return app.model().batch()->library().first().exported; };
        const QString numbered = ExportCopier::numberedName(taken, 2);
        const auto sorted = [](QStringList names) {
            names.sort();
            return names;
        };
        const auto listed = [&] { return sorted(TestFiles::entries(destination)); };

        save(FallbackChooser::cancel);
        QCOMPARE(listed(), sorted({QStringLiteral("Other"), taken}));
        QVERIFY(!exported());

        save(FallbackChooser::accept);
        QTRY_VERIFY(exported());
        QCOMPARE(listed(), sorted({QStringLiteral("Other"), numbered, taken}));
        QCOMPARE(TestFiles::read(destination + QLatin1Char('/') + numbered),
                 TestFiles::read(file(app)));
        QCOMPARE(TestFiles::read(destination + QLatin1Char('/') + taken), "someone else's");
        QVERIFY(!app.model().error());

        // A name typed without its extension, then another folder.
        QSignalSpy marked(app.model().batch(), &BatchCoordinator::libraryChanged);
        save([](QFileDialog* dialog) {
            FallbackChooser::typeName(dialog, QStringLiteral("Renamed Copy"));
            QVERIFY(FallbackChooser::enterFolder(dialog, QStringLiteral("Other")));
            FallbackChooser::accept(dialog);
        });
        const QString renamed =
            destination + QStringLiteral("/Other/Renamed Copy.") + QFileInfo(taken).suffix();
        QTRY_COMPARE(marked.count(), 1);
        QCOMPARE(TestFiles::read(renamed), TestFiles::read(file(app)));
        QVERIFY(!app.model().error());

        // A place that is gone by the time of the copy.
        marked.clear();
        save([](QFileDialog* dialog) {
            FallbackChooser::typeName(dialog, QStringLiteral("gone/Take.wav"));
            FallbackChooser::accept(dialog);
        });
        QTRY_VERIFY(app.opened(QStringLiteral("errorAlert")));
        const QString shown = text(app, "errorMessage");
        QVERIFY2(shown.contains(QDir::toNativeSeparators(destination + QStringLiteral("/gone"))),
                 qPrintable(shown));
        QVERIFY2(shown.contains(L("export.failed.missing")), qPrintable(shown));
        QCOMPARE(marked.count(), 0);
        QCOMPARE(listed(), sorted({QStringLiteral("Other"), numbered, taken}));
    }

    // The menu's copy puts the file's address on the clipboard; an entry whose desktop service
    // does not answer says so in the alert. Sharing marks nothing exported.
    void shareMenu() {
        AppHarness app(tall, library(false));
        open(app);
        QTRY_VERIFY(enabled(app, "share"));
        app.click(QStringLiteral("share"));
        QTRY_VERIFY(app.opened(QStringLiteral("shareMenu")));
        app.click(QStringLiteral("shareCopy"));
        QTRY_VERIFY(app.closed(QStringLiteral("shareMenu")));
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied->hasFormat(QStringLiteral("text/uri-list")));
        QCOMPARE(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(file(app))});

        const QList<std::pair<QString, QString>> unanswered{
            {"shareShowInFolder", "share.folder.unavailable"},
            {"shareOpenWith", "share.open.unavailable"}};
        for (const auto& [entry, key] : unanswered) {
            app.click(QStringLiteral("share"));
            QTRY_VERIFY(app.opened(QStringLiteral("shareMenu")));
            app.click(entry);
            QTRY_VERIFY(app.opened(QStringLiteral("errorAlert")));
            QCOMPARE(text(app, "errorMessage"), L(key));
            app.click(QStringLiteral("errorAlertOK"));
            QTRY_VERIFY(app.closed(QStringLiteral("errorAlert")));
        }
        QVERIFY(!app.model().batch()->library().first().exported);
    }

    // The title dragged out of the window hands over the library file as a copy: its escaped
    // address as a uri-list, which file managers and chats read, and copying as the only action.
    // Nothing is dragged while the file cannot be read. The platform here drops nowhere, so the
    // drag ends at once; what it carried is read as it ends.
    void titleDragsTheFileOutAsACopy_data() {
        QTest::addColumn<bool>("withFile");
        QTest::newRow("ready") << true;
        QTest::newRow("lost") << false;
    }

    void titleDragsTheFileOutAsACopy() {
        QFETCH(bool, withFile);
        AppHarness app(tall, library(false, withFile));
        open(app);
        if (withFile)
            QTRY_VERIFY(enabled(app, "resultListen"));
        else
            QTRY_COMPARE(text(app, "resultStatus"), L("error.missingSource"));
        QQuickItem* title = app.item(QStringLiteral("resultTitle"));
        DragWatch watch(title);
        QTRY_VERIFY(app.settled());
        const QPoint start = title->mapToScene(title->boundingRect().center()).toPoint();
        QTest::mousePress(app.window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(app.window(), start + QPoint(8 * step, 0));
        QCOMPARE(watch.pulled(), withFile);
        if (withFile)
            QTRY_COMPARE(watch.drags, 1);
        QTest::mouseRelease(app.window(), Qt::LeftButton, {}, start + QPoint(64, 0));
        if (!withFile) {
            QCOMPARE(watch.drags, 0);
            return;
        }
        QMimeData expected;
        expected.setUrls({QUrl::fromLocalFile(file(app))});
        QCOMPARE(watch.uriList, expected.data(QStringLiteral("text/uri-list")));
        QVERIFY(!watch.uriList.contains(' '));
        QCOMPARE(watch.formats, QStringList{QStringLiteral("text/uri-list")});
        QCOMPARE(watch.supported, Qt::DropActions(Qt::CopyAction));
        QCOMPARE(watch.proposed, Qt::CopyAction);
    }

    void renders_data() {
        RenderTable::addColumns();
        QTest::addColumn<bool>("withLoudness");
        QTest::addColumn<QString>("state");
        const QSize wide(1040, 900);
        const QSize narrow(400, 820);
        QTest::newRow("result-wide-loudness") << wide << "light"
                                              << "en" << true << "ready";
        QTest::newRow("result-narrow-no-loudness") << narrow << "light"
                                                   << "en" << false << "ready";
        QTest::newRow("result-narrow-loading") << narrow << "light"
                                               << "en" << true << "loading";
        QTest::newRow("result-narrow-error") << narrow << "light"
                                             << "en" << true << "lost";
        QTest::newRow("result-wide-arabic") << wide << "light"
                                            << "ar" << true << "ready";
        QTest::newRow("result-narrow-dark") << narrow << "dark"
                                            << "en" << true << "ready";
        QTest::newRow("result-narrow-german") << narrow << "light"
                                              << "de" << true << "ready";
        QTest::newRow("result-share-menu") << narrow << "light"
                                           << "en" << false << "share";
        QTest::newRow("result-share-menu-dark") << wide << "dark"
                                                << "ar" << false << "share";
    }

    void renders() {
        QFETCH(bool, withLoudness);
        QFETCH(QString, state);
        AppHarness app(RenderTable::size(), library(withLoudness, state != u"lost"));
        RenderTable::apply(app);
        present(app);
        if (state == u"loading")
            app.model().playback()->stop();
        QTRY_VERIFY(app.opened(sheet));
        if (state == u"ready" || state == u"share")
            QTRY_VERIFY(app.shows("resultWaveform"));
        if (state == u"lost")
            QTRY_COMPARE(text(app, "resultStatus"), L("error.missingSource"));
        if (state == u"share") {
            app.click(QStringLiteral("share"));
            QTRY_VERIFY(app.opened(QStringLiteral("shareMenu")));
        }
        app.render(QString::fromLatin1(QTest::currentDataTag()));
    }
};

QTEST_MAIN(ResultViewTest)

#include "tst_resultview.moc"
