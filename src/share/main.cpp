#include "ShareController.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    // Asked from a terminal, before any window; the desktop hands over absolute paths only.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("brevanta-share %s\n", BREVANTA_VERSION);
        return 0;
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brevanta"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/share/brevanta.svg")));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    ShareController controller(ShareImporter(ShareImporter::standardInbox()),
                               ShareTexts(QLocale::system().uiLanguages()));
    QObject::connect(&controller, &ShareController::completed, &app, &QGuiApplication::quit);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("share"), &controller);
    engine.load(QUrl(QStringLiteral("qrc:/share/ShareWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    controller.start(app.arguments().mid(1));
    return app.exec();
}
