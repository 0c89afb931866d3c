/*
 * Runs the real program as a child process and checks its exit status, its output and what it
 * leaves in the workspace: the saved queue, the imported sources and the converted files. For each
 * data row, init builds a fresh home with a two-second song, then the test may take the workspace
 * itself, so that the command has to hand its request over instead of doing the work alone. Such
 * an owner lives in this process and answers through the event loop, which is why runCommand waits
 * by turning that loop. Two tests block it on purpose, to play an app that is stuck or slow to
 * start. Saved state is read back from disk, since the writer may be another process.
 */
#include "AudioError.h"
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

#include <QCoroTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <chrono>
#include <csignal>
#include <list>

namespace {

// Found from the test binary's own folder, so a run may be given any working folder without losing
// the program.
QString program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/brevanta");
}

// One run of the command; the event loop keeps turning, so an owner in this process can answer.
struct Run {
    // Stays -1 when the command was killed at the deadline or crashed. A Unix exit code lies
    // between 0 and 255, so -1 can't be mistaken for one.
    int status = -1;
    QString out;
    QString err;
};

// Where no display can be reached; Qt aborts the program that tries.
QProcessEnvironment withoutDisplay() {
    // The platform is forced to xcb and both display variables are removed, so a run that sets up
    // the GUI aborts and comes back from runCommand as status -1 rather than as a normal exit
    // code.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Starts the program and polls it every 20 ms for up to 120 seconds. The polling must go through
// qWait: a blocking waitForFinished would keep an owner in this process from reading the request,
// and both sides would wait for each other. whileRunning is called once, after the first turn of
// the loop, and may turn the loop itself; the time it takes counts toward the 120 seconds.
Run runCommand(const QStringList& arguments,
               const std::function<void(QProcess&)>& whileRunning = {},
               const QString& folder = QString(),
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess command;
    command.setWorkingDirectory(folder);
    command.setProcessEnvironment(environment);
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
    // Past the deadline the command is killed and waited for, so no process outlives the call, and
    // the untouched Run goes back with status -1 and no output.
    if (command.state() != QProcess::NotRunning) {
        command.kill();
        command.waitForFinished();
        return run;
    }
    // An exit code has a meaning only after a normal exit; a process ended by a signal is reported
    // as -1.
    run.status = command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    run.out = QString::fromUtf8(command.readAllStandardOutput());
    run.err = QString::fromUtf8(command.readAllStandardError());
    return run;
}

// Sets the name and the main format; the rest of the recipe keeps its defaults, which callers
// change afterwards where a test needs it.
SavedPreset preset(const QString& name, OutputFormat format) {
    SavedPreset saved;
    saved.name = name;
    saved.recipe.format = format;
    return saved;
}

// An owner that takes a request and never answers it until the asker goes away.
enum class Work { none, running, ended };
// Writes its progress through the pointer, so the Work variable has to outlive the coroutine. The
// caller can tell a request that was taken (running) from one whose cancellation has arrived
// (ended).
QCoro::Task<QJsonObject> neverAnswers(std::stop_token cancel, Work* work) {
    *work = Work::running;
    // Looks at the token every 20 ms and gives the event loop back in between. It therefore moves
    // on only while that loop turns, and so does the noticing of a stop.
    while (!cancel.stop_requested())
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    *work = Work::ended;
    co_return QJsonObject();
}

// This process in the role of the running app: it owns the workspace and answers the commands.
struct RunningApp {
    // Sets up the handler but doesn't claim the workspace: the test calls instance.start() and
    // checks that it became the owner. The handler captures this, so the object must stay where it
    // was built; tests that need it only in some rows use std::optional::emplace, which builds it
    // in place.
    explicit RunningApp(const Workspace& workspace) : instance(workspace.root()), batch(workspace) {
        instance.setRequestHandler(
            [this](QJsonObject request, std::stop_token cancel, SingleInstance::Notice tell) {
                return IntentCommand::perform(batch, std::move(request), std::move(cancel),
                                              std::move(tell));
            });
    }
    SingleInstance instance;
    BatchCoordinator batch;
};

// The bytes as printf(1) writes them back: all but plain ASCII as octal escapes.
QByteArray printfEscaped(const QByteArray& bytes) {
    QByteArray escaped;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE9 is negative and would pass the test against
        // 0x80 as plain ASCII, hence the cast.
        const auto byte = uchar(c);
        // The backslash and the percent sign are special in a printf format and are escaped as
        // well. The octal number is padded to three digits because printf reads up to three, and a
        // digit that follows in the text would otherwise be drawn in. For example, 0xE9 is 233,
        // written \351, and % is 37, written \045.
        if (byte < 0x80 && c != '\\' && c != '%')
            escaped += c;
        else
            escaped += '\\' + QByteArray::number(byte, 8).rightJustified(3, '0');
    }
    return escaped;
}

// The saved queue; none before anything was queued.
QJsonArray savedJobs(const Workspace& workspace) {
    // Reads the file anew at each call, which lets tests poll it while another process writes. A
    // missing file, text that doesn't parse or an absent jobs entry gives an empty array, so a
    // polling check simply fails for that round and tries again.
    QFile file(workspace.root() + u'/' + QueueDocuments::snapshotName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("jobs")).toArray();
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot with the
// same name and _data. init runs before each row, after the _data slot has been called, so data
// rows can't use m_song.
class IntentsTest : public QObject {
    Q_OBJECT

private slots:
    // The home comes first, because the workspace is prepared and the fixtures are written inside
    // it. emplace destroys the previous home before it builds the next. sideBySideCommands also
    // calls this directly between its rounds.
    void init() {
        m_home.emplace();
        Workspace::live().prepare();
        m_fixtures.emplace(m_home->path());
        // 88200 frames at 44100 per second make two seconds of stereo, which the size and range
        // checks further down count on.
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
        // 192 kbit/s is 24,000 bytes a second, so two seconds come to about 48,000 bytes, inside
        // the bounds below. At 128 kbit/s the file would be about 32,000 bytes and fall under the
        // lower one.
        QFETCH(QString, defaultFormat);
        // The settings object lives in this block so that its destructor has written the value to
        // disk before the command, a separate process, starts and could read it.
        if (!defaultFormat.isEmpty()) {
            QSettings settings(QStringLiteral("Brevanta"), QStringLiteral("Brevanta"));
            settings.setValue(QStringLiteral("defaultFormat"), defaultFormat);
        }
        const Run run = runCommand({QStringLiteral("extract"), m_song});
        QCOMPARE(run.status, 0);
        const QString path = run.out.trimmed();
        QVERIFY2(path.startsWith(Workspace::live().library() + u'/') && path.endsWith(u".mp3"),
                 qPrintable(path));
        // Two seconds at 192 kbit/s, not the 128 of other defaults.
        QVERIFY(QFileInfo(path).size() > 45000 && QFileInfo(path).size() < 55000);
    }

    void jsonAnswer() {
        QSettings(QStringLiteral("Brevanta"), QStringLiteral("Brevanta"))
            .setValue(QStringLiteral("defaultFormat"), QStringLiteral("wav"));
        // Three presets differ by case or not at all. Asking for "voice" must give the WAV one: a
        // match that ignores case would stop at the M4A preset, and one that takes the last
        // duplicate would give AIFF.
        Workspace::live().save(
            QList<SavedPreset>{preset(QStringLiteral("Voice"), OutputFormat::m4a),
                               preset(QStringLiteral("voice"), OutputFormat::wav),
                               preset(QStringLiteral("voice"), OutputFormat::aiff)},
            QueueDocuments::presetsName);
        // The song goes in as a file address here, where other tests give a plain path; both forms
        // have to reach the same import.
        const Run run =
            runCommand({QStringLiteral("apply-profile"), QStringLiteral("--json"),
                        QStringLiteral("voice"), QUrl::fromLocalFile(m_song).toString()});
        QCOMPARE(run.status, 0);
        const QJsonObject answer = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(answer.value(QStringLiteral("contentType")).toString(),
                 QStringLiteral("audio/x-wav"));
        const QString fileName = answer.value(QStringLiteral("fileName")).toString();
        // The output keeps the stem of the source, followed by a dash and a part this test leaves
        // open.
        QVERIFY(fileName.startsWith(u"song-") && fileName.endsWith(u".wav"));
        QCOMPARE(answer.value(QStringLiteral("path")).toString(),
                 Workspace::live().library() + u'/' + fileName);
        QVERIFY(QFile::exists(answer.value(QStringLiteral("path")).toString()));
    }

    void presetNames_data() {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("extension");
        // The two spellings look the same and are canonically equivalent in Unicode, but QString's
        // == tells them apart: the composed one has four code units, the decomposed one five.
        const QString composed = QStringLiteral("Caf\u00e9");
        const QString decomposed = QStringLiteral("Cafe\u0301");
        // Each list names its presets in order; they make M4A, WAV and AIFF files in turn.
        QTest::newRow("exact name after an equivalent one")
            << QStringList{decomposed, composed} << composed << "wav";
        // With the row above, this shows that the exact name wins from either position. There the
        // equivalent M4A preset comes first, yet the answer must be WAV, so the search may not
        // stop at the first equivalent name.
        QTest::newRow("exact name before an equivalent one")
            << QStringList{decomposed, composed} << decomposed << "m4a";
        QTest::newRow("equivalent name stands in for a missing one")
            << QStringList{decomposed} << composed << "m4a";
    }

    void presetNames() {
        QFETCH(QStringList, saved);
        QFETCH(QString, asked);
        QFETCH(QString, extension);
        // The position in the list decides the format, so the extension of the output tells which
        // preset was picked. A row can name at most three presets; a fourth would read past the
        // end of the array.
        const std::array<OutputFormat, 3> formats{OutputFormat::m4a, OutputFormat::wav,
                                                  OutputFormat::aiff};
        QList<SavedPreset> presets;
        for (qsizetype i = 0; i < saved.size(); ++i)
            presets.append(preset(saved[i], formats[size_t(i)]));
        Workspace::live().save(presets, QueueDocuments::presetsName);

        const Run run = runCommand({QStringLiteral("apply-profile"), asked, m_song});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.trimmed().endsWith(u'.' + extension), qPrintable(run.out));
    }

    void unreadableName_data() {
        QTest::addColumn<bool>("asAddress");
        QTest::newRow("by name") << false;
        QTest::newRow("as a file address") << true;
    }

    // A good WAV whose name is Latin-1, not UTF-8: the name is what is wrong, and the message
    // says so and what to do.
    void unreadableName() {
        QFETCH(bool, asAddress);
        // In UTF-8 the byte 0xE9 opens a sequence of three, and the dot after it is no
        // continuation byte, so the name can't be decoded.
        const QByteArray name("Caf\xe9.wav");
        // The C function takes raw bytes. Qt's file classes take a QString, which can't carry this
        // name.
        QVERIFY(::rename(QFile::encodeName(m_song).constData(),
                         QFile::encodeName(m_home->path()).append('/').append(name).constData()) ==
                0);
        // A shell hands the name's bytes over as they are.
        const QByteArray argument = asAddress
                                        ? "file://" + QUrl::toPercentEncoding(m_home->path(), "/") +
                                              '/' + QUrl::toPercentEncoding(name)
                                        : name;
        // QProcess takes its arguments as QString and couldn't pass the raw bytes, so a shell
        // rebuilds them with printf from pure ASCII. In the script $0 is the program and $1 the
        // escaped argument; the percent signs of the file address are escaped too, or printf would
        // read them as conversions. exec puts the program in the shell's place, so the exit code
        // is its own.
        QProcess command;
        command.setWorkingDirectory(m_home->path());
        command.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("exec \"$0\" extract \"$(printf \"$1\")\""), program(),
                       QString::fromLatin1(printfEscaped(argument))});
        QVERIFY(command.waitForFinished(120000));
        QCOMPARE(command.exitCode(), IntentCommand::refused);
        QCOMPARE(QString::fromUtf8(command.readAllStandardError()).trimmed(),
                 QStringLiteral("This file’s name can’t be read because it isn’t valid UTF-8. "
                                "Rename the file, then try again."));
        // The refusal must come before the import: no source file may have been copied.
        QVERIFY(TestFiles::entries(Workspace::live().sources())
                    .filter(QStringLiteral(".wav"))
                    .isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("imported");
        // A placeholder, since the song doesn't exist yet when the rows are made; refusals() puts
        // the real path in its place.
        const QString song = QStringLiteral("SONG");
        const QString missing = QStringLiteral("This file doesn’t exist. It may have been moved, "
                                               "renamed or deleted.");
        QTest::newRow("web address") << QStringList{"extract", "https://example.com/a.wav"}
                                     << "The source file is missing, or no file is selected." << 0;
        QTest::newRow("missing file") << QStringList{"extract", "/nope.mp3"} << missing << 0;
        // The preset named here is itself one that gets refused, so the message about the file
        // shows that the file is looked at before the recipe is judged.
        QTest::newRow("missing file, as a file address")
            << QStringList{"apply-profile", "Both", "file:///nope.mp3"} << missing << 0;
        // Built-in presets are not saved ones, which the message has to make plain.
        QTest::newRow("unknown preset, checked before the import")
            << QStringList{"apply-profile", "balanced", song}
            << "No saved preset is named “balanced”. Only presets saved in Brevanta can be used, "
               "not the built-in ones."
            << 0;
        // The one row that expects an imported source: the preset exists, so the file is copied,
        // and the recipe with its extra format is turned down afterwards.
        QTest::newRow("several outputs, refused after the import")
            << QStringList{"apply-profile", "Both", song}
            << "Some settings are out of range or don’t work together." << 1;
        QTest::newRow("no file given") << QStringList{"extract"} << "Missing arguments." << 0;
    }

    // The reason comes first, on a line of its own.
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(int, imported);
        // MP3 with WAV as an extra format, more than a command can give back. It is saved for
        // every row, so the unknown-preset row asks for a name missing from a list that isn't
        // empty.
        SavedPreset both = preset(QStringLiteral("Both"), OutputFormat::mp3);
        both.recipe.extraFormats = {OutputFormat::wav};
        const Workspace workspace = Workspace::live();
        workspace.save(QList<SavedPreset>{both}, QueueDocuments::presetsName);
        arguments.replaceInStrings(QStringLiteral("SONG"), m_song);

        const Run run = runCommand(arguments);
        QCOMPARE(run.status, IntentCommand::refused);
        // Compares the first line alone; more text may follow it, such as how to use the command.
        QCOMPARE(run.err.section(u'\n', 0, 0), message);
        QVERIFY(run.out.isEmpty());
        const QStringList sources =
            TestFiles::entries(workspace.sources()).filter(QStringLiteral(".wav"));
        QCOMPARE(sources.size(), imported);
        // A refused command leaves no job behind, not even where its source was imported.
        QVERIFY(savedJobs(workspace).isEmpty());
    }

    // Where the app runs, it does the work and its queue shows the job.
    void handedToRunningApp() {
        const Workspace workspace = Workspace::live();
        RunningApp app(workspace);
        // The workspace has to be owned before the command starts, otherwise the command would
        // find it free and do the work in its own process.
        QCOMPARE(app.instance.start(QStringList()), SingleInstance::Role::owner);
        BatchCoordinator& batch = app.batch;

        const Run run = runCommand({QStringLiteral("extract"), m_song});
        QCOMPARE(run.status, 0);
        // This coordinator lives in the test process, so a job and an item here prove that the
        // request came over and wasn't converted by the command itself.
        QCOMPARE(batch.jobs().size(), 1);
        QCOMPARE(batch.library().size(), 1);
        QCOMPARE(run.out.trimmed(), workspace.outputURL(batch.library().first()));

        // While that app converts, a command is refused at once and imports nothing.
        const QString longSong = writeLongSong(120);
        ImportService importer(workspace);
        const MediaSource source =
            awaitTask(importer.importFile(QUrl::fromLocalFile(longSong)), longTaskDeadline);
        std::stop_source stopLong;
        // A lambda that is a coroutine reads its captures through the lambda object even after it
        // is suspended. It is therefore kept in a named variable, and what it refers to (batch,
        // source, stopLong) must last until the conversion has ended.
        const auto longJob = [&]() -> QCoro::Task<> {
            QCoro::Task<LibraryItem> conversion =
                batch.convertOne(source, ConversionRecipe(), stopLong.get_token());
            try {
                co_await conversion;
            } catch (const std::exception&) {
                // Stopped on purpose below.
            }
        };
        const QCoro::Task<> running = longJob();
        // The command below must meet a busy coordinator, so wait until a job is really active.
        QTRY_VERIFY_WITH_TIMEOUT(!batch.activeID().isNull(), 20000);
        const int sourcesBefore = TestFiles::entries(workspace.sources()).size();
        const Run refused = runCommand({QStringLiteral("extract"), m_song});
        QCOMPARE(refused.status, IntentCommand::refused);
        QCOMPARE(refused.err.trimmed(),
                 QStringLiteral("Brevanta is busy converting another file. Try again once it has "
                                "finished."));
        QCOMPARE(TestFiles::entries(workspace.sources()).size(), sourcesBefore);
        // Stop the long job and turn the loop until the coordinator is idle, so the coroutine
        // isn't left using locals of this test after it returns.
        stopLong.request_stop();
        QTRY_VERIFY_WITH_TIMEOUT(batch.activeID().isNull(), 20000);
    }

    void pipelineFailureIsBooked_data() {
        QTest::addColumn<bool>("appRuns");
        QTest::newRow("command alone") << false;
        QTest::newRow("command handed to the running app") << true;
    }

    // A job the conversion itself fails is stored as failed with the pipeline's code, not as
    // cancelled, wherever it runs.
    void pipelineFailureIsBooked() {
        QFETCH(bool, appRuns);
        const Workspace workspace = Workspace::live();
        // The range is well formed in itself and so passes as a recipe. It starts at 10 seconds,
        // past the end of the song, and fails once the job has been booked.
        SavedPreset late = preset(QStringLiteral("Late"), OutputFormat::mp3);
        // The song lasts two seconds.
        late.recipe.range = AudioRange::fromSeconds(10, 20);
        workspace.save(QList<SavedPreset>{late}, QueueDocuments::presetsName);
        // Empty in the row where the command works alone; filled, it makes this process the owner.
        // The checks below are the same for both, as they read the saved queue.
        std::optional<RunningApp> app;
        if (appRuns) {
            app.emplace(workspace);
            QCOMPARE(app->instance.start(QStringList()), SingleInstance::Role::owner);
        }

        const Run run =
            runCommand({QStringLiteral("apply-profile"), QStringLiteral("Late"), m_song});
        QCOMPARE(run.status, IntentCommand::failed);
        QCOMPARE(run.err.trimmed(), AudioError(AudioError::Code::invalidRange).errorDescription());
        const QJsonArray jobs = savedJobs(workspace);
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].toObject().value(QStringLiteral("state")).toString(),
                 QStringLiteral("failed"));
        QCOMPARE(jobs[0].toObject().value(QStringLiteral("errorCode")).toString(),
                 QStringLiteral("invalidRange"));
    }

    // Commands started together on a fresh workspace, and more each time one ends while the first
    // conversion runs, so that some arrive just as the owner's own job ends: each request is
    // converted once, by whoever owns the workspace, or refused as busy; none is run twice or
    // reported lost.
    void sideBySideCommands() {
        // Qt Test has already run init for the first round; later rounds call it to get an empty
        // workspace, so the counts at the end of a round belong to that round alone.
        for (int round = 0; round < 10; ++round) {
            if (round > 0)
                init();
            const Workspace workspace = Workspace::live();
            // A QProcess can be neither copied nor moved, so the commands sit in a list, which
            // builds them in place and leaves them there as it grows.
            std::list<QProcess> commands;
            const auto startOne = [&] {
                commands.emplace_back().start(program(), {QStringLiteral("extract"), m_song});
            };
            // With false it counts the commands still starting or running; with true, those that
            // ended with code 0. A command refused as busy is in neither count.
            const auto count = [&](bool ended) {
                return std::count_if(commands.cbegin(), commands.cend(), [&](const QProcess& one) {
                    return (one.state() == QProcess::NotRunning) == ended &&
                           (!ended || one.exitCode() == 0);
                });
            };
            const qsizetype together = 6;
            for (qsizetype started = 0; started < together; ++started)
                startOne();
            QElapsedTimer clock;
            clock.start();
            // Runs until the first success. If two of the six have been refused, count(false)
            // gives 4 and two more are started, so that requests keep arriving up to the moment
            // the owner's own job ends.
            while (count(true) == 0 && clock.elapsed() < 120000) {
                QTest::qWait(10);
                for (auto running = count(false); running < together; ++running)
                    startOne();
            }
            int converted = 0;
            for (QProcess& command : commands) {
                // waitForFinished returns false for a process that has already ended, so the state
                // is asked first. Blocking is fine here: the workspace belongs to one of the child
                // processes, not to this one.
                QVERIFY(command.state() == QProcess::NotRunning || command.waitForFinished(120000));
                const QString err = QString::fromUtf8(command.readAllStandardError());
                const QString said = QStringLiteral("round %1, exit %2: %3")
                                         .arg(round)
                                         .arg(command.exitCode())
                                         .arg(err);
                if (command.exitCode() == 0) {
                    ++converted;
                    QVERIFY2(
                        QFile::exists(QString::fromUtf8(command.readAllStandardOutput()).trimmed()),
                        qPrintable(said));
                } else {
                    QVERIFY2(command.exitCode() == IntentCommand::refused && err.contains(u"busy"),
                             qPrintable(said));
                }
            }
            // Without this, a round in which all commands were refused would pass the comparisons
            // below with zeros.
            QVERIFY(converted > 0);
            const QJsonArray jobs = savedJobs(workspace);
            // Jobs, outputs and sources must each match the number of successes. One more would be
            // a request run twice or a refused one that left traces; one less, a result reported
            // but lost.
            QCOMPARE(jobs.size(), converted);
            for (const QJsonValue& job : jobs)
                QCOMPARE(job.toObject().value(QStringLiteral("state")).toString(),
                         QStringLiteral("ready"));
            QCOMPARE(TestFiles::entries(workspace.library()).size(), converted);
            QCOMPARE(TestFiles::entries(workspace.sources()).filter(QStringLiteral(".wav")).size(),
                     converted);
        }
    }

    // The app quits while a command's request converts: the command hears that its job was
    // cancelled and does not run the request again once the workspace is free.
    void quittingAppAnswersHandedRequest() {
        // Five minutes of sound, so that the conversion is still under way when the app quits.
        const QString longSong =
            m_fixtures->write(QStringLiteral("long.wav"), MediaFixtures::Format::wav,
                              makeTone(44100 * 300, 2, 44100, 440, 0.5f), 44100, 2);
        const Workspace workspace = Workspace::live();
        // Declared before the owner, whose handler refers to it, and kept after the owner is gone
        // so that its jobs can still be counted.
        BatchCoordinator batch(workspace);
        std::optional<SingleInstance> owner(std::in_place, workspace.root());
        QCOMPARE(owner->start(QStringList()), SingleInstance::Role::owner);
        owner->setRequestHandler(
            [&batch](QJsonObject request, std::stop_token cancel, SingleInstance::Notice tell) {
                return IntentCommand::perform(batch, std::move(request), std::move(cancel),
                                              std::move(tell));
            });
        // Called while the command waits. Once the job is active, requests are stopped, finish()
        // is awaited so that the answer can go out, and then the owner is destroyed, which frees
        // the workspace while the command may still be running.
        const Run run = runCommand({QStringLiteral("extract"), longSong}, [&](QProcess&) {
            QTRY_VERIFY_WITH_TIMEOUT(!batch.activeID().isNull(), 60000);
            owner->stopRequests();
            awaitTask(owner->finish());
            owner.reset();
        });
        QCOMPARE(run.status, IntentCommand::failed);
        QCOMPARE(run.err.trimmed(), QStringLiteral("The conversion was canceled."));
        // The workspace is free by now, so a command that tried again could have converted the
        // file itself. One job and one source show that it didn't.
        QCOMPARE(batch.jobs().size(), 1);
        QCOMPARE(savedJobs(workspace).size(), 1);
        QCOMPARE(TestFiles::entries(workspace.sources()).filter(QStringLiteral(".wav")).size(), 1);
    }

    // An owner that took the request and then stops turning (its main thread stuck) is not waited
    // for without end, and the request is not sent again.
    void stuckOwnerEndsTheWait() {
        const Workspace workspace = Workspace::live();
        SingleInstance owner(workspace.root());
        QCOMPARE(owner.start(QStringList()), SingleInstance::Role::owner);
        Work work = Work::none;
        owner.setRequestHandler(
            [&work](QJsonObject, std::stop_token cancel, SingleInstance::Notice) {
                return neverAnswers(std::move(cancel), &work);
            });
        QProcess command;
        command.start(program(), {QStringLiteral("extract"), m_song});
        // This turns the loop until the handler has the request. Blocking earlier would test
        // something else: an owner that hasn't taken the request yet, as in
        // commandWaitsForStartingApp.
        QTRY_VERIFY_WITH_TIMEOUT(work == Work::running, 20000);
        // Waiting without turning the event loop is the stuck owner.
        const bool ended = command.waitForFinished(60000);
        // The process is ended before the check, because a failing QVERIFY returns from the test
        // at once.
        if (!ended) {
            command.kill();
            command.waitForFinished();
        }
        QVERIFY(ended);
        QCOMPARE(command.exitCode(), IntentCommand::failed);
        const QString err = QString::fromUtf8(command.readAllStandardError());
        QVERIFY2(err.contains(workspace.library()), qPrintable(err));
        // The handler imports nothing, so a source file here would mean that the command had done
        // the work itself after giving up on the owner.
        QVERIFY(TestFiles::entries(workspace.sources()).filter(QStringLiteral(".wav")).isEmpty());
        // The asker's going away ends the work.
        QTRY_VERIFY(work == Work::ended);
    }

    // A command started while the app is still starting (its event loop not yet turning, as while
    // a window loads) waits for it longer than it would wait for a silent owner, and is served.
    void commandWaitsForStartingApp() {
        // The owner has started but its loop doesn't turn, so the request stays unread. The
        // command must still be waiting after ten blocked seconds.
        const Workspace workspace = Workspace::live();
        RunningApp app(workspace);
        QCOMPARE(app.instance.start(QStringList()), SingleInstance::Role::owner);
        QProcess command;
        command.start(program(), {QStringLiteral("extract"), m_song});
        // Blocking here is the app that starts slowly.
        QVERIFY2(!command.waitForFinished(10000), command.readAllStandardError().constData());
        // Polling turns the loop again; now the owner reads the request and converts it, and the
        // command ends normally.
        QTRY_VERIFY_WITH_TIMEOUT(command.state() == QProcess::NotRunning, 120000);
        QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(command.readAllStandardOutput()).trimmed(),
                 workspace.outputURL(app.batch.library().first()));
        QCOMPARE(app.batch.jobs().size(), 1);
    }

    void earlierJobsRunFirst_data() {
        QTest::addColumn<bool>("appRuns");
        QTest::newRow("command alone") << false;
        QTest::newRow("command handed to the running app") << true;
    }

    // A job an earlier run left waiting converts before the command's own, and the command says
    // so rather than wait without a word.
    void earlierJobsRunFirst() {
        QFETCH(bool, appRuns);
        const Workspace workspace = Workspace::live();
        // Built by hand with just a source and the default recipe, as a job left in the queue by
        // an earlier run.
        ConversionJob earlier;
        {
            ImportService importer(workspace);
            earlier.sources = {
                awaitTask(importer.importFile(QUrl::fromLocalFile(m_song)), longTaskDeadline)};
        }
        // Written before the app or the command starts, so that whichever owns the workspace finds
        // it there.
        QueueDocuments::saveSnapshot(workspace, {earlier}, {});
        std::optional<RunningApp> app;
        if (appRuns) {
            app.emplace(workspace);
            QCOMPARE(app->instance.start(QStringList()), SingleInstance::Role::owner);
        }
        const Run run = runCommand({QStringLiteral("extract"), m_song});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(u"Brevanta first converts 1 file queued earlier."),
                 qPrintable(run.err));
        const QJsonArray jobs = savedJobs(workspace);
        // The earlier job and the command's own, both finished by the time the command returns.
        QCOMPARE(jobs.size(), 2);
        for (const QJsonValue& job : jobs)
            QCOMPARE(job.toObject().value(QStringLiteral("state")).toString(),
                     QStringLiteral("ready"));
        QCOMPARE(TestFiles::entries(workspace.library()).size(), 2);
    }

    // A window launch while a command converts without a window waits for the workspace, says
    // so, and then opens with its file.
    void windowLaunchWaitsForCommand() {
        const QString longSong =
            m_fixtures->write(QStringLiteral("long.wav"), MediaFixtures::Format::wav,
                              makeTone(44100 * 300, 2, 44100, 440, 0.5f), 44100, 2);
        const Workspace workspace = Workspace::live();
        QProcess command;
        command.start(program(), {QStringLiteral("extract"), longSong});
        // The saved job shows that the command holds the workspace. If the window were started
        // sooner, it could get there first and there would be nothing to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(savedJobs(workspace).size() == 1, 60000);
        QProcess window;
        window.start(program(), {m_song});
        // Each read takes the bytes out of the process, so they are added up across polls; the
        // word might otherwise be split between two reads and missed.
        QByteArray notice;
        QTRY_VERIFY_WITH_TIMEOUT((notice += window.readAllStandardError()).contains("Waiting"),
                                 20000);
        QVERIFY(command.waitForFinished(120000));
        QCOMPARE(command.exitCode(), 0);
        // The command's file, then the one the window was opened with.
        QTRY_VERIFY_WITH_TIMEOUT(
            TestFiles::entries(workspace.sources()).filter(QStringLiteral(".wav")).size() == 2,
            60000);
        // A window stays open until someone closes it, so it must still be running here, and the
        // test ends it with a kill.
        QCOMPARE(window.state(), QProcess::Running);
        window.kill();
        window.waitForFinished();
    }

    void interruptCancels_data() {
        QTest::addColumn<bool>("appRuns");
        QTest::newRow("command alone") << false;
        QTest::newRow("command handed to the running app") << true;
    }

    // Ctrl-C while the command waits cancels its job, and says so, wherever the job runs.
    void interruptCancels() {
        QFETCH(bool, appRuns);
        const QString longSong = writeLongSong(300);
        const Workspace workspace = Workspace::live();
        std::optional<RunningApp> app;
        if (appRuns) {
            app.emplace(workspace);
            QCOMPARE(app->instance.start(QStringList()), SingleInstance::Role::owner);
        }
        // The signal goes out after the job has been saved, so there is a job to cancel. It is
        // sent to the command's process alone, because in the second row the running app is this
        // test itself.
        const Run run = runCommand({QStringLiteral("extract"), longSong}, [&](QProcess& command) {
            QTRY_VERIFY_WITH_TIMEOUT(savedJobs(workspace).size() == 1, 60000);
            ::kill(pid_t(command.processId()), SIGINT);
        });
        // A process that simply died of SIGINT would come back as -1, so this code shows that the
        // command caught the signal and ended by itself.
        QCOMPARE(run.status, IntentCommand::failed);
        QCOMPARE(run.err.trimmed(), QStringLiteral("The conversion was canceled."));
        // Polled rather than read once, since in the second row this process books the job and may
        // do so after the command has left.
        QTRY_COMPARE_WITH_TIMEOUT(
            savedJobs(workspace).first().toObject().value(QStringLiteral("state")).toString(),
            QStringLiteral("cancelled"), 20000);
        QCOMPARE(savedJobs(workspace).size(), 1);
        QVERIFY(TestFiles::entries(workspace.library()).isEmpty());
        QVERIFY(TestFiles::entries(workspace.temporary()).filter(QStringLiteral(".mp3")).isEmpty());
    }

    // An empty out demands that nothing is printed to standard output, while an empty err accepts
    // anything on standard error. The last column is the number of files converted.
    void commandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("outputs");
        const int refused = IntentCommand::refused;
        const QString usage = QStringLiteral("Usage: brevanta");
        const QString json = QStringLiteral("\"contentType\":\"audio/mpeg\"");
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
        // After -- a leading dash is part of a name. The row "dash name without --" gives the same
        // file and is refused.
        QTest::newRow("file name with a dash after --")
            << QStringList{"extract", "--", "-take.wav"} << 0 << "/-take-"
            << "" << 1;
        // Read as an address, this would be the scheme "live" with a path behind it; it has to be
        // taken as a file in the working folder.
        QTest::newRow("relative name with a colon")
            << QStringList{"extract", "Live:Berlin.wav"} << 0 << "/Live"
            << "" << 1;
        // Stands for an address that commandLines() fills in, because the folder isn't known when
        // the rows are made.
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
        QTest::newRow("display option in a command")
            << QStringList{"extract", "-platform", "offscreen", song} << refused << ""
            << "The commands take no display options." << 0;
        QTest::newRow("display option without its value")
            << QStringList{"-platform"} << refused << ""
            << "-platform needs a value." << 0;
        QTest::newRow("unknown option after a display option")
            << QStringList{"--platform", "offscreen", "--bogus"} << refused << "" << usage << 0;
    }

    // Options go anywhere; none is ever taken for a file, and none opens a window. The whole line
    // is judged before anything needs a display, so these run where none can be reached.
    void commandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, outputs);
        const QString colonName = m_fixtures->path(QStringLiteral("Live:Berlin.wav"));
        QVERIFY(QFile::copy(m_song, colonName));
        QVERIFY(QFile::copy(m_song, m_fixtures->path(QStringLiteral("-take.wav"))));
        arguments.replaceInStrings(QStringLiteral("LIVE_BERLIN_URL"),
                                   QUrl::fromLocalFile(colonName).toString());
        const Workspace workspace = Workspace::live();
        // The test owns the workspace, so a conversion that a line sets off lands in this library
        // and can be counted below.
        RunningApp app(workspace);
        QCOMPARE(app.instance.start(QStringList()), SingleInstance::Role::owner);
        // Set up before the run, so that a launch passed on to the owner as one to open is
        // counted; none of these lines may cause it.
        const QSignalSpy opened(&app.instance, &SingleInstance::opened);

        // Runs in the song's folder, which lets the rows use relative names, and without a
        // display, so a line that needed one would abort.
        const Run run =
            runCommand(arguments, {}, QFileInfo(m_song).absolutePath(), withoutDisplay());
        QCOMPARE(run.status, status);
        QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.contains(out), qPrintable(run.out));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QCOMPARE(opened.count(), 0);
        QCOMPARE(app.batch.library().size(), outputs);
    }

    // A polite kill ends the app as closing its window does: the conversion in hand stops as an
    // interrupted job and leaves no work file behind.
    void terminatedAppInterruptsItsJob() {
        const Workspace workspace = Workspace::live();
        ConversionJob earlier;
        {
            // Ten minutes of sound keep the job converting through all the steps up to the end of
            // the app.
            ImportService importer(workspace);
            earlier.sources = {awaitTask(
                importer.importFile(QUrl::fromLocalFile(writeLongSong(600))), longTaskDeadline)};
        }
        QueueDocuments::saveSnapshot(workspace, {earlier}, {});
        QProcess app;
        app.start(program(), QStringList());
        QVERIFY(app.waitForStarted());
        // The lock file shows that the app has reached the workspace. A command started before
        // that could own the workspace itself, and ending the app would then test nothing.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(workspace.root() + QStringLiteral("/brevanta.lock")),
                                 20000);
        // A command starts the queue, whose earlier job then runs first.
        QProcess command;
        command.start(program(), {QStringLiteral("extract"), m_song});
        QTRY_COMPARE_WITH_TIMEOUT(
            savedJobs(workspace).first().toObject().value(QStringLiteral("state")).toString(),
            QStringLiteral("converting"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !TestFiles::entries(workspace.temporary()).filter(QStringLiteral(".mp3")).isEmpty(),
            60000);
        // The command leaves first, so that its request is settled (its job, queued behind, is
        // cancelled) and only the end of the app is left to test.
        command.kill();
        command.waitForFinished();
        QTRY_COMPARE_WITH_TIMEOUT(
            savedJobs(workspace).last().toObject().value(QStringLiteral("state")).toString(),
            QStringLiteral("cancelled"), 20000);
        // The earlier job comes first in the saved queue and the command's last. Cancelling the
        // last one must have left the first running, or there would be no conversion for the
        // signal to interrupt.
        QCOMPARE(savedJobs(workspace).first().toObject().value(QStringLiteral("state")).toString(),
                 QStringLiteral("converting"));

        app.terminate();
        QVERIFY(app.waitForFinished(60000));
        // On Unix, terminate() sends SIGTERM, which kills a program that doesn't handle it. A
        // normal exit with code 0 shows that the app shut itself down.
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
                 app.readAllStandardError().left(6000).constData());
        QVERIFY(TestFiles::entries(workspace.temporary()).filter(QStringLiteral(".mp3")).isEmpty());
        // The state tells this end apart from a cancelled command, whose job is saved as
        // "cancelled"; here that word appears as the error code alone.
        const QJsonObject job = savedJobs(workspace).first().toObject();
        QCOMPARE(job.value(QStringLiteral("state")).toString(), QStringLiteral("interrupted"));
        QCOMPARE(job.value(QStringLiteral("errorCode")).toString(), QStringLiteral("cancelled"));
        QVERIFY(TestFiles::entries(workspace.library()).isEmpty());
    }

private:
    // A stereo tone of the length, written by FFmpeg's own generator: long inputs need no samples
    // in memory here.
    QString writeLongSong(int seconds) const {
        // The sine source gives one channel, and -ac 2 turns it into stereo.
        return m_fixtures->ffmpeg(
            {"-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-ac",
             "2", "long.wav"});
    }

    // Optional, so that init can build them anew for each row. Members are destroyed in reverse
    // order, so the fixtures go before the home that holds their files.
    std::optional<IsolatedHome> m_home;
    std::optional<MediaFixtures> m_fixtures;
    QString m_song;
};

// Creates a QCoreApplication: the event loop that timers, processes and coroutines need, without a
// display for the test itself.
QTEST_GUILESS_MAIN(IntentsTest)
#include "tst_intents.moc"
