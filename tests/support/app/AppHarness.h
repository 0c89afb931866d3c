#pragma once

#include "FileSystem.h"
#include "IsolatedHome.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class AppModel;
class AppSettings;
class AppWindow;
class QObject;
class QQuickItem;
class QQuickWindow;
class TextLookup;
class Workspace;

// The app as a person meets it: the real window over the real model, settings and texts, on a
// fresh home folder. Items are found by objectName; callers wait for the state they expect with
// QTRY_ checks, and click and press wait until the window is at rest first.
class AppHarness {
public:
    // Leaves in the fresh workspace what an earlier run would have left there.
    using Prepare = std::function<void(const Workspace&)>;

    // The workspace works on `disk`, through which a test can watch or hold its file work.
    explicit AppHarness(QSize size = {1040, 740}, const Prepare& prepare = {},
                        std::shared_ptr<const FileSystem> disk = FileSystem::standard());
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    AppModel& model() const { return *m_model; }
    AppSettings& settings() const { return *m_settings; }
    TextLookup& texts() const { return *m_texts; }
    QQuickWindow* window() const;

    // Searches objects and visual items alike; null when nothing carries the name.
    QObject* find(const QString& name) const;
    QQuickItem* item(const QString& name) const;
    // The item exists, is visible in the window and lies at least partly inside it.
    bool shows(const QString& name) const;
    // A popup or dialog fully open, or fully closed (also when it does not exist): neither while
    // its transition runs.
    bool opened(const QString& popup) const;
    bool closed(const QString& popup) const;
    // No popup opening or closing, no stack changing pages, no layout waiting to be done.
    bool settled() const;

    // Clicks the middle of the named item once it shows and the window has settled.
    void click(const QString& name) const;
    // Drags the named item with the mouse from near its end edge towards its start by 85% of its
    // width, as a swipe, once it shows and the window has settled; `whileHeld` runs before the
    // button goes up.
    void swipe(const QString& name, const std::function<void()>& whileHeld = {}) const;
    // Presses a key in the window once it has settled.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // Types plain ASCII into whatever has the focus, once the window has settled.
    void type(const QString& text) const;
    // Writes what the window shows, once settled, to renders/<name>.png beside the test program
    // (renders-<platform>/ on a platform other than offscreen), for people to look at.
    void render(const QString& name) const;

    // The demo music the build makes beside the program.
    static QString demoFile();
    // The licence notices the build copies beside the program.
    static QString noticeFolder();

private:
    IsolatedHome m_home;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<TextLookup> m_texts;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<AppWindow> m_window;
};
