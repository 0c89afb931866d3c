#include "AppModel.h"
#include "AppSettings.h"
#include "AppWindow.h"
#include "FFmpegLog.h"
#include "IntentCommand.h"
#include "SingleInstance.h"
#include "TextLookup.h"
#include "Workspace.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QUrl>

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

} // namespace

int main(int argc, char* argv[]) {
    quietFFmpegLog();
    if (IntentCommand::isCommand(QStringList(argv, argv + argc)))
        return IntentCommand::run(argc, argv);

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brevanta"));
    QGuiApplication::setOrganizationName(QStringLiteral("Brevanta"));
    QGuiApplication::setApplicationVersion(QStringLiteral(BREVANTA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("brevanta"));

    const QStringList files = absolutePaths(QGuiApplication::arguments().mid(1));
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
    instance.setRequestHandler([&](QJsonObject request, std::stop_token cancel) {
        window.raise();
        return IntentCommand::perform(*model.batch(), std::move(request), std::move(cancel));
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
    if (!window.load())
        return 1;
    const int status = QGuiApplication::exec();
    // Commands handed over are answered before the model goes, so none of them asks again.
    instance.stopRequests();
    QCoro::Task<> finishing = instance.finish();
    QCoro::waitFor(finishing);
    return status;
}
