/*
 * Parses the command line before any Qt application exists. Help, version and argument errors are
 * answered as text; otherwise a QML window opens and a controller receives the given files. The
 * controller's completed signal ends the event loop. Bad arguments exit with 2, a window that
 * fails to load with 1.
 */
#include "ShareArguments.h"
#include "ShareController.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QTextStream>

int main(int argc, char* argv[]) {
    // Judged before anything needs a display, so a terminal without one gets its answer too.
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const ShareArguments given = ShareArguments::parse(arguments);
    if (!given.error.isEmpty()) {
        QTextStream(stderr) << given.error << '\n' << ShareArguments::usage();
        return 2;
    }
    switch (given.action) {
    case ShareArguments::Action::help:
        QTextStream(stdout) << ShareArguments::usage();
        return 0;
    case ShareArguments::Action::version:
        QTextStream(stdout) << "brevanta-share " << BREVANTA_VERSION << '\n';
        return 0;
    case ShareArguments::Action::share:
        break;
    }

    // Qt is shown the program's name alone, so it takes no file for an option of its own.
    int programOnly = 1;
    QGuiApplication app(programOnly, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brevanta"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/share/brevanta.svg")));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // Declared before the engine, so it is destroyed after it and outlives the QML that refers to
    // it.
    ShareController controller(ShareImporter(ShareImporter::standardInbox()),
                               ShareTexts(QLocale::system().uiLanguages()));
    QObject::connect(&controller, &ShareController::completed, &app, &QGuiApplication::quit);

    QQmlApplicationEngine engine;
    // Set before load(), so the window's bindings find "share" when they are first evaluated.
    engine.rootContext()->setContextProperty(QStringLiteral("share"), &controller);
    engine.load(QUrl(QStringLiteral("qrc:/share/ShareWindow.qml")));
    // load() returns nothing; an empty root list is how a failure shows.
    if (engine.rootObjects().isEmpty())
        return 1;
    controller.start(given.files);
    return app.exec();
}
