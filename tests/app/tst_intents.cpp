/*
 * Drives the built command as a child process and checks its exit status, its two output streams
 * and what it leaves in the workspace. Before each data row, init() sets up a fresh home,
 * workspace and two-second song; the test then starts the program through runCommand(). In some
 * tests a RunningApp in this process claims the workspace first, so the command hands its request
 * over and this process's event loop has to answer it. Job states are read back from the saved
 * queue on disk with savedJobs(), which works the same whichever process did the conversion.
 */
#include "AwaitTask.h"
#include "BatchCoordinator.h"
#include "ImportService.h"
#include "IntentCommand.h"
#include "IsolatedHome.h"
#include "MediaFixtures.h"
#include "QueueDocuments.h"
#include "SingleInstance.h"
#include "TestFiles.h"
#include "Tone.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

// Resolved from the folder of the test binary, not the current folder, so the build tree must keep
// src/app in its place beside that folder.
QString program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/brevanta");
}

// One run of the command; the event loop keeps turning, so an owner in this process can answer.
struct Run {
    // Stays -1 when the command had to be killed or died of a signal, so neither can pass for an
    // exit code.
    int status = -1;
    QString out;
    QString err;
};

// Polls the process instead of blocking on it, because a blocking wait would stop the event loop
// that a RunningApp needs to answer the command. The whileRunning callback is called once, after
// the first 20 ms turn, and may itself wait. After two minutes the command is killed and the Run
// comes back with status -1 and no texts.
Run runCommand(const QStringList& arguments,
               const std::function<void(QProcess&)>& whileRunning = {},
               const QString& folder = QString()) {
    QProcess command;
    // With no folder given, the command inherits the working directory of the test.
    command.setWorkingDirectory(folder);
    command.start(program(), arguments);
    command.waitForStarted();
    QElapsedTimer clock;
    clock.start();
    bool acted = false;
    while (command.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        QTest::qWait(20);
        if (whileRunning && !acted) {
            whileRunning(command);
            acted = true;
        }
    }
    Run run;
    if (command.state() != QProcess::NotRunning) {
        command.kill();
        command.waitForFinished();
        return run;
    }
    // A command that handles SIGINT and exits by itself keeps its own code here; one that the
    // signal kills gives -1. interruptCancels() depends on that difference.
    run.status = command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    run.out = QString::fromUtf8(command.readAllStandardOutput());
    run.err = QString::fromUtf8(command.readAllStandardError());
    return run;
}

SavedPreset preset(const QString& name, OutputFormat format) {
    SavedPreset saved;
    saved.name = name;
    saved.recipe.format = format;
    return saved;
}

// This process in the role of the running app: it owns the workspace and answers the commands.
struct RunningApp {
    // Building the object claims nothing yet: the test calls instance.start() itself and checks
    // that it became the owner.
    explicit RunningApp(const Workspace& workspace) : instance(workspace.root()), batch(workspace) {
        // The handler holds a pointer to this object, so the object has to stay where it was
        // built. That is why interruptCancels() constructs it in place with emplace().
        instance.setRequestHandler([this](QJsonObject request, std::stop_token cancel) {
            return IntentCommand::perform(batch, std::move(request), std::move(cancel));
        });
    }
    SingleInstance instance;
    BatchCoordinator batch;
};

// The saved queue; none before anything was queued.
QJsonArray savedJobs(const Workspace& workspace) {
    // Opens the file anew on each call, so the polling macros see changes written by other
    // processes. Content that doesn't parse gives an empty array, just as a file that can't be
    // opened does.
    QFile file(workspace.root() + u'/' + QueueDocuments::snapshotName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("jobs")).toArray();
}

} // namespace

class IntentsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so no row sees the settings, queue or library of
    // another. The home is replaced first because the fixtures are placed under its path.
    void init() {
        m_home.emplace();
        Workspace::live().prepare();
        m_fixtures.emplace(m_home->path());
        // 88200 frames at 44100 Hz make two seconds; the size limits in extractMakesMP3() are
        // built on that length.
        m_song = m_fixtures->write(QStringLiteral("song.wav"), MediaFixtures::Format::wav,
                                   makeTone(88200, 2, 44100, 440, 0.5f), 44100, 2);
    }

    void extractMakesMP3_data() {
        QTest::addColumn<QString>("defaultFormat");
        QTest::newRow("default settings") << "";
        QTest::newRow("default format wav") << "wav";
    }

    // The built-in recipe, whatever the settings say: MP3 at 192 kbit/s.
    void extractMakesMP3() {
        QFETCH(QString, defaultFormat);
        // The first row writes no setting at all. In the other, the settings object ends with this
        // block, and its destructor writes the value out before the command, a separate process,
        // starts.
        if (!defaultFormat.isEmpty()) {
            QSettings settings(QStringLiteral("Brevanta"), QStringLiteral("Brevanta"));
            settings.setValue(QStringLiteral("defaultFormat"), defaultFormat);
        }
        const Run run = runCommand({QStringLiteral("extract"), m_song});
        QCOMPARE(run.status, 0);
        const QString path = run.out.trimmed();
        // Standard output has to hold the path and nothing else but white space around it. As for
        // the size, 192000 / 8 * 2 gives 48000 bytes, inside the limits below, while 128 kbit/s
        // would give 32000 and fail.
        QVERIFY2(path.startsWith(Workspace::live().library() + u'/') && path.endsWith(u".mp3"),
                 qPrintable(path));
        // Two seconds at 192 kbit/s, not the 128 of other defaults.
        QVERIFY(QFileInfo(path).size() > 45000 && QFileInfo(path).size() < 55000);
    }

    void jsonAnswer() {
        QSettings(QStringLiteral("Brevanta"), QStringLiteral("Brevanta"))
            .setValue(QStringLiteral("defaultFormat"), QStringLiteral("wav"));
        // Three names that differ only in case or not at all. Asking for "voice" must give the wav
        // one: matching without regard to case would pick the m4a preset, and taking the last
        // match would pick the aiff one.
        Workspace::live().save(
            QList<SavedPreset>{preset(QStringLiteral("Voice"), OutputFormat::m4a),
                               preset(QStringLiteral("voice"), OutputFormat::wav),
                               preset(QStringLiteral("voice"), OutputFormat::aiff)},
            QueueDocuments::presetsName);
        // The source is passed as a file address here, where extractMakesMP3() passes a plain
        // path, so both spellings are covered.
        const Run run =
            runCommand({QStringLiteral("apply-profile"), QStringLiteral("--json"),
                        QStringLiteral("voice"), QUrl::fromLocalFile(m_song).toString()});
        QCOMPARE(run.status, 0);
        const QJsonObject answer = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(answer.value(QStringLiteral("contentType")).toString(),
                 QStringLiteral("audio/x-wav"));
        const QString fileName = answer.value(QStringLiteral("fileName")).toString();
        QVERIFY(fileName.startsWith(u"song-") && fileName.endsWith(u".wav"));
        // The path in the answer must be absolute and agree with the file name given beside it, so
        // a caller can use either one.
        QCOMPARE(answer.value(QStringLiteral("path")).toString(),
                 Workspace::live().library() + u'/' + fileName);
        QVERIFY(QFile::exists(answer.value(QStringLiteral("path")).toString()));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The number of wav files among the sources afterwards. It tells when the refusal came: 0
        // before the import, 1 after it.
        QTest::addColumn<int>("imported");
        // A placeholder, since Qt Test runs the data function before init() and the song of the
        // row doesn't exist yet. refusals() puts the real path in.
        const QString song = QStringLiteral("SONG");
        QTest::newRow("web address") << QStringList{"extract", "https://example.com/a.wav"}
                                     << "The source file is missing, or no file is selected." << 0;
        // Built-in presets are not saved ones, which the message has to make plain.
        QTest::newRow("unknown preset, checked before the import")
            << QStringList{"apply-profile", "balanced", song}
            << "Some settings are out of range or don’t work together.\n"
               "No saved preset is named “balanced”"
            << 0;
        QTest::newRow("several outputs, refused after the import")
            << QStringList{"apply-profile", "Both", song}
            << "Some settings are out of range or don’t work together." << 1;
        QTest::newRow("no file given") << QStringList{"extract"} << "Usage" << 0;
    }

    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(int, imported);
        SavedPreset both = preset(QStringLiteral("Both"), OutputFormat::mp3);
        // One main format and one extra make two outputs, which is what the "several outputs" row
        // needs to be refused.
        both.recipe.extraFormats = {OutputFormat::wav};
        const Workspace workspace = Workspace::live();
        workspace.save(QList<SavedPreset>{both}, QueueDocuments::presetsName);
        // Replaces the text inside any argument that contains it; rows without the placeholder
        // pass through unchanged.
        arguments.replaceInStrings(QStringLiteral("SONG"), m_song);

        const Run run = runCommand(arguments);
        QCOMPARE(run.status, IntentCommand::refused);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        const QStringList sources =
            TestFiles::entries(workspace.sources()).filter(QStringLiteral(".wav"));
        QCOMPARE(sources.size(), imported);
        // Even the row whose import went through must leave no job in the queue.
        QVERIFY(savedJobs(workspace).isEmpty());
    }

    // Where the app runs, it does the work and its queue shows the job.
    void handedToRunningApp() {
        const Workspace workspace = Workspace::live();
        RunningApp app(workspace);
        // Ownership is taken before the command starts, so that the command finds an owner to hand
        // its request to.
        QCOMPARE(app.instance.start(QStringList()), SingleInstance::Role::owner);
        BatchCoordinator& batch = app.batch;

        const Run run = runCommand({QStringLiteral("extract"), m_song});
        QCOMPARE(run.status, 0);
        QCOMPARE(batch.jobs().size(), 1);
        QCOMPARE(batch.library().size(), 1);
        // The command prints the path of the very item that this process's library now holds,
        // which shows that the work was done here.
        QCOMPARE(run.out.trimmed(), workspace.outputURL(batch.library().first()));

        // While that app converts, a command is refused at once and imports nothing.
        const QString longSong = writeLongSong(120);
        // The long song is imported and converted directly on the coordinator, without a command,
        // so the app is busy with work of its own when the next command arrives.
        ImportService importer(workspace);
        const MediaSource source = awaitTask(importer.importFile(QUrl::fromLocalFile(longSong)));
        std::stop_source stopLong;
        // The coroutine reaches its captures through this lambda object, which therefore has to
        // stay a named local for as long as the coroutine runs. Calling a temporary lambda would
        // leave the references dangling after the first suspension.
        const auto longJob = [&]() -> QCoro::Task<> {
            QCoro::Task<LibraryItem> conversion =
                batch.convertOne(source, ConversionRecipe(), stopLong.get_token());
            try {
                co_await conversion;
            } catch (const std::exception&) {
                // Stopped on purpose below.
            }
        };
        // A QCoro task starts as soon as it is called and returns here at its first suspension;
        // the event loop carries it on from there.
        const QCoro::Task<> running = longJob();
        // The command must not start before the job is active, or it could reach an idle app and
        // be accepted.
        QTRY_VERIFY_WITH_TIMEOUT(!batch.activeID().isNull(), 20000);
        // Counted after the long song was imported, so any later difference could come only from
        // the refused command.
        const int sourcesBefore = TestFiles::entries(workspace.sources()).size();
        const Run refused = runCommand({QStringLiteral("extract"), m_song});
        QCOMPARE(refused.status, IntentCommand::refused);
        QCOMPARE(TestFiles::entries(workspace.sources()).size(), sourcesBefore);
        // Waits for the job to end while the coordinator, the source and the stop source that it
        // uses still exist.
        stopLong.request_stop();
        QTRY_VERIFY_WITH_TIMEOUT(batch.activeID().isNull(), 20000);
    }

    void interruptCancels_data() {
        QTest::addColumn<bool>("appRuns");
        QTest::newRow("command alone") << false;
        QTest::newRow("command handed to the running app") << true;
    }

    // Ctrl-C while the command waits cancels its job, and says so, wherever the job runs.
    void interruptCancels() {
        QFETCH(bool, appRuns);
        // Five minutes of sound, to keep the conversion going until the signal arrives.
        const QString longSong = writeLongSong(300);
        const Workspace workspace = Workspace::live();
        // Left empty in the first row, where no owner exists and the command has to do the work
        // itself.
        std::optional<RunningApp> app;
        if (appRuns) {
            app.emplace(workspace);
            QCOMPARE(app->instance.start(QStringList()), SingleInstance::Role::owner);
        }
        const Run run = runCommand({QStringLiteral("extract"), longSong}, [&](QProcess& command) {
            // The signal waits for the job to be in the saved queue. Sent earlier, it could end
            // the command before there is a job whose cancelled state can be checked.
            QTRY_VERIFY_WITH_TIMEOUT(savedJobs(workspace).size() == 1, 60000);
            ::kill(pid_t(command.processId()), SIGINT);
        });
        QCOMPARE(run.status, IntentCommand::failed);
        QCOMPARE(run.err.trimmed(), QStringLiteral("The conversion was canceled."));
        // Polled, because with a running app the state is written by another process than the
        // command and may reach the disk after the command has left.
        QTRY_COMPARE_WITH_TIMEOUT(
            savedJobs(workspace).first().toObject().value(QStringLiteral("state")).toString(),
            QStringLiteral("cancelled"), 20000);
        QCOMPARE(savedJobs(workspace).size(), 1);
        // A cancelled job leaves neither a finished output in the library nor a partly written mp3
        // in the temporary folder.
        QVERIFY(TestFiles::entries(workspace.library()).isEmpty());
        QVERIFY(TestFiles::entries(workspace.temporary()).filter(QStringLiteral(".mp3")).isEmpty());
    }

    void commandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("outputs");
        const int refused = IntentCommand::refused;
        // The same text is expected on standard output when help is asked for and on standard
        // error when the command line is refused.
        const QString usage = QStringLiteral("Usage: brevanta");
        const QString json = QStringLiteral("\"contentType\":\"audio/mpeg\"");
        // A bare name, found through the working directory that commandLines() gives the command.
        const QString song = QStringLiteral("song.wav");
        QTest::newRow("help") << QStringList{"--help"} << 0 << usage << "" << 0;
        QTest::newRow("help after a command")
            << QStringList{"extract", song, "--help"} << 0 << usage << "" << 0;
        QTest::newRow("version") << QStringList{"--version"} << 0 << "brevanta 1."
                                 << "" << 0;
        QTest::newRow("json first")
            << QStringList{"--json", "extract", song} << 0 << json << "" << 1;
        QTest::newRow("json last")
            << QStringList{"extract", song, "--json"} << 0 << json << "" << 1;
        QTest::newRow("file name with a dash after --")
            << QStringList{"extract", "--", "-take.wav"} << 0 << "/-take-"
            << "" << 1;
        // The part before the colon looks like the scheme of an address, yet an existing file of
        // that name has to be taken as a file.
        QTest::newRow("relative name with a colon")
            << QStringList{"extract", "Live:Berlin.wav"} << 0 << "/Live"
            << "" << 1;
        // Again a placeholder, because the folder of the fixtures isn't known until init() has
        // run.
        QTest::newRow("file address of a name with a colon")
            << QStringList{"extract", "LIVE_BERLIN_URL"} << 0 << "/Live"
            << "" << 1;
        QTest::newRow("unknown option alone")
            << QStringList{"--bogus"} << refused << "" << usage << 0;
        QTest::newRow("unknown short option before a file")
            << QStringList{"-x", song} << refused << "" << usage << 0;
        QTest::newRow("unknown option in a command")
            << QStringList{"extract", "--fast", song} << refused << "" << usage << 0;
        QTest::newRow("dash name without --")
            << QStringList{"extract", "-take.wav"} << refused << "" << usage << 0;
        QTest::newRow("json without a command")
            << QStringList{"--json", song} << refused << "" << usage << 0;
    }

    // Options go anywhere; none is ever taken for a file, and none opens a window.
    void commandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, outputs);
        const QString colonName = m_fixtures->path(QStringLiteral("Live:Berlin.wav"));
        // Both copies are made for every row, so a refused "-take.wav" is refused for its dash and
        // not because the file is missing.
        QVERIFY(QFile::copy(m_song, colonName));
        QVERIFY(QFile::copy(m_song, m_fixtures->path(QStringLiteral("-take.wav"))));
        arguments.replaceInStrings(QStringLiteral("LIVE_BERLIN_URL"),
                                   QUrl::fromLocalFile(colonName).toString());
        const Workspace workspace = Workspace::live();
        RunningApp app(workspace);
        QCOMPARE(app.instance.start(QStringList()), SingleInstance::Role::owner);
        // Records from here on, so that the check below sees any request to open something that
        // the command sends to the app.
        const QSignalSpy opened(&app.instance, &SingleInstance::opened);

        // The command runs in the folder of the song while this process stays in its own. Relative
        // names must thus be resolved against the command's folder, although the app does the
        // conversion.
        const Run run = runCommand(arguments, {}, QFileInfo(m_song).absolutePath());
        QCOMPARE(run.status, status);
        // The two texts are compared differently: an empty expected output demands that nothing
        // was printed, while an empty expected error accepts any text.
        QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.contains(out), qPrintable(run.out));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QCOMPARE(opened.count(), 0);
        // Rows that print help, the version or a refusal must leave the app's library empty.
        QCOMPARE(app.batch.library().size(), outputs);
    }

    // A polite kill ends the app as closing its window does: the conversion in hand stops as an
    // interrupted job and leaves no work file behind.
    void terminatedAppInterruptsItsJob() {
        const Workspace workspace = Workspace::live();
        ConversionJob earlier;
        {
            ImportService importer(workspace);
            // Ten minutes of sound, so that this job is still converting when the app is told to
            // quit.
            earlier.sources = {
                awaitTask(importer.importFile(QUrl::fromLocalFile(writeLongSong(600))))};
        }
        // Written before the app starts, so the app finds this job already waiting in its queue.
        QueueDocuments::saveSnapshot(workspace, {earlier}, {});
        QProcess app;
        app.start(program(), QStringList());
        QVERIFY(app.waitForStarted());
        // The lock file shows that the app has taken the workspace. Without this wait the command
        // would race the app's start.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(workspace.root() + QStringLiteral("/brevanta.lock")),
                                 20000);
        // A command starts the queue, whose earlier job then runs first.
        QProcess command;
        command.start(program(), {QStringLiteral("extract"), m_song});
        QTRY_COMPARE_WITH_TIMEOUT(
            savedJobs(workspace).first().toObject().value(QStringLiteral("state")).toString(),
            QStringLiteral("converting"), 60000);
        // The work file has to exist at this point; otherwise its absence after the exit would
        // prove nothing about the clean-up.
        QTRY_VERIFY_WITH_TIMEOUT(
            !TestFiles::entries(workspace.temporary()).filter(QStringLiteral(".mp3")).isEmpty(),
            60000);
        // The command leaves first, so that its request is settled (its job, queued behind, is
        // cancelled) and only the end of the app is left to test.
        command.kill();
        command.waitForFinished();
        // The killed command had no chance to send a cancellation, so the app must notice by
        // itself that the command is gone. Its job is the last entry, behind the earlier one.
        QTRY_COMPARE_WITH_TIMEOUT(
            savedJobs(workspace).last().toObject().value(QStringLiteral("state")).toString(),
            QStringLiteral("cancelled"), 20000);
        // Only the command's own job was cancelled; the earlier one goes on, and is the conversion
        // in hand when the app is terminated.
        QCOMPARE(savedJobs(workspace).first().toObject().value(QStringLiteral("state")).toString(),
                 QStringLiteral("converting"));

        app.terminate();
        QVERIFY(app.waitForFinished(60000));
        // An app that simply died of the signal would not report a normal exit. The start of its
        // error output is shown if the check fails.
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
                 app.readAllStandardError().left(6000).constData());
        QVERIFY(TestFiles::entries(workspace.temporary()).filter(QStringLiteral(".mp3")).isEmpty());
        // Read after the process has ended, so this is the state a next start would find on disk.
        const QJsonObject job = savedJobs(workspace).first().toObject();
        QCOMPARE(job.value(QStringLiteral("state")).toString(), QStringLiteral("interrupted"));
        QCOMPARE(job.value(QStringLiteral("errorCode")).toString(), QStringLiteral("cancelled"));
        QVERIFY(TestFiles::entries(workspace.library()).isEmpty());
    }

private:
    // A stereo tone of the length, written by FFmpeg's own generator: long inputs need no samples
    // in memory here.
    QString writeLongSong(int seconds) const {
        // The generator gives one channel, which "-ac 2" turns into two. The file name is fixed,
        // so a test can have one long song at a time.
        return m_fixtures->ffmpeg(
            {"-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-ac",
             "2", "long.wav"});
    }

    // Declared before the fixtures and so destroyed after them, which keeps the folder they were
    // given in place until they are gone.
    std::optional<IsolatedHome> m_home;
    std::optional<MediaFixtures> m_fixtures;
    QString m_song;
};

// Runs on a QCoreApplication, so the test process itself needs no display.
QTEST_GUILESS_MAIN(IntentsTest)
#include "tst_intents.moc"
