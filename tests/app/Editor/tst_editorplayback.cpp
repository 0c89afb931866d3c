#include "EditorHarness.h"

#include <QFileInfo>
#include <QSignalSpy>

// Plays through the test run's own audio server (a null sink).
namespace {

// Every task of the editor, and every draft save, holds a copy of the workspace, and so of its
// disk, while it runs: back at the count of an idle model, none of them is left.
void waitForTasks(const EditorHarness& harness, long idle) {
    harness.model->finishDraftSaves();
    QTRY_COMPARE(harness.disk.use_count(), idle);
}

// The count once the coordinator's start, the editor's analysis and the draft saves are over.
void settle(EditorHarness& harness, long& idle) {
    QTRY_VERIFY(!harness.model->batch()->recovering());
    QTRY_COMPARE(harness.editor->listening()->waveFraction(), 1.0);
    harness.model->finishDraftSaves();
    idle = harness.disk.use_count();
}

} // namespace

class EditorPlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void playPauseSkipAndSpeed() {
        EditorHarness harness;
        const MediaSource tone = harness.import(QStringLiteral("tone.wav"), 10);
        EditorListeningModel& editor = *harness.open().listening();
        PlaybackService& player = *harness.model->playback();
        QSignalSpy loads(&player, &PlaybackService::loadedURLChanged);

        editor.togglePlay();
        QTRY_VERIFY(editor.playing());
        QCOMPARE(player.loadedURL(), harness.model->workspace().sourceURL(tone));
        editor.togglePlay();
        QTRY_VERIFY(!editor.playing());
        QCOMPARE(loads.count(), 1);

        editor.skipForward();
        QTRY_COMPARE(editor.position(), 10.0);
        QCOMPARE(editor.positionText(), QStringLiteral("0:10"));
        editor.seek(3);
        QTRY_COMPARE(editor.position(), 3.0);
        editor.skipBack();
        QTRY_COMPARE(editor.position(), 0.0);

        QCOMPARE(editor.speedTexts(), (QStringList{"0.5×", "0.75×", "1×", "1.5×", "2×"}));
        QCOMPARE(editor.speedIndex(), 2);
        editor.setSpeedIndex(0);
        QCOMPARE(player.rate(), 0.5f);
        editor.setLoop(true);
        QVERIFY(player.loop());
        QVERIFY(!harness.model->error());
    }

    // A press overtaken by another ends silently; only the last one plays.
    void twoQuickPressesPlayOnce() {
        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 10);
        EditorListeningModel& editor = *harness.open().listening();
        long idle = 0;
        settle(harness, idle);
        QSignalSpy loads(harness.model->playback(), &PlaybackService::loadedURLChanged);

        editor.togglePlay();
        editor.togglePlay();
        waitForTasks(harness, idle);
        QVERIFY(editor.playing());
        QCOMPARE(loads.count(), 1);
        QVERIFY(!harness.model->error());
    }

    // An Opus source plays through its preview, which takes a while to render: a press still
    // waiting for it when the editor goes, or shows another source, never starts playing.
    void pressDroppedWhileThePreviewRenders_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("editor closed") << "close";
        QTest::newRow("editor gone") << "destroy";
        QTest::newRow("other source") << "select";
    }

    void pressDroppedWhileThePreviewRenders() {
        QFETCH(QString, change);
        EditorHarness harness;
        const MediaSource other = harness.import(QStringLiteral("other.wav"), 2);
        const MediaSource opus =
            harness.import(QStringLiteral("tone.opus"), 2, 0.5f, MediaFixtures::Format::opus);
        harness.select({opus});
        EditorModel& editor = harness.open();
        long idle = 0;
        settle(harness, idle);
        PlaybackService& player = *harness.model->playback();

        harness.disk->holdNextSpaceCheck();
        editor.listening()->togglePlay();
        QTRY_VERIFY(harness.disk->gate.holding());
        if (change == u"close")
            editor.close();
        else if (change == u"destroy")
            harness.editor.reset();
        else
            harness.select({other});
        harness.disk->gate.open();
        waitForTasks(harness, idle);

        const QString preview = harness.model->workspace().cache() + QStringLiteral("/preview-") +
                                uuidText(opus.id) + QStringLiteral(".caf");
        QVERIFY(QFileInfo::exists(preview));
        QVERIFY(!player.isPlaying());
        QVERIFY(player.loadedURL().isEmpty());
        QVERIFY(!harness.model->error());
    }

    void opusPlaysThroughItsPreview() {
        EditorHarness harness;
        const MediaSource opus =
            harness.import(QStringLiteral("tone.opus"), 2, 0.5f, MediaFixtures::Format::opus);
        EditorListeningModel& editor = *harness.open().listening();
        editor.togglePlay();
        QTRY_VERIFY(editor.playing());
        QCOMPARE(harness.model->playback()->loadedURL(),
                 harness.model->workspace().cache() + QStringLiteral("/preview-") +
                     uuidText(opus.id) + QStringLiteral(".caf"));
    }
};

QTEST_MAIN(EditorPlaybackTest)
#include "tst_editorplayback.moc"
