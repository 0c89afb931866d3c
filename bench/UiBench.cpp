// The waveform view's cost per frame, against the same window with the view hidden, measured in
// the same run: while the levels of a one-hour file stream in (8,192 values in 64 reports) and
// while a trim handle is dragged across the content. A frame is the property updates of one step
// and the synchronous draw of the window; the figure is the median over all frames, and the
// difference between the two windows is what the view adds. Runs on any platform plugin
// (offscreen draws in software, xcb through OpenGL). Before it, the library screen's figures
// (LibraryBench.h).
//
// It also measures how long the main thread is held by each save of the draft while a trim
// slider is dragged (every value saves), on a workspace in the temporary folder's volume, and how
// long after the last step its save reaches the disk.
//
//   brevanta-ui-bench [--repeat N (5)]

#include "AppModel.h"
#include "AppSettings.h"
#include "LibraryBench.h"
#include "LoadAverage.h"
#include "TextLookup.h"
#include "Timing.h"
#include "UuidText.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(BrevantaPlugin)

namespace {

constexpr int levelCount = 8192;
constexpr int reports = 64;
constexpr double hour = 3600;

QList<float> musicLevels() {
    QList<float> values;
    for (int k = 0; k < levelCount; ++k)
        values.append(
            float(0.1 + 0.8 * std::abs(std::sin(k / 90.0)) * (0.6 + 0.4 * std::sin(k * 0.7))));
    return values;
}

// A window holding the waveform the editor shows, which stores every selection it reports.
struct Window {
    QQuickView view;
    QQuickItem* waveform = nullptr;

    Window(AppSettings* settings, TextLookup* texts, bool shown) {
        provideSingleton(*view.engine(), settings);
        provideSingleton(*view.engine(), texts);
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(view.engine());
        component.setData(R"(
            import QtQuick
            import Brevanta
            Item {
                AudioWaveform {
                    objectName: "host"
                    anchors.fill: parent
                    duration: 3600
                    hasSelection: true
                    selectionStart: 600
                    selectionEnd: 1200
                    seekable: true
                    trimmable: true
                    onSelectionChange: (start, end) => {
                        selectionStart = start
                        selectionEnd = end
                    }
                }
            })",
                          QUrl(QStringLiteral("qrc:/UiBenchHost.qml")));
        QObject* root = component.create();
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        view.setContent(QUrl(), &component, root);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(900, 160);
        waveform = root->findChild<QQuickItem*>(QStringLiteral("host"));
        waveform->setVisible(shown);
        view.show();
        QCoreApplication::processEvents();
    }

    void mouse(QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QCoreApplication::sendEvent(&view, &event);
    }

    // Milliseconds for one step and the frame that shows it.
    double frame(const std::function<void()>& step) {
        return Timing::measure([&] {
                   step();
                   (void)view.grabWindow();
               }).wall *
               1000;
    }

    std::vector<double> streaming(const QList<float>& levels) {
        std::vector<double> frames;
        for (int report = 1; report <= reports; ++report) {
            const double fraction = double(report) / reports;
            frames.push_back(frame([&] {
                waveform->setProperty("values", QVariant::fromValue(levels.first(
                                                    qsizetype(levels.size() * fraction))));
                waveform->setProperty("analysisProgress", fraction);
            }));
        }
        return frames;
    }

    std::vector<double> dragging() {
        std::vector<double> frames;
        const double y = 70;
        // The end handle stands at 1,200 s of 3,600 on the content: a third of its width.
        const double width = view.width();
        mouse(QEvent::MouseButtonPress, {width / 3, y});
        for (int step = 0; step < 200; ++step) {
            const double x = width / 3 + (view.width() - width / 3) * step / 200.0;
            frames.push_back(frame([&] { mouse(QEvent::MouseMove, {x, y}); }));
        }
        mouse(QEvent::MouseButtonRelease, {width - 1, y});
        return frames;
    }
};

// A draft like a real edit's: a few sources with their tracks, and the recipe being trimmed.
QList<MediaSource> draftSources() {
    QList<MediaSource> sources;
    for (int k = 0; k < 3; ++k) {
        MediaSource source;
        source.relativePath = uuidText(source.id) + QStringLiteral(".wav");
        source.originalName = QStringLiteral("Interview part %1.wav").arg(k + 1);
        source.duration = hour;
        source.bytes = 635'040'000;
        source.tracks = {AudioTrackInfo{}};
        sources.append(source);
    }
    return sources;
}

// Milliseconds the main thread spends in each slider step's draft save, and after the last step,
// how long until the last save is on the disk.
std::pair<std::vector<double>, double> draftSaves(const QString& folder) {
    AppModel model{Workspace(folder)};
    const QList<MediaSource> sources = draftSources();
    model.setSources(sources);
    model.setSelectedIDs({sources[0].id, sources[1].id});
    std::vector<double> saves;
    for (int step = 0; step < 200; ++step) {
        ConversionRecipe recipe = model.recipe();
        recipe.range = AudioRange::fromSeconds(600, 1200 + step * 0.25);
        saves.push_back(Timing::measure([&] { model.setRecipe(recipe); }).wall * 1000);
    }
    return {saves, Timing::measure([&] { model.finishDraftSaves(); }).wall * 1000};
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    int repeat = 5;
    const QStringList arguments = application.arguments();
    bool usable = arguments.size() % 2 == 1;
    for (qsizetype i = 1; usable && i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--repeat"))
            repeat = arguments[i + 1].toInt();
        else
            usable = false;
    }
    if (!usable || repeat < 1) {
        std::fprintf(stderr, "usage: brevanta-ui-bench [--repeat N (5)]\n");
        return 2;
    }

    // Settings of its own, so the run neither reads nor writes the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    AppSettings settings(nullptr);
    TextLookup texts(&settings);
    const QList<float> levels = musicLevels();
    std::printf("Platform %s, load average %s\n", qPrintable(QGuiApplication::platformName()),
                loadAverage().constData());
    // First: the app's window chooses the controls' style, which must precede all QML.
    libraryBench(settings, texts, repeat);

    // The two windows take turns, so a busy moment of the machine falls on both.
    std::vector<double> streamShown, streamHidden, dragShown, dragHidden;
    for (int turn = 0; turn < repeat; ++turn) {
        for (const bool shown : {true, false}) {
            Window window(&settings, &texts, shown);
            const std::vector<double> stream = window.streaming(levels);
            const std::vector<double> drag = window.dragging();
            auto& streamInto = shown ? streamShown : streamHidden;
            auto& dragInto = shown ? dragShown : dragHidden;
            streamInto.insert(streamInto.end(), stream.begin(), stream.end());
            dragInto.insert(dragInto.end(), drag.begin(), drag.end());
        }
    }

    const auto report = [](const char* what, const std::vector<double>& shown,
                           const std::vector<double>& hidden) {
        const double added = median(shown) - median(hidden);
        std::printf("%-28s view %.3f ms, hidden %.3f ms a frame: the view adds %.3f ms (goal "
                    "under 2 ms) %s\n",
                    what, median(shown), median(hidden), added, added < 2 ? "met" : "MISSED");
    };
    report("levels streaming in", streamShown, streamHidden);
    report("a handle dragged", dragShown, dragHidden);

    QTemporaryDir workspace;
    std::vector<double> saves;
    std::vector<double> landings;
    for (int turn = 0; turn < repeat; ++turn) {
        const auto [turnSaves, landing] = draftSaves(workspace.path());
        saves.insert(saves.end(), turnSaves.begin(), turnSaves.end());
        landings.push_back(landing);
    }
    const double saveMedian = median(saves);
    std::printf("%-28s %.3f ms at the median on the main thread (%s; goal under 4 ms) %s\n",
                "a draft save per slider step", saveMedian,
                QStorageInfo(workspace.path()).fileSystemType().constData(),
                saveMedian < 4 ? "met" : "MISSED");
    std::printf("%-28s %.0f ms after the last step at the median\n", "the last save on the disk",
                median(landings));
    return 0;
}
