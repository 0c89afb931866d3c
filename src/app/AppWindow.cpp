#include "AppWindow.h"

#include "AppModel.h"
#include "AppSettings.h"
#include "TextLookup.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>

namespace {

// Each engine carries its own objects, so that every window (and every test) binds to the
// model it was given rather than to one registered for the whole process.
template <typename T> void registerSingleton(const char* name) {
    qmlRegisterSingletonType<T>("Brevanta", 1, 0, name, [name](QQmlEngine* engine, QJSEngine*) {
        auto* object = engine->property(name).template value<T*>();
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    });
}

// Once per process, before the first engine loads anything.
void registerSingletons() {
    static const bool registered = [] {
        registerSingleton<AppModel>("AppModel");
        registerSingleton<AppSettings>("Settings");
        registerSingleton<TextLookup>("Texts");
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

AppWindow::AppWindow(AppModel* model, AppSettings* settings, TextLookup* texts, QObject* parent)
    : QObject(parent) {
    registerSingletons();
    m_engine.setProperty("AppModel", QVariant::fromValue(model));
    m_engine.setProperty("Settings", QVariant::fromValue(settings));
    m_engine.setProperty("Texts", QVariant::fromValue(texts));
    // Noto covers every script of the interface languages; fontconfig picks the face per script.
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans")));
}

bool AppWindow::load() {
    m_engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    return window() != nullptr;
}

QQuickWindow* AppWindow::window() const {
    const auto roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

void AppWindow::raise() const {
    if (QQuickWindow* shown = window()) {
        shown->show();
        shown->raise();
        shown->requestActivate();
    }
}

void AppWindow::close() const {
    if (QQuickWindow* shown = window())
        shown->close();
}
