#include "AwaitTask.h"
#include "FaultyFileSystem.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "MediaFixtures.h"
#include "ShareInboxPickup.h"
#include "TestFiles.h"
#include "TestSignal.h"
#include "Watchdog.h"
#include "WorkerGate.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The edit a pick-up brings files into: every adopted source and every alert, in order.
struct EditRecord {
    QList<MediaSource> sources;
    QStringList alerts;

    ShareInboxPickup::Edit edit() {
        ShareInboxPickup::Edit edit;
        edit.holds = [this](const QString& token) {
            return std::any_of(sources.cbegin(), sources.cend(), [&](const MediaSource& source) {
                return source.importToken == token;
            });
        };
        edit.adopt = [this](const MediaSource& source) {
            sources.append(source);
            return true;
        };
        edit.report = [this](const QString& text) { alerts.append(text); };
        return edit;
    }
};

QByteArray manifestOf(const QString& name) {
    return "[\"" + name.toUtf8() + "\"]";
}

// An import that says it has begun, then waits to be let go and brings in an empty source.
QCoro::Task<MediaSource> heldImport(QFuture<void> release, bool* begun) {
    *begun = true;
    co_await release;
    co_return MediaSource();
}

// Opens a pipe for writing once, unless told within the deadline that it is no longer needed:
// a reader that waits for a writer is then let go, and the test learns that it had waited.
class PipeRescue {
public:
    PipeRescue(QString pipe, std::chrono::milliseconds deadline)
        : m_thread([this, pipe = QFile::encodeName(pipe), deadline] {
              std::unique_lock lock(m_mutex);
              if (m_finished.wait_for(lock, deadline, [this] { return m_done; }))
                  return;
              m_rescued = true;
              const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0)
                  ::close(fd);
          }) {}
    ~PipeRescue() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_one();
        m_thread.join();
    }

    bool rescued() const { return m_rescued; }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::atomic<bool> m_rescued = false;
    std::thread m_thread;
};

} // namespace

class ShareInboxPickupTest : public QObject {
    Q_OBJECT

    // The alerts' language is the settings', which no test running beside this one may change.
    IsolatedHome m_home;
    QTemporaryDir m_dir;
    QString m_inbox = m_dir.filePath(QStringLiteral("Inbox"));
    Workspace m_workspace{m_dir.filePath(QStringLiteral("workspace"))};
    QString m_wav;

    QString shareFolder(const QString& name) const { return m_inbox + QLatin1Char('/') + name; }

    QStringList sourceFiles() const {
        QStringList names = TestFiles::entries(m_workspace.sources());
        names.removeAll(QStringLiteral("CACHEDIR.TAG"));
        return names;
    }

    QCoro::Task<> receive(ShareInboxPickup& pickup, EditRecord& record) {
        return pickup.receive(m_inbox, m_workspace, record.edit());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_workspace.prepare();
        const MediaFixtures fixtures(m_dir.path());
        m_wav = fixtures.write(QStringLiteral("tone.wav"), MediaFixtures::Format::wav,
                               TestSignal::ramp(4410, 1), 44100, 1);
    }

    void init() {
        QDir(m_inbox).removeRecursively();
        QVERIFY(QDir().mkpath(m_inbox));
        for (const QString& name : sourceFiles())
            QVERIFY(QFile::remove(QDir(m_workspace.sources()).filePath(name)));
    }

    // Through the real import: what can never become a source is reported once, in the user's
    // language, and its folder goes; nothing of it stays in the workspace.
    void realImportSettlesLastingFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("alert");

        QTest::newRow("missing file") << "missing" << L(QStringLiteral("error.fileNotFound"));
        QTest::newRow("unreadable file") << "unreadable" << L(QStringLiteral("error.corrupt"));
        QTest::newRow("a folder") << "folder" << L(QStringLiteral("error.unsupported"));
        QTest::newRow("bytes no decoder reads") << "garbage" << L(QStringLiteral("error.corrupt"));
        QTest::newRow("valid WAV") << "wav" << QString();
    }
    void realImportSettlesLastingFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, alert);

        const QString folder = shareFolder(QStringLiteral("S"));
        const QString file = folder + QStringLiteral("/Shared.wav");
        QVERIFY(QDir().mkpath(folder));
        if (kind == u"unreadable" && !TestFiles::makeUnreadable(file))
            QSKIP("no way to make a file unreadable here");
        if (kind == u"folder")
            QVERIFY(QDir().mkpath(file));
        if (kind == u"garbage")
            TestFiles::write(file, TestFiles::randomBytes(20'000));
        if (kind == u"wav")
            QVERIFY(QFile::copy(m_wav, file));
        TestFiles::write(folder + QStringLiteral("/manifest.json"),
                         manifestOf(QStringLiteral("Shared.wav")));

        ShareInboxPickup pickup(importServiceFor);
        EditRecord record;
        awaitTask(receive(pickup, record));
        awaitTask(receive(pickup, record)); // as at the window's next activation
        QCOMPARE(record.alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
        QVERIFY(!QFileInfo::exists(folder));
        const qsizetype imported = alert.isEmpty() ? 1 : 0;
        QCOMPARE(record.sources.size(), imported);
        QCOMPARE(sourceFiles().size(), imported);
        if (imported)
            QCOMPARE(sourceFiles().first(), record.sources.first().relativePath);
    }

    // A pipe in the manifest's place would hold a blocking open until someone writes to it.
    void pipeAsManifestIsRejected() {
        const QString piped = shareFolder(QStringLiteral("Piped"));
        QVERIFY(QDir().mkpath(piped));
        const QString pipe = piped + QStringLiteral("/manifest.json");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString plain = shareFolder(QStringLiteral("Plain"));
        QVERIFY(QDir().mkpath(plain));
        QVERIFY(QFile::copy(m_wav, plain + QStringLiteral("/a.wav")));
        TestFiles::write(plain + QStringLiteral("/manifest.json"),
                         manifestOf(QStringLiteral("a.wav")));

        ShareInboxPickup pickup(importServiceFor);
        EditRecord record;
        {
            const PipeRescue rescue(pipe, 5s);
            awaitTask(receive(pickup, record));
            QVERIFY2(!rescue.rescued(), "the pick-up waited for a writer to the pipe");
        }
        QCOMPARE(record.sources.size(), 1);
        QVERIFY(record.alerts.isEmpty());
        QVERIFY(QFileInfo(pipe).exists()); // left as it is, like any rejected share
        QVERIFY(!QFileInfo::exists(plain));
    }

    // The edit's owner may go while an import is under way (the app model, with its window): once
    // stopped, the pick-up touches neither the edit nor itself again, and the share stays in the
    // inbox for the next pick-up.
    void stoppedPickUpLetsItsOwnerGo() {
        const QString folder = shareFolder(QStringLiteral("S"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(m_wav, folder + QStringLiteral("/a.wav")));
        TestFiles::write(folder + QStringLiteral("/manifest.json"),
                         manifestOf(QStringLiteral("a.wav")));
        QPromise<void> held;
        held.start();
        bool begun = false;
        const FileImporter importer = [release = held.future(), &begun](const QUrl&) {
            return heldImport(release, &begun);
        };
        auto pickup = std::make_unique<ShareInboxPickup>(
            [importer](const Workspace&, std::stop_token) { return importer; });
        EditRecord record;
        std::stop_source stop;
        QCoro::Task<> receiving =
            pickup->receive(m_inbox, m_workspace, record.edit(), stop.get_token());
        QTRY_VERIFY(begun);
        stop.request_stop();
        pickup.reset();
        held.finish();
        awaitTask(std::move(receiving));
        QVERIFY(record.sources.isEmpty());
        QVERIFY(record.alerts.isEmpty());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/manifest.json")));
    }

    // Quitting while a large shared file is copied: the owner's going ends the copy, nothing
    // partial stays in the workspace, and the share waits in the inbox for the next pick-up.
    void stoppedCopyLeavesNothingInTheWorkspace() {
        const QString folder = shareFolder(QStringLiteral("Large"));
        QVERIFY(QDir().mkpath(folder));
        const MediaFixtures fixtures(folder);
        // Long enough for several chunks of copying, so that it can be held half-way.
        const QString shared =
            fixtures.write(QStringLiteral("long.wav"), MediaFixtures::Format::wav,
                           TestSignal::ramp(1'500'000, 1), 44100, 1);
        TestFiles::write(folder + QStringLiteral("/manifest.json"),
                         manifestOf(QStringLiteral("long.wav")));
        WorkerGate gate;
        int copyWrites = 0; // on the import's one thread only
        const auto disk = std::make_shared<FaultyFileSystem>(
            [&](int, FileSystem::Operation operation, const QString& path) {
                if (operation == FileSystem::Operation::write && path.endsWith(u".wav") &&
                    ++copyWrites == 2)
                    gate.hold();
                return 0;
            });
        const Workspace workspace(m_dir.filePath(QStringLiteral("held")), std::nullopt, disk);
        workspace.prepare();
        const auto copies = [&] {
            QStringList names = TestFiles::entries(workspace.sources());
            names.removeAll(QStringLiteral("CACHEDIR.TAG"));
            return names;
        };

        auto pickup = std::make_unique<ShareInboxPickup>(importServiceFor);
        EditRecord record;
        std::stop_source stop;
        QCoro::Task<> receiving =
            pickup->receive(m_inbox, workspace, record.edit(), stop.get_token());
        QTRY_VERIFY(gate.holding());
        QCOMPARE(copies().size(), 1); // the copy, half-way
        stop.request_stop();
        gate.open();
        pickup.reset();
        QCOMPARE(copies(), QStringList());
        awaitTask(std::move(receiving));
        QCOMPARE(copies(), QStringList());
        QVERIFY(record.sources.isEmpty());
        QVERIFY(record.alerts.isEmpty());
        QVERIFY(QFileInfo::exists(shared));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/manifest.json")));
    }

    // Deleting a share folder is slow on some disks; a thousand of them must not freeze the window.
    void manySettledFoldersKeepTheLoopTurning() {
        constexpr int folders = 1'000;
        for (int i = 0; i < folders; ++i) {
            const QString folder = shareFolder(QString::number(i));
            QVERIFY(QDir().mkdir(folder));
            TestFiles::write(folder + QStringLiteral("/manifest.json"), "[]");
        }
        ShareInboxPickup pickup(importServiceFor);
        EditRecord record;
        const Watchdog watchdog;
        awaitTask(receive(pickup, record));
        watchdog.verifyTurning(watchdog.elapsed());
        QCOMPARE(TestFiles::entries(m_inbox), QStringList());
    }
};

QTEST_GUILESS_MAIN(ShareInboxPickupTest)
#include "tst_shareinboxpickup.moc"
