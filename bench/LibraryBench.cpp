/*
 * Times the real app window on a large and a small library: launching, typing a search and
 * scrolling. The libraries are written to two temporary data homes, and each launch builds a new
 * model and window on one of them. XDG_DATA_HOME is the state they share: it must point to the
 * right folder before Workspace::live() is called, so both writing and launching set it first.
 * Medians are compared between the sizes, while scrolling is measured on the large library alone.
 */
#include "LibraryBench.h"

#include "AppModel.h"
#include "AppSettings.h"
#include "AppWindow.h"
#include "FileNames.h"
#include "QueueSnapshot.h"
#include "TextLookup.h"
#include "Timing.h"
#include "UuidText.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int large = 10'000;
constexpr int small = 100;
// Seven characters, so each search gives seven timings.
const QString typed = QStringLiteral("take 12");

// A library as years of use leave it: recordings, takes and their numbers, newest first.
void writeLibrary(const QString& dataHome, int count) {
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    const Workspace workspace = Workspace::live();
    workspace.prepare();
    const QStringList words{"Take",    "Interview", "Rehearsal",  "Morning walk",
                            "Lecture", "Café set",  "Voice memo", "Überfahrt"};
    QList<LibraryItem> library;
    for (int index = 0; index < count; ++index) {
        LibraryItem item;
        item.id = QUuid::createUuid();
        // The eight names repeat in turn: index 9 is "Interview 9".
        item.title = words.at(index % words.size()) + QLatin1Char(' ') + QString::number(index);
        // Cycles through the enum's values 0 to 3.
        item.format = OutputFormat(index % 4);
        item.fileName = safeName(item.title) + QLatin1Char('-') + uuidText(item.id).left(8) +
                        QLatin1Char('.') + rawValue(item.format);
        // Spreads the lengths between 30 and 3629 seconds: index 100 gives 30 + 3700 % 3600 = 130.
        item.duration = 30 + (index * 37) % 3600;
        item.bytes = 100'000 + qint64(index) * 7919 % 90'000'000;
        // Each item is a minute older than the one before, so the list is already newest first.
        item.createdAt = 800'000'000.0 - index * 60;
        item.sampleRate = 44'100;
        item.channels = 2;
        library.append(item);
    }
    workspace.save(QueueSnapshot{{}, library}, QStringLiteral("queue-library.json"));
}

// Searches the visual tree, where the screens of the tabs and stacks hang.
QQuickItem* named(QQuickItem* item, const QString& name) {
    // Depth first, starting with the item itself; the first match wins, and null means there is
    // none.
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = named(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem* named(QQuickWindow* window, const QString& name) {
    return named(window->contentItem(), name);
}

// The app launched on the library tab; nothing of it is shared between launches.
struct Launch {
    // Members are destroyed in reverse order, so the window goes before the model it points to.
    // Keep this order.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppWindow> window;

    Launch(AppSettings& settings, TextLookup& texts, const QString& dataHome) {
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        model = std::make_unique<AppModel>(Workspace::live());
        model->setTab(2);
        window = std::make_unique<AppWindow>(model.get(), &settings, &texts);
        if (!window->load()) {
            std::fprintf(stderr, "Main.qml did not load\n");
            std::exit(1);
        }
        // A fixed size, so that every launch lays out the same area.
        window->window()->resize(1040, 740);
        (void)window->window()->grabWindow();
    }

    QQuickWindow* view() const { return window->window(); }

    // grabWindow renders before it returns, so the milliseconds cover the step, the layout it
    // causes and the drawing.
    double frame(const std::function<void()>& step) const {
        return Timing::measure([&] {
                   step();
                   (void)view()->grabWindow();
               }).wall *
               1000;
    }

    // Milliseconds of main-thread work for each key of the query: the search, the order and the
    // list's new rows, laid out as the next frame needs them. Drawing is not counted.
    std::vector<double> search() const {
        // The name must match an objectName in the QML; a rename there has to be repeated here.
        QQuickItem* field = named(view(), QStringLiteral("librarySearch"));
        field->forceActiveFocus();
        std::vector<double> keys;
        for (const QChar character : typed) {
            keys.push_back(
                Timing::measure([&] {
                    // The key code is 0 because the field takes the character from the event's
                    // text.
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
                    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
                    // sendEvent delivers at once, so the handlers run inside the measured time.
                    QCoreApplication::sendEvent(view(), &press);
                    QCoreApplication::sendEvent(view(), &release);
                    // Item layout is deferred to the polish step. Without this wait the timing
                    // would stop before the new rows are laid out.
                    while (QQuickTest::qIsPolishScheduled(view()))
                        QCoreApplication::processEvents();
                }).wall *
                1000);
            (void)view()->grabWindow();
        }
        // Cleared after the last measurement, so no key's figure includes it.
        field->setProperty("text", QString());
        (void)view()->grabWindow();
        return keys;
    }

    // Frame times while the named view scrolls from top to bottom in `steps` equal steps.
    std::vector<double> scroll(const QString& name, int steps) const {
        QQuickItem* list = named(view(), name);
        std::vector<double> frames;
        // Both ends are included: 400 steps give 401 frames.
        for (int step = 0; step <= steps; ++step) {
            frames.push_back(frame([&] {
                // Read again at every step, because a list view estimates its content height and
                // origin from the rows it has created and may correct them while scrolling.
                const double end = list->property("contentHeight").toDouble() - list->height() +
                                   list->property("originY").toDouble();
                // Moves evenly from originY to the end, or to 0 if the content is shorter than the
                // view. With content 5000, height 600 and origin 0 the end is 4400, and step 100
                // of 400 lands on 1100.
                list->setProperty("contentY", std::max(0.0, end) * step / steps +
                                                  list->property("originY").toDouble() *
                                                      (steps - step) / steps);
            }));
        }
        return frames;
    }
};

double launchTime(AppSettings& settings, TextLookup& texts, const QString& dataHome) {
    return Timing::measure([&] { Launch launch(settings, texts, dataHome); }).wall * 1000;
}

void reportScroll(const char* what, const std::vector<double>& frames) {
    const double middle = median(frames);
    const double worst = *std::max_element(frames.begin(), frames.end());
    // The limit follows the run's own median: at 4 ms, a frame of 9 ms counts and one of exactly 8
    // ms does not.
    const auto over = std::count_if(frames.begin(), frames.end(),
                                    [middle](double frame) { return frame > 2 * middle; });
    std::printf("%-28s median %.2f ms, worst %.2f ms (%.2fx); %lld of %zu frames over 2x the "
                "median (goal none) %s\n",
                what, middle, worst, worst / middle, static_cast<long long>(over), frames.size(),
                over == 0 ? "met" : "MISSED");
}

} // namespace

// Needs a repeat of at least 1, since the medians and the worst key are taken from what the turns
// collect.
void libraryBench(AppSettings& settings, TextLookup& texts, int repeat) {
    // Each figure shows as soon as it is known, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Declared before any launch, so the folders outlive the windows that use them.
    QTemporaryDir largeHome;
    QTemporaryDir smallHome;
    writeLibrary(largeHome.path(), large);
    writeLibrary(smallHome.path(), small);
    // Put back at the end, because every launch overwrites it.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // Fixes the view and the order, so that saved preferences do not change what is measured.
    settings.setLibraryGrid(false);
    settings.setLibrarySort(QStringLiteral("date"));

    // The first launch loads and compiles the screens; it is nobody's figure.
    launchTime(settings, texts, smallHome.path());
    std::vector<double> launchLarge, launchSmall, searchLarge, searchSmall;
    for (int turn = 0; turn < repeat; ++turn) {
        // Large and small alternate, so a busy spell does not weigh on one size alone.
        launchLarge.push_back(launchTime(settings, texts, largeHome.path()));
        launchSmall.push_back(launchTime(settings, texts, smallHome.path()));
        for (const bool isLarge : {true, false}) {
            const Launch launch(settings, texts, isLarge ? largeHome.path() : smallHome.path());
            const std::vector<double> keys = launch.search();
            auto& into = isLarge ? searchLarge : searchSmall;
            // Keys of all turns are pooled: 5 turns of 7 keys make 35 timings per size.
            into.insert(into.end(), keys.begin(), keys.end());
        }
    }
    const double launchRatio = median(launchLarge) / median(launchSmall);
    std::printf("%-28s %d items %.1f ms, %d items %.1f ms: %.2fx (goal within 1.5x) %s\n",
                "launch to the first frame", large, median(launchLarge), small, median(launchSmall),
                launchRatio, launchRatio <= 1.5 ? "met" : "MISSED");
    // The goal is judged by the slowest key, not the median, so a single key of 16 ms or more
    // misses it. At 60 Hz a frame lasts about 16.7 ms.
    const double worstKey = *std::max_element(searchLarge.begin(), searchLarge.end());
    std::printf("%-28s %d items %.2f ms a key (worst %.2f ms), %d items %.2f ms: %.2fx; goal "
                "under 16 ms %s\n",
                "a search keystroke", large, median(searchLarge), worstKey, small,
                median(searchSmall), median(searchLarge) / median(searchSmall),
                worstKey < 16 ? "met" : "MISSED");

    const Launch launch(settings, texts, largeHome.path());
    reportScroll("scrolling the list", launch.scroll(QStringLiteral("libraryList"), 400));
    // Switches the same window to the grid. The frame grabbed next absorbs the cost of building
    // it, which would otherwise land in the first scroll timing.
    settings.setLibraryGrid(true);
    (void)launch.view()->grabWindow();
    reportScroll("scrolling the grid", launch.scroll(QStringLiteral("libraryGrid"), 400));
    settings.setLibraryGrid(false);
    qputenv("XDG_DATA_HOME", oldData);
}
