/*
 * Starts the built share tool as a separate process, once for each row of arguments, and compares
 * its exit code and both output streams with the row. The process gets no display settings, so an
 * attempt to open a window could not pass unnoticed, and the home folder is checked afterwards for
 * shared files.
 */
#include "IsolatedHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

// The share tool from a terminal: words about the tool are answered without a window, and
// without a display, instead of being taken for files to share.
class ShareCommandTest : public QObject {
    Q_OBJECT

private slots:
    void commandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString usage = QStringLiteral("Usage: brevanta-share");
        QTest::newRow("help") << QStringList{"--help"} << 0 << usage << "";
        QTest::newRow("help among files")
            << QStringList{"/music/a.mp3", "--help", "b.wav"} << 0 << usage << "";
        // The output is compared by its start, so only the major version is fixed here.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "brevanta-share 1."
                                 << "";
        QTest::newRow("unknown option") << QStringList{"--bogus", "a.mp3"} << 2 << ""
                                        << "Unknown option: --bogus\n" + usage;
    }

    void commandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Created before the environment is copied below, so any variable it sets is part of the
        // copy the tool receives.
        IsolatedHome home;
        QProcess command;
        // No display of any kind: a window could not open.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        command.setProcessEnvironment(environment);
        command.start(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/../src/share/brevanta-share"),
                      arguments);
        // Also false when the program cannot be started.
        QVERIFY(command.waitForFinished(60000));
        QCOMPARE(command.exitStatus(), QProcess::NormalExit);
        QCOMPARE(command.exitCode(), status);
        const QString printed = QString::fromUtf8(command.readAllStandardOutput());
        // An empty expectation means that the stream must stay silent; otherwise the text must
        // begin with it.
        QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out), qPrintable(printed));
        const QString complained = QString::fromUtf8(command.readAllStandardError());
        QVERIFY2(err.isEmpty() ? complained.isEmpty() : complained.startsWith(err),
                 qPrintable(complained));
        // Nothing was shared.
        QVERIFY(!QDir(home.path()).exists(QStringLiteral("data/BrevantaShared")));
    }
};

QTEST_GUILESS_MAIN(ShareCommandTest)
#include "tst_sharecommand.moc"
