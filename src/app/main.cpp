#include "AppModel.h"
#include "AppSettings.h"
#include "AppWindow.h"
#include "CommandLine.h"
#include "FFmpegLog.h"
#include "IntentCommand.h"
#include "InterruptWatcher.h"
#include "QueueInterruption.h"
#include "SingleInstance.h"
#include "TextLookup.h"
#include "Workspace.h"

#include <QApplication>
#include <QCoroTask>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

#include <vector>

namespace {

// Files as the desktop entry or a shell hands them over: paths or file URLs.
QStringList absolutePaths(const QStringList& arguments) {
    QStringList paths;
    for (const QString& argument : arguments) {
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        paths.append(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

int refuse(const QString& reason) {
    QTextStream(stderr) << reason << '\n' << CommandLine::usage();
    return IntentCommand::refused;
}

} // namespace

int main(int argc, char* argv[]) {
    quietFFmpegLog();
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const CommandLine launch = CommandLine::parse(arguments);
    if (!launch.error.isEmpty())
        return refuse(launch.error);
    switch (launch.action) {
    case CommandLine::Action::help:
        QTextStream(stdout) << CommandLine::usage();
        return 0;
    case CommandLine::Action::version:
        QTextStream(stdout) << "brevanta " << BREVANTA_VERSION << '\n';
        return 0;
    case CommandLine::Action::extract:
    case CommandLine::Action::applyProfile:
        return IntentCommand::run(argc, argv, launch);
    case CommandLine::Action::openWindow:
        break;
    }

    // Qt sees only its own options, so no file name is ever taken for one of them; Widgets for
    // Qt's own file dialog, which stands in where the desktop has no chooser.
    std::vector<QByteArray> qtArguments{QByteArray(argv[0])};
    for (const QString& option : launch.displayOptions)
        qtArguments.push_back(option.toLocal8Bit());
    std::vector<char*> qtArgv;
    for (QByteArray& argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(qtArguments.size());
    QApplication app(qtArgc, qtArgv.data());
    QGuiApplication::setApplicationName(QStringLiteral("Brevanta"));
    QGuiApplication::setOrganizationName(QStringLiteral("Brevanta"));
    QGuiApplication::setApplicationVersion(QStringLiteral(BREVANTA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("brevanta"));

    const QStringList files = absolutePaths(launch.operands);
    const Workspace workspace = Workspace::live();
    SingleInstance instance(workspace.root());
    switch (instance.start(files)) {
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::answerLost: // only requests of commands are answered later
    case SingleInstance::Role::unreachable:
        QTextStream(stderr) << instance.unreachableText() << '\n';
        return 1;
    case SingleInstance::Role::owner:
        break;
    }

    AppSettings settings(nullptr);
    TextLookup texts(&settings);
    AppModel model(workspace);
    AppWindow window(&model, &settings, &texts);
    instance.setRequestHandler(
        [&](QJsonObject request, std::stop_token cancel, SingleInstance::Notice tell) {
            window.raise();
            return IntentCommand::perform(*model.batch(), std::move(request), std::move(cancel),
                                          std::move(tell));
        });
    QObject::connect(&instance, &SingleInstance::opened, &window, [&](const QList<QUrl>& opened) {
        window.raise();
        if (!opened.isEmpty())
            model.importURLs(opened);
    });
    // Files opened at launch start their import before the window's first inbox pick-up, which
    // then waits for the next activation instead of refusing them as busy.
    if (!files.isEmpty()) {
        QList<QUrl> urls;
        for (const QString& path : files)
            urls.append(QUrl::fromLocalFile(path));
        model.importURLs(urls);
    }
    // A polite kill or Ctrl-C ends the app as closing its window does.
    InterruptWatcher interrupts;
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &window, &AppWindow::close);
    if (!window.load())
        return 1;
    const int status = QGuiApplication::exec();
    // The job in hand is booked interrupted and its work file removed before anything else ends;
    // then the commands handed over are answered before the model goes, so none of them asks
    // again.
    QCoro::Task<> interrupting = QueueInterruption::interrupt(*model.batch());
    QCoro::waitFor(interrupting);
    instance.stopRequests();
    QCoro::Task<> finishing = instance.finish();
    QCoro::waitFor(finishing);
    return status;
}
