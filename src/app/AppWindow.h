#pragma once

#include <QObject>
#include <QQmlApplicationEngine>

class AppModel;
class AppSettings;
class QQuickWindow;
class TextLookup;

// The one window: the QML engine with the app's objects as its singletons, showing Main.qml.
class AppWindow : public QObject {
    Q_OBJECT

public:
    AppWindow(AppModel* model, AppSettings* settings, TextLookup* texts, QObject* parent = nullptr);

    // Loads and shows the window; false when the QML does not load.
    bool load();
    QQuickWindow* window() const;
    // Brings the window to the front, as a second launch asks.
    void raise() const;
    // Closes the window as the person would, which ends the app.
    void close() const;

private:
    QQmlApplicationEngine m_engine;
};
