#include "ShareController.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brevanta"));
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
