#include "AppModel.h"
#include "IsolatedHome.h"
#include "SingleInstance.h"
#include "TestFiles.h"

#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

namespace {

// The real program, built beside the tests.
QString program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/brevanta");
}

int runSecondLaunch(const QStringList& arguments, int timeoutMs = 20000) {
    QProcess second;
    second.start(program(), arguments);
    // The owner answers from this process's event loop, so wait without blocking it.
    QElapsedTimer clock;
    clock.start();
    while (second.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        QTest::qWait(20);
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondLaunchHandsItsFilesOver();
    void staleLockIsTakenOver();
    void silentOwnerTurnsSecondLaunchAway();
};

void SingleInstanceTest::secondLaunchHandsItsFilesOver() {
    IsolatedHome home;
    const Workspace workspace = Workspace::live();
    SingleInstance first(workspace.root());
    QCOMPARE(first.start({}), SingleInstance::Role::owner);

    // The owner imports what it is handed, as the program does.
    AppModel::Options options;
    options.makeImporter = [](const Workspace&) {
        return [](const QUrl& url) -> QCoro::Task<MediaSource> {
            MediaSource source;
            source.originalName = url.fileName();
            co_return source;
        };
    };
    AppModel model(workspace, options);
    connect(&first, &SingleInstance::opened, &model,
            [&](const QList<QUrl>& files) { model.importURLs(files); });
    QSignalSpy opened(&first, &SingleInstance::opened);

    const QString file = home.path() + QStringLiteral("/song one.mp3");
    TestFiles::write(file, "ID3");
    QCOMPARE(runSecondLaunch({file, QStringLiteral("relative.wav")}), 0);
    QTRY_COMPARE(opened.size(), 1);
    const auto files = opened.first().first().value<QList<QUrl>>();
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.first(), QUrl::fromLocalFile(file));
    QVERIFY(files.last().toLocalFile().endsWith(u"/relative.wav")); // made absolute by the sender
    QTRY_COMPARE(model.sources().size(), 2);
    QCOMPARE(model.sources().first().originalName, QStringLiteral("song one.mp3"));

    // A launch without files only raises the window.
    QCOMPARE(runSecondLaunch({}), 0);
    QTRY_COMPARE(opened.size(), 2);
    QVERIFY(opened.last().first().value<QList<QUrl>>().isEmpty());
}

void SingleInstanceTest::staleLockIsTakenOver() {
    IsolatedHome home;
    const QString root = Workspace::live().root();
    // A lock left by a process that no longer exists.
    TestFiles::write(root + QStringLiteral("/brevanta.lock"),
                     "999999999\nbrevanta\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    SingleInstance owner(root);
    QCOMPARE(owner.start({}), SingleInstance::Role::owner);
}

void SingleInstanceTest::silentOwnerTurnsSecondLaunchAway() {
    IsolatedHome home;
    const QString root = Workspace::live().root();
    QDir().mkpath(root);
    QLockFile lock(root + QStringLiteral("/brevanta.lock")); // held, but nobody listens
    QVERIFY(lock.tryLock(0));
    QCOMPARE(runSecondLaunch({}), 1);
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
