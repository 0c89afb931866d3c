#include "AppWindow.h"

#include "AppModel.h"
#include "AppSettings.h"
#include "EngineSingleton.h"
#include "TextLookup.h"

#include <QCoroQml>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(BrevantaPlugin)

AppWindow::AppWindow(AppModel* model, AppSettings* settings, TextLookup* texts, QObject* parent)
    : QObject(parent) {
    // Once per process, before the first engine loads anything.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QCoro::Qml::registerTypes();
        return true;
    }();
    Q_UNUSED(styled);
    provideSingleton(m_engine, model);
    provideSingleton(m_engine, settings);
    provideSingleton(m_engine, texts);
    // The module lives at qrc:/Brevanta.
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    // Noto covers every script of the interface languages; fontconfig picks the face per script.
    // Only the family changes: the size stays the desktop's, large text included.
    QFont font = QGuiApplication::font();
    font.setFamily(QStringLiteral("Noto Sans"));
    QGuiApplication::setFont(font);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/brevanta.svg")));
}

bool AppWindow::load() {
    m_engine.load(QUrl(QStringLiteral("qrc:/Brevanta/Main.qml")));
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
