/*
 * Checks a waveform display at three levels: the figures of WaveformGeometry, the scene graph
 * shapes WaveformNode makes of them, and the QML item in a real window driven by mouse, keys and
 * accessibility. The lower-level tests pass a geometry through draw() or everything() and compare
 * what comes out. The others build a Host, set properties on the waveform and watch its signals
 * through spies. Many expected numbers rest on a width of 300 points for 10 seconds, which makes
 * 30 points a second.
 */
#include "AppSettings.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "TextLookup.h"
#include "UserDefaults.h"
#include "WaveformGeometry.h"
#include "WaveformNode.h"
#include "WaveformView.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGRectangleNode>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>

// A statically linked QML plugin has to be imported by its class name, or "import Brevanta" in the
// host document would not find its types.
Q_IMPORT_QML_PLUGIN(BrevantaPlugin)

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Levels whose slice of ten has its peak at the seventh value, each slice's peak higher than the
// last, so a bar that took the wrong slice shows in its height.
QList<float> rampOfPeaks(int count) {
    QList<float> values;
    // Slices are counted from 0: k = 17 lies in slice 1 and gives 2 / 200 = 0.01. With 1,000
    // values the highest peak is 0.5; 2,000 values reach 1.0 in their last slice.
    for (int k = 0; k < count; ++k)
        values.append(k % 10 == 7 ? float(k / 10 + 1) / 200 : 0.001f);
    return values;
}

// The rectangles read back from one WaveformNode, a list per layer, so tests can compare positions
// and sizes without touching vertices.
struct Drawn {
    QList<QRectF> selectedBars;
    QList<QRectF> otherBars;
    QList<QRectF> band;
    QList<QRectF> dashes;
    QList<QRectF> playhead;
};

// What the scene graph is given for these figures.
Drawn draw(const WaveformGeometry& geometry) {
    // The node lives only for this call, so its layers are turned into plain rectangles before it
    // goes.
    WaveformNode node;
    node.update(geometry, {Qt::blue, Qt::gray, Qt::black});
    // Each layer must be read with the vertex count its shapes were built with: bars and band are
    // rounded, dashes and playhead are plain.
    return {WaveformNode::rects(node.bars(true), WaveformNode::verticesPerRoundedRect),
            WaveformNode::rects(node.bars(false), WaveformNode::verticesPerRoundedRect),
            WaveformNode::rects(node.band(), WaveformNode::verticesPerRoundedRect),
            WaveformNode::rects(node.dashes(), WaveformNode::verticesPerRect),
            WaveformNode::rects(node.playhead(), WaveformNode::verticesPerRect)};
}

// Every layer in drawing order: its vertices, bit for bit (a coordinate may be not a number), its
// triangles and its colour; or, where the software renderer draws, each rectangle and its colour.
QList<QVariant> everything(const WaveformNode& node) {
    QList<QVariant> result;
    for (const QSGNode* layer = node.firstChild(); layer; layer = layer->nextSibling()) {
        // The layer's type decides the casts below: a geometry node is read as vertices, indices
        // and a flat colour, and any other layer is taken to be a parent of rectangle nodes.
        if (layer->type() == QSGNode::GeometryNodeType) {
            const auto* drawn = static_cast<const QSGGeometryNode*>(layer);
            const QSGGeometry* geometry = drawn->geometry();
            result << QByteArray(static_cast<const char*>(geometry->vertexData()),
                                 geometry->vertexCount() * geometry->sizeOfVertex())
                   << QByteArray(static_cast<const char*>(geometry->indexData()),
                                 geometry->indexCount() * geometry->sizeOfIndex())
                   << static_cast<const QSGFlatColorMaterial*>(drawn->material())->color();
            continue;
        }
        for (const QSGNode* shape = layer->firstChild(); shape; shape = shape->nextSibling()) {
            const auto* rectangle = static_cast<const QSGRectangleNode*>(shape);
            const QRectF rect = rectangle->rect();
            // Stored as raw bytes for the same reason as the vertices: a coordinate that is not a
            // number never equals itself, yet two nodes holding the same one must compare equal.
            result << QByteArray(reinterpret_cast<const char*>(&rect), sizeof rect)
                   << rectangle->color();
        }
        // Marks where the layer stops, so that a rectangle that slips from one layer into the next
        // changes the list. Geometry layers need no mark, since each adds exactly three entries.
        result << QStringLiteral("end of layer");
    }
    return result;
}

// The default width and duration give 30 points a second, the scale behind the expected numbers of
// the tests that call this. Fields not set here keep the defaults of WaveformGeometry.
WaveformGeometry figures(QList<float> values, double width = 300, double duration = 10) {
    WaveformGeometry geometry;
    geometry.values = std::move(values);
    geometry.width = width;
    geometry.duration = duration;
    return geometry;
}

// The waveform in a window of its own, with the app's settings and texts, inside an item that
// mirrors for right-to-left languages as the app's window does.
struct Host {
    // Members are destroyed in reverse order, so the view and its QML engine go first, while the
    // settings and texts they were given by raw pointer still exist. The home comes first so that
    // it is in place before the constructor clears the user defaults.
    IsolatedHome home;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<TextLookup> texts;
    std::unique_ptr<QQuickView> view;
    // Borrowed: the item belongs to the tree under the view's root object and must not be used
    // after the view is gone.
    QQuickItem* waveform = nullptr;

    explicit Host(int width = 300, const QString& language = QStringLiteral("en")) {
        UserDefaults().clear();
        settings = std::make_unique<AppSettings>(nullptr);
        // The language is chosen before the texts and the view are made, so the window is laid out
        // in the right direction from the start.
        settings->setLanguage(language);
        texts = std::make_unique<TextLookup>(settings.get());
        view = std::make_unique<QQuickView>();
        // The document below uses the Texts singleton and imports Brevanta, so both singletons and
        // the import path are set up before the component is created.
        provideSingleton(*view->engine(), settings.get());
        provideSingleton(*view->engine(), texts.get());
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(view->engine());
        // Tests rely on these defaults unless they call set(): 10 seconds, seekable and trimmable.
        // With a margin of 0 the waveform starts at the window's corner, so at zoom 1 an x in the
        // window is also an x on the canvas.
        component.setData(R"(
            import QtQuick
            import Brevanta
            Item {
                property real margin: 0
                LayoutMirroring.enabled: Texts.rightToLeft
                LayoutMirroring.childrenInherit: true
                // As tall as it asks to be, as in a screen's column.
                AudioWaveform {
                    objectName: "host"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: parent.margin
                    duration: 10
                    seekable: true
                    trimmable: true
                }
            })",
                          QUrl(QStringLiteral("qrc:/WaveformHost.qml")));
        QObject* root = component.create();
        QVERIFY2(root, qPrintable(component.errorString()));
        view->setContent(QUrl(), &component, root);
        // The root follows the window's size and the waveform is anchored to both its sides, so
        // the width passed to the constructor becomes the waveform's width.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(width, 160);
        view->show();
        // Key presses, mouse events and grabbed frames in the tests need a window that is really
        // on show.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        waveform = item(QStringLiteral("host"));
    }

    QQuickItem* item(const QString& name) const { return find(view->rootObject(), name); }
    // The C++ item that draws, found inside the QML waveform. Properties are set on the outer
    // item, while size, colour and accessible texts are read from this one.
    WaveformView* canvas() const {
        return qobject_cast<WaveformView*>(item(QStringLiteral("audioWaveform")));
    }

    // setProperty() with a name the item does not declare adds a dynamic property instead of
    // failing, so names must match the QML properties exactly.
    void set(const char* name, const QVariant& value) const { waveform->setProperty(name, value); }
    void select(double start, double end) const {
        set("hasSelection", true);
        set("selectionStart", start);
        set("selectionEnd", end);
    }
    // Frames are drawn once the layout is done.
    void settle() const { QVERIFY(QQuickTest::qWaitForPolish(view.get())); }

    // The result is in window coordinates, as the mouse functions of QTest expect, rounded to a
    // whole point. An item of that name must exist.
    QPoint centreOf(const QString& name) const {
        QQuickItem* target = item(name);
        return target->mapToScene(target->boundingRect().center()).toPoint();
    }

    // Searches depth first through visual children rather than QObject children, as an item's
    // visual parent can differ from its owner. The first match wins, and the result is null when
    // nothing matches.
    static QQuickItem* find(QQuickItem* item, const QString& name) {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
    }
};

} // namespace

// A slot ending in _data fills the rows for the test of the same name. Every test builds its own
// geometry, node or Host, so none depends on what another left behind.
class WaveformViewTest : public QObject {
    Q_OBJECT

private slots:
    void barsTakeTheLargestPeakOfTheirSlice_data();
    void barsTakeTheLargestPeakOfTheirSlice();
    void unanalysedPartIsDashed();
    void selectionTintsItsBandAndBars();
    void noLengthDividesByAMillisecond();
    void changesDrawWhatAFreshBuildDraws_data();
    void changesDrawWhatAFreshBuildDraws();
    void handlesKeepClearOfTheEdges_data();
    void handlesKeepClearOfTheEdges();
    void contentWidthFollowsZoom_data();
    void contentWidthFollowsZoom();
    void accessibilityReadsTimesInTheInterfaceLocale_data();
    void accessibilityReadsTimesInTheInterfaceLocale();
    void accessibilityStepsAHandle();
    void keysStepAHandleByTheZoom_data();
    void keysStepAHandleByTheZoom();
    void draggingAHandleReportsTheSelection();
    void tapSeeksExceptOnAHandle();
    void staysLeftToRightInArabic();
    void redrawsAsLevelsArrive();
    void renders();
};

// Bars stand at least 3 points apart, so 300 points hold 100 of them and 1,000 values share out
// ten to a bar. With 50 values each has its own bar, 300 / 50 = 6 points apart. At progress 0 the
// values all fall into a single bar.
void WaveformViewTest::barsTakeTheLargestPeakOfTheirSlice_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("bars");
    QTest::addColumn<double>("spacing");
    QTest::newRow("1,000 values: a bar per 10") << 1000 << 1.0 << 100 << 3.0;
    QTest::newRow("50 values: a bar each") << 50 << 1.0 << 50 << 6.0;
    QTest::newRow("nothing analysed: one bar") << 1000 << 0.0 << 1 << 0.0;
    QTest::newRow("no values: no bar") << 0 << 1.0 << 0 << 0.0;
}

void WaveformViewTest::barsTakeTheLargestPeakOfTheirSlice() {
    QFETCH(int, count);
    QFETCH(double, progress);
    QFETCH(int, bars);
    QFETCH(double, spacing);
    WaveformGeometry geometry = figures(rampOfPeaks(count));
    geometry.analysisProgress = progress;
    const Drawn drawn = draw(geometry);
    QCOMPARE(drawn.selectedBars.size(), bars);
    QVERIFY(drawn.otherBars.isEmpty());
    // The guard keeps the row without values from dividing by zero. In the row with one bar the
    // slice is all 1,000 values, whose peak is 0.5.
    const int perBar = bars ? count / bars : 0;
    for (int i = 0; i < bars; ++i) {
        const QRectF bar = drawn.selectedBars[i];
        QCOMPARE(bar.x(), spacing * i);
        QCOMPARE(bar.width(), 2.0);
        // The peak of the slice, 10 points clear of the edges at full scale, centred.
        float peak = 0;
        for (int k = i * perBar; k < (i + 1) * perBar; ++k)
            peak = std::max(peak, geometry.values[k]);
        // The view is 140 points high, which leaves 120 for a full-scale bar. The floor of 1 point
        // keeps quiet bars visible: a level of 0.001 would be only 0.12 high, while 0.5 gives 60.
        const double height = std::max(120.0 * peak, 1.0);
        QVERIFY(std::abs(bar.height() - height) < 1e-4);
        QVERIFY(std::abs(bar.center().y() - 70) < 1e-4);
    }
    // Band and dashes still draw with no levels at all.
    QCOMPARE(drawn.band.size(), 1);
    // Dashes stand for the part not analysed yet, so they appear exactly when progress is below 1.
    QCOMPARE(drawn.dashes.isEmpty(), progress >= 1);
}

void WaveformViewTest::unanalysedPartIsDashed() {
    WaveformGeometry geometry = figures(rampOfPeaks(1000));
    geometry.analysisProgress = 0.5;
    const Drawn drawn = draw(geometry);
    // Half of 300 points is 150, room for 50 bars at 3 points each. The last one spans 147 to 149
    // and so stays clear of the dashes.
    QCOMPARE(drawn.selectedBars.size(), 50);
    for (const QRectF& bar : drawn.selectedBars)
        QVERIFY(bar.right() <= 150);
    // A set, because all dashes of one column share the same centre and should count as one line.
    std::set<double> lines;
    for (const QRectF& dash : drawn.dashes) {
        lines.insert(dash.center().x());
        QCOMPARE(dash.width(), 1.0);
        QVERIFY(dash.height() <= 3);
        // Three on, four off, from the top.
        QCOMPARE(std::fmod(dash.top(), 7.0), 0.0);
    }
    std::set<double> expected;
    // The dashed lines start where the analysis ends and stand 12 points apart: 150, 162 and so on
    // to 294, which makes 13.
    for (double x = 150; x <= 294; x += 12)
        expected.insert(x);
    QCOMPARE(lines, expected);
    // A dash and its gap take 7 points, so a height of 140 holds 20 dashes in each column, 260 in
    // all.
    QCOMPARE(drawn.dashes.size(), int(expected.size()) * 20);
}

void WaveformViewTest::selectionTintsItsBandAndBars() {
    WaveformGeometry geometry = figures(rampOfPeaks(1000));
    geometry.hasSelection = true;
    geometry.selectionStart = 2;
    geometry.selectionEnd = 5;
    geometry.playhead = 2.5;
    const Drawn drawn = draw(geometry);
    // At 30 points a second the selection from 2 to 5 seconds starts at 60 and is 90 wide.
    QCOMPARE(drawn.band.first(), QRectF(60, 0, 90, 140));
    // Bar i stands for i / 10 seconds: bars 20 to 50 lie in the selection.
    QCOMPARE(drawn.selectedBars.size(), 31);
    QCOMPARE(drawn.selectedBars.first().x(), 60.0);
    QCOMPARE(drawn.selectedBars.last().x(), 150.0);
    QCOMPARE(drawn.otherBars.size(), 69);
    // 2.5 seconds lies at 75; the line is 2 points wide and centred there, so it starts at 74.
    QCOMPARE(drawn.playhead, QList<QRectF>{QRectF(74, 0, 2, 140)});

    // Without a selection the whole file counts as selected: the band spans the full width and no
    // bar takes the other colour. A playhead at 0 is not drawn at all.
    geometry.hasSelection = false;
    geometry.playhead = 0;
    const Drawn whole = draw(geometry);
    QCOMPARE(whole.band.first(), QRectF(0, 0, 300, 140));
    QCOMPARE(whole.selectedBars.size(), 100);
    QVERIFY(whole.playhead.isEmpty());
}

void WaveformViewTest::noLengthDividesByAMillisecond() {
    // A duration of 0 is replaced by 0.001 seconds when positions are worked out. The playhead at
    // 0.0005 therefore lands halfway, at 150, and a selection up to 0.001 fills the width.
    WaveformGeometry geometry = figures(rampOfPeaks(10), 300, 0);
    geometry.playhead = 0.0005;
    geometry.hasSelection = true;
    geometry.selectionEnd = 0.001;
    const Drawn drawn = draw(geometry);
    QCOMPARE(drawn.playhead.first().center().x(), 150.0);
    QCOMPARE(drawn.band.first(), QRectF(0, 0, 300, 140));
    // Seeking still goes by the real duration: the answer is 0, not the 0.00067 that two thirds of
    // a millisecond would give.
    QCOMPARE(geometry.seekTime(200), 0.0);
}

// The same session runs once for each way of drawing, since a node given a window builds rectangle
// nodes instead of vertex geometry.
void WaveformViewTest::changesDrawWhatAFreshBuildDraws_data() {
    QTest::addColumn<bool>("rectangles");
    QTest::newRow("geometry") << false;
    QTest::newRow("rectangle nodes, as in software") << true;
}

void WaveformViewTest::changesDrawWhatAFreshBuildDraws() {
    // One node follows the changes of an editing session; after each, it must hold exactly what a
    // node that draws the same figures afresh holds.
    QFETCH(bool, rectangles);
    // Never shown; it only serves the nodes that draw with rectangles. It is declared before them,
    // so it outlives them.
    QQuickWindow window;
    QQuickWindow* const software = rectangles ? &window : nullptr;
    WaveformGeometry geometry = figures({}, 300, 20);
    WaveformNode::Colours colours{Qt::blue, Qt::gray, Qt::black};
    const QList<float> levels = rampOfPeaks(2000);
    // The steps change the geometry and colours above by reference and build on one another, so
    // their order matters. Between them they make layers appear, grow, move, change colour, shrink
    // and vanish, which are the cases where a node that reuses earlier work could keep something
    // stale.
    const QList<std::pair<const char*, std::function<void()>>> steps{
        {"nothing yet", [] {}},
        {"analysis starts", [&] { geometry.analysisProgress = 0; }},
        {"a first report",
         [&] {
             // The count of levels keeps pace with the progress: 300 of 2,000 is 0.15, and the
             // next report's 1,200 is 0.6.
             geometry.values = levels.first(300);
             geometry.analysisProgress = 0.15;
         }},
        {"a later report",
         [&] {
             geometry.values = levels.first(1200);
             geometry.analysisProgress = 0.6;
         }},
        {"analysis done",
         [&] {
             geometry.values = levels;
             geometry.analysisProgress = 1;
         }},
        {"a selection",
         [&] {
             geometry.hasSelection = true;
             geometry.selectionStart = 4;
             geometry.selectionEnd = 12;
         }},
        {"the end handle dragged", [&] { geometry.selectionEnd = 15.5; }},
        {"the start handle dragged", [&] { geometry.selectionStart = 0.25; }},
        {"a longer duration probed", [&] { geometry.duration = 30; }},
        {"the start handle past the end", [&] { geometry.selectionStart = 15.499; }},
        {"playing", [&] { geometry.playhead = 3; }},
        {"the playhead moves", [&] { geometry.playhead = 3.04; }},
        {"zoomed in", [&] { geometry.width = 1800; }},
        {"dark colours",
         [&] {
             colours = {Qt::cyan, Qt::lightGray, Qt::white};
         }},
        {"a selection that is not a number", [&] { geometry.selectionStart = notANumber; }},
        {"the selection removed",
         [&] {
             geometry.hasSelection = false;
             geometry.playhead = 0;
         }},
        {"another source, shorter",
         [&] {
             // The levels drop from 2,000 to none and then come back as 50, so bars left over from
             // the longer source would show up as a difference.
             geometry.duration = 5;
             geometry.values = {};
             geometry.analysisProgress = 0;
         }},
        {"its levels, all at once",
         [&] {
             geometry.values = rampOfPeaks(50);
             geometry.analysisProgress = 1;
         }},
        {"no length", [&] { geometry.duration = 0; }},
    };
    // This node lives through all steps, whereas the one it is compared with is built anew in
    // each.
    WaveformNode followed(software);
    for (const auto& [name, change] : steps) {
        change();
        followed.update(geometry, colours);
        WaveformNode fresh(software);
        fresh.update(geometry, colours);
        // The step's name is the failure message, which tells which change went wrong.
        QVERIFY2(everything(followed) == everything(fresh), name);
    }
}

// A handle's centre stays at least 22 points from either edge, so 300 points leave 22 to 278. Five
// seconds lies at 150 and needs no limit; 11 seconds would lie at 330 and stops at 278. A time
// that is not a number ends up at the left limit.
void WaveformViewTest::handlesKeepClearOfTheEdges_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("startCentre");
    QTest::addColumn<double>("endCentre");
    QTest::newRow("whole file") << 10.0 << 0.0 << 10.0 << 22.0 << 278.0;
    QTest::newRow("inside") << 10.0 << 5.0 << 6.0 << 150.0 << 180.0;
    QTest::newRow("beyond the end") << 10.0 << 11.0 << 12.0 << 278.0 << 278.0;
    QTest::newRow("no length") << 0.0 << 0.0 << 0.0 << 22.0 << 22.0;
    QTest::newRow("not a number") << 10.0 << notANumber << notANumber << 22.0 << 22.0;
}

void WaveformViewTest::handlesKeepClearOfTheEdges() {
    QFETCH(double, duration);
    QFETCH(double, start);
    QFETCH(double, end);
    WaveformGeometry geometry = figures({}, 300, duration);
    geometry.hasSelection = true;
    geometry.selectionStart = start;
    geometry.selectionEnd = end;
    // QTEST compares with the named column of the current row; true asks for the start handle and
    // false for the end handle.
    QTEST(geometry.handleCentre(true), "startCentre");
    QTEST(geometry.handleCentre(false), "endCentre");
}

// The content is the view's width times the zoom, but never below 240 points: a view 200 wide gets
// 240 and has to scroll, while 300 at zoom 6 gives 1,800.
void WaveformViewTest::contentWidthFollowsZoom_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("content");
    QTest::newRow("fits") << 300 << 1.0 << 300.0;
    QTest::newRow("narrow view scrolls") << 200 << 1.0 << 240.0;
    QTest::newRow("zoomed") << 300 << 6.0 << 1800.0;
}

void WaveformViewTest::contentWidthFollowsZoom() {
    QFETCH(int, width);
    QFETCH(double, zoom);
    Host host(width);
    host.set("zoom", zoom);
    QTEST(host.canvas()->width(), "content");
    QTEST(host.item(QStringLiteral("audioWaveformScroller"))->property("contentWidth").toDouble(),
          "content");
    // The scroll bar, always shown, stands below the canvas and never over its bars.
    QQuickItem* bar = host.item(QStringLiteral("audioWaveformScrollBar"));
    QVERIFY(bar && bar->isVisible() && bar->height() > 0);
    // 140 is the lower edge of the canvas. Both points are mapped to the scene because the two
    // items may have different parents.
    QVERIFY(bar->mapToScene({0, 0}).y() >= host.canvas()->mapToScene({0, 140}).y());
}

// The same 1.5 seconds is read in both rows; only the decimal separator changes with the language.
void WaveformViewTest::accessibilityReadsTimesInTheInterfaceLocale_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("startValue");
    QTest::newRow("English") << "en"
                             << "1.500";
    QTest::newRow("German") << "de"
                            << "1,500";
}

void WaveformViewTest::accessibilityReadsTimesInTheInterfaceLocale() {
    QFETCH(QString, language);
    Host host(300, language);
    host.set("duration", 80.0);
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(host.canvas());
    QVERIFY(canvas);
    QCOMPARE(canvas->text(QAccessible::Name), L(QStringLiteral("waveform")));
    // With no selection set, the description gives the whole file: 80 seconds reads as 1:20.
    QCOMPARE(canvas->text(QAccessible::Description), QStringLiteral("0:00 \u2013 1:20"));
    host.select(1.5, 75);
    // Whole seconds are cut off rather than rounded, so 1.5 reads as 0:01.
    QCOMPARE(canvas->text(QAccessible::Description), QStringLiteral("0:01 \u2013 1:15"));

    QAccessibleInterface* start =
        QAccessible::queryAccessibleInterface(host.item(QStringLiteral("trimStartHandle")));
    QVERIFY(start);
    QCOMPARE(start->role(), QAccessible::Slider);
    QCOMPARE(start->text(QAccessible::Name), L(QStringLiteral("trim.start")));
    QTEST(start->text(QAccessible::Description), "startValue");
    // The value itself is a plain number and does not depend on the language, unlike the
    // description.
    QCOMPARE(start->valueInterface()->currentValue().toDouble(), 1.5);
}

void WaveformViewTest::accessibilityStepsAHandle() {
    Host host;
    host.select(2, 9.98);
    // The spy is on the QML item, whose signals have no C++ member to point to, so it is named by
    // its signature. The canvas is a C++ class and is connected by member pointer below.
    QSignalSpy changes(host.waveform, SIGNAL(selectionChange(double, double)));
    // Each step announces the gesture before it reports the selection.
    QStringList heard;
    connect(host.canvas(), &WaveformView::gestureStart, this, [&] { heard << "gesture"; });
    connect(host.canvas(), &WaveformView::selectionChange, this, [&] { heard << "selection"; });
    QAccessibleActionInterface* end =
        QAccessible::queryAccessibleInterface(host.item(QStringLiteral("trimEndHandle")))
            ->actionInterface();
    QVERIFY(end->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    // A step is a tenth of a second: 9.98 would become 10.08 and is held at the duration of 10.
    end->doAction(QAccessibleActionInterface::increaseAction());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][1].toDouble(), 10.0);
    QCOMPARE(heard, QStringList({"gesture", "selection"}));
    QAccessible::queryAccessibleInterface(host.item(QStringLiteral("trimStartHandle")))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::decreaseAction());
    QCOMPARE(changes.size(), 2);
    // The waveform reports a new range without storing it, so this step starts from the original 2
    // and 9.98 and the end appears unchanged in the report.
    QVERIFY(std::abs(changes[1][0].toDouble() - 1.9) < 1e-9);
    QCOMPARE(changes[1][1].toDouble(), 9.98);
}

// A 50 s waveform 300 points wide: at zoom 1 a tenth of a second would not show, so a key steps a
// second (ten with Shift); zoomed six times it steps a tenth. The handle taking the keys scrolls
// into view.
void WaveformViewTest::keysStepAHandleByTheZoom_data() {
    // At zoom 1 a second is 6 points wide, so a tenth would move the handle by 0.6 of a point. At
    // zoom 6 a second is 36 points and a tenth moves it by 3.6. Shift makes either step ten times
    // as long.
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<double>("end");
    QTest::newRow("zoom 1") << 1.0 << false << 31.0;
    QTest::newRow("zoom 1 with Shift") << 1.0 << true << 40.0;
    QTest::newRow("zoom 6") << 6.0 << false << 30.1;
    QTest::newRow("zoom 6 with Shift") << 6.0 << true << 31.0;
}

void WaveformViewTest::keysStepAHandleByTheZoom() {
    QFETCH(double, zoom);
    QFETCH(bool, shift);
    Host host;
    host.set("duration", 50.0);
    host.set("zoom", zoom);
    host.select(20, 30);
    host.settle();
    QSignalSpy gestures(host.waveform, SIGNAL(gestureStart()));
    QSignalSpy changes(host.waveform, SIGNAL(selectionChange(double, double)));
    // A zoomed waveform is a stop of its own, before the handles.
    QQuickItem* handle = host.item(QStringLiteral("trimEndHandle"));
    // Three presses are the most it can take: the zoomed waveform, the start handle, then the end
    // handle. At zoom 1 the waveform is no stop and two are enough.
    for (int press = 0; press < 3 && !handle->hasActiveFocus(); ++press)
        QTest::keyClick(host.view.get(), Qt::Key_Tab);
    QVERIFY(handle->hasActiveFocus());
    QQuickItem* scroller = host.item(QStringLiteral("audioWaveformScroller"));
    // True only when the whole handle lies inside the visible part of the scroller, with both
    // compared in scene coordinates.
    const auto shown = [&] {
        return scroller->mapRectToScene(scroller->boundingRect())
            .contains(handle->mapRectToScene(handle->boundingRect()));
    };
    // At zoom 6 the end handle stands near 1,080 in a view 300 wide, so it can only be in view
    // once focus has scrolled it there. The check is retried because scrolling may take some
    // frames.
    QTRY_VERIFY(shown());

    QTest::keyClick(host.view.get(), Qt::Key_Right, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(gestures.size(), 1);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][0].toDouble(), 20.0);
    QTEST(changes[0][1].toDouble(), "end");
    // The caller stores the range and hands it back, which moves the handle: still in view.
    host.set("selectionEnd", changes[0][1]);
    QTRY_VERIFY(shown());
}

void WaveformViewTest::draggingAHandleReportsTheSelection() {
    Host host;
    host.select(2, 5);
    host.settle();
    QSignalSpy gestures(host.waveform, SIGNAL(gestureStart()));
    QSignalSpy changes(host.waveform, SIGNAL(selectionChange(double, double)));
    QSignalSpy seeks(host.waveform, SIGNAL(seek(double)));

    // The end handle follows from the first touch, and stops at the duration past the edge.
    const QPoint end = host.centreOf(QStringLiteral("trimEndHandle"));
    QTest::mousePress(host.view.get(), Qt::LeftButton, {}, end);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][1].toDouble(), 5.0);
    // At 30 points a second, 210 is 7 seconds.
    QTest::mouseMove(host.view.get(), {210, end.y()});
    QCOMPARE(changes.last()[1].toDouble(), 7.0);
    QTest::mouseMove(host.view.get(), {299, end.y()});
    QTest::mouseMove(host.view.get(), {350, end.y()});
    QTest::mouseRelease(host.view.get(), Qt::LeftButton, {}, {350, end.y()});
    // Only the dragged end changes; every move within one press belongs to the same gesture, so
    // gestureStart is heard once.
    QCOMPARE(changes.last()[0].toDouble(), 2.0);
    QCOMPARE(changes.last()[1].toDouble(), 10.0);
    QCOMPARE(gestures.size(), 1);

    // The start handle dragged past the end stops a millisecond before it.
    const QPoint start = host.centreOf(QStringLiteral("trimStartHandle"));
    QTest::mousePress(host.view.get(), Qt::LeftButton, {}, start);
    // 280 would be 9.33 seconds, but the limit is the end of the selection. That is still 5,
    // because the test never wrote the earlier drag's result back.
    QTest::mouseMove(host.view.get(), {280, start.y()});
    QTest::mouseRelease(host.view.get(), Qt::LeftButton, {}, {280, start.y()});
    QCOMPARE(changes.last()[0].toDouble(), 4.999);
    QCOMPARE(changes.last()[1].toDouble(), 5.0);
    QCOMPARE(gestures.size(), 2);
    QVERIFY(seeks.isEmpty());
}

void WaveformViewTest::tapSeeksExceptOnAHandle() {
    Host host;
    host.select(2, 5);
    host.settle();
    QSignalSpy seeks(host.waveform, SIGNAL(seek(double)));
    QSignalSpy changes(host.waveform, SIGNAL(selectionChange(double, double)));
    // 240 / 30 = 8 seconds, well away from both handles, which stand at 60 and 150.
    QTest::mouseClick(host.view.get(), Qt::LeftButton, {}, {240, 70});
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks[0][0].toDouble(), 8.0);
    QTest::mouseClick(host.view.get(), Qt::LeftButton, {}, host.centreOf("trimStartHandle"));
    // A click on a handle counts as a drag that does not move: it reports the selection once and
    // adds no seek.
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(changes.size(), 1);
    // With both switched off the handles are hidden and clicks report nothing, so the counts stay
    // as they were.
    host.set("seekable", false);
    host.set("trimmable", false);
    host.settle();
    QVERIFY(!host.item(QStringLiteral("trimStartHandle"))->isVisible());
    QTest::mouseClick(host.view.get(), Qt::LeftButton, {}, {22, 70});
    QTest::mouseClick(host.view.get(), Qt::LeftButton, {}, {240, 70});
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(changes.size(), 1);
}

void WaveformViewTest::staysLeftToRightInArabic() {
    Host host(300, QStringLiteral("ar"));
    QVERIFY(host.texts->rightToLeft());
    host.select(0, 10);
    host.settle();
    // The host mirrors its children in Arabic, but time must keep running from left to right: the
    // canvas starts at 0, with the start handle on the left and the end handle on the right.
    QCOMPARE(host.canvas()->mapToScene({0, 0}).x(), 0.0);
    QCOMPARE(host.centreOf(QStringLiteral("trimStartHandle")).x(), 22);
    QCOMPARE(host.centreOf(QStringLiteral("trimEndHandle")).x(), 278);
    QSignalSpy seeks(host.waveform, SIGNAL(seek(double)));
    QTest::mouseClick(host.view.get(), Qt::LeftButton, {}, {60, 70});
    QCOMPARE(seeks.size(), 1);
    // 60 points is 2 seconds from the left; a mirrored axis would have given 8.
    QCOMPARE(seeks[0][0].toDouble(), 2.0);
}

void WaveformViewTest::redrawsAsLevelsArrive() {
    // The waveform stands away from the window's corner, as in a screen: the bars of each report
    // must land on the canvas, whichever renderer draws them.
    Host host;
    constexpr int margin = 40;
    host.view->rootObject()->setProperty("margin", margin);
    host.view->resize(300 + 2 * margin, 140 + 2 * margin);
    const QRect canvas(margin, margin, 300, 140);
    // Retried, because the new window size and margin reach the layout only after some events have
    // been handled.
    QTRY_COMPARE(host.canvas()->mapRectToScene(host.canvas()->boundingRect()).toRect(), canvas);
    const auto accentAt = [&](const QImage& image, int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        const QColor accent = host.canvas()->accentColor();
        // Each channel may be off by 2, which leaves room for rounding in the renderer.
        return std::abs(pixel.red() - accent.red()) <= 2 &&
               std::abs(pixel.green() - accent.green()) <= 2 &&
               std::abs(pixel.blue() - accent.blue()) <= 2;
    };
    // Full-scale bars, one every 3 points over the analysed part, reach from 10 to 130.
    const auto check = [&](double progress) {
        const QImage image = host.view->grabWindow();
        // Progress 0.25 covers 75 points, or 25 bars; 0.75 covers 225 points, or 75 bars.
        const int analysed = int(300 * progress);
        for (int x = 0; x + 3 <= analysed; x += 3) {
            bool found = false;
            // A bar fills 2 of its 3 points, so one matching pixel is enough. The row at 125 lies
            // just inside the lower end of a full-scale bar.
            for (int k = 0; k < 3; ++k)
                found = found || accentAt(image, canvas.x() + x + k, canvas.y() + 125);
            QVERIFY2(found, qPrintable(QStringLiteral("no bar at %1").arg(x)));
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool onBars = canvas.contains(x, y) && x < canvas.x() + analysed;
                QVERIFY2(onBars || !accentAt(image, x, y),
                         qPrintable(QStringLiteral("a bar's colour at %1, %2").arg(x).arg(y)));
            }
        }
    };
    host.set("analysisProgress", 0.25);
    host.set("values", QVariant::fromValue(QList<float>(100, 1.0f)));
    host.settle();
    check(0.25);
    // A failed QVERIFY inside the lambda returns only from the lambda, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    // The same item gets a second, longer report, so this checks that it redraws and not just that
    // it draws once.
    host.set("analysisProgress", 0.75);
    host.set("values", QVariant::fromValue(QList<float>(300, 1.0f)));
    host.settle();
    check(0.75);
}

void WaveformViewTest::renders() {
    struct Case {
        QString name;
        QString appearance;
        double progress;
        bool selection;
    };
    // Saves a picture of each state to be looked at; the test itself checks only that the picture
    // could be written.
    const QList<Case> cases{
        {QStringLiteral("light"), QStringLiteral("light"), 1, false},
        {QStringLiteral("dark"), QStringLiteral("dark"), 1, false},
        {QStringLiteral("half-analysed"), QStringLiteral("light"), 0.5, false},
        {QStringLiteral("trimmed"), QStringLiteral("light"), 1, true},
        {QStringLiteral("trimmed-dark"), QStringLiteral("dark"), 1, true},
    };
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/renders");
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        Host host(420);
        host.settings->setAppearance(c.appearance);
        // The window's background is not part of the waveform, so it is matched to the appearance
        // by hand.
        host.view->setColor(c.appearance == u"dark" ? Qt::black : QColor(0xF2, 0xF2, 0xF7));
        // Something like music: loud and quiet passages.
        QList<float> values;
        // A slow wave sets the passages and a fast one ripples over them. The levels stay between
        // 0.1 and 0.9, short of full scale.
        for (int k = 0; k < 4096; ++k)
            values.append(
                float(0.1 + 0.8 * std::abs(std::sin(k / 180.0)) * (0.6 + 0.4 * std::sin(k * 0.7))));
        // Keeps only the levels analysed so far: at progress 0.5, 2,048 of 4,096.
        values.resize(qsizetype(values.size() * c.progress));
        host.set("values", QVariant::fromValue(values));
        host.set("analysisProgress", c.progress);
        host.set("playhead", 3.5);
        if (c.selection)
            host.select(2.5, 7);
        host.settle();
        // The platform's name goes into the file name, so runs on different platforms do not
        // overwrite each other's pictures.
        const QString platform = QGuiApplication::platformName();
        QVERIFY(host.view->grabWindow().save(folder + QStringLiteral("/waveform-") + c.name + u'-' +
                                             platform + QStringLiteral(".png")));
    }
}

// Supplies main() and the application object. The class is declared in a source file rather than a
// header, so its moc output has to be included below.
QTEST_MAIN(WaveformViewTest)

#include "tst_waveformview.moc"
