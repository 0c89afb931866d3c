#include "AppHarness.h"

#include "AppModel.h"
#include "AppSettings.h"
#include "AppWindow.h"
#include "TextLookup.h"
#include "UserDefaults.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace {

// Visits objects and visual items alike, depth first, until `stop` answers true: delegates and
// popups hang only in the visual tree.
bool visit(QObject* object, const std::function<bool(QObject*)>& stop) {
    if (stop(object))
        return true;
    for (QObject* child : object->children()) {
        if (visit(child, stop))
            return true;
    }
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            if (child->parent() != object && visit(child, stop))
                return true;
        }
    }
    return false;
}

bool moving(QObject* object) {
    if (object->inherits("QQuickPopup"))
        return object->property("visible").toBool() != object->property("opened").toBool();
    if (object->inherits("QQuickStackView"))
        return object->property("busy").toBool();
    // The window's tab bar slides Material's mark to the current tab: until it arrives it marks
    // another.
    if (object->objectName() == u"tabBar" && object->inherits("QQuickTabBar")) {
        const QObject* tabs = object->property("contentItem").value<QObject*>();
        const auto* mark = tabs ? tabs->property("highlightItem").value<QQuickItem*>() : nullptr;
        const auto* current = tabs ? tabs->property("currentItem").value<QQuickItem*>() : nullptr;
        return mark && current && mark->x() != current->x();
    }
    return false;
}

} // namespace

AppHarness::AppHarness(QSize size, const Prepare& prepare, std::shared_ptr<const FileSystem> disk) {
    // Offscreen windows draw in software, which every machine has; a real display keeps the
    // graphics it has, so renders there show what a desktop shows. Chosen once per process.
    static const bool chosen = [] {
        if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(chosen);
    UserDefaults().clear(); // the settings file is found once per process
    if (prepare)
        prepare(Workspace::live());
    m_settings = std::make_unique<AppSettings>(nullptr);
    m_texts = std::make_unique<TextLookup>(m_settings.get());
    AppModel::Options options;
    options.demoFile = demoFile();
    options.noticeFolder = noticeFolder();
    m_model = std::make_unique<AppModel>(
        Workspace(Workspace::live().root(), std::nullopt, std::move(disk)), options);
    m_window = std::make_unique<AppWindow>(m_model.get(), m_settings.get(), m_texts.get());
    // Nothing a screen test checks means anything without the window.
    if (!m_window->load())
        qFatal("Main.qml did not load");
    window()->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY(settled());
    // The launch's inbox pick-up refuses other imports as busy until it ends.
    QTRY_VERIFY(!m_model->receivingInbox());
}

AppHarness::~AppHarness() = default;

QQuickWindow* AppHarness::window() const {
    return m_window->window();
}

QObject* AppHarness::find(const QString& name) const {
    QObject* found = nullptr;
    const auto named = [&](QObject* object) {
        found = object->objectName() == name ? object : nullptr;
        return found != nullptr;
    };
    // The window's content hangs below it as an object too, but keep the visual tree in reach
    // should it not.
    if (!visit(window(), named))
        visit(window()->contentItem(), named);
    return found;
}

QQuickItem* AppHarness::item(const QString& name) const {
    return qobject_cast<QQuickItem*>(find(name));
}

bool AppHarness::shows(const QString& name) const {
    QQuickItem* found = item(name);
    // An item out of the window (a bar's control of a page no bar holds) shows nowhere.
    if (!found || !found->isVisible() || found->window() != window())
        return false;
    const QRectF area = found->mapRectToScene(found->boundingRect());
    return area.intersects(QRectF(QPointF(0, 0), window()->size()));
}

bool AppHarness::opened(const QString& popup) const {
    const QObject* found = find(popup);
    if (!found || !found->property("visible").toBool())
        return false;
    // A dialog that may be the desktop's own shows no transition.
    const QVariant full = found->property("opened");
    return !full.isValid() || full.toBool();
}

bool AppHarness::closed(const QString& popup) const {
    const QObject* found = find(popup);
    return !found || !found->property("visible").toBool();
}

bool AppHarness::settled() const {
    return !QQuickTest::qIsPolishScheduled(window()) && !visit(window(), moving) &&
           !visit(window()->contentItem(), moving);
}

void AppHarness::click(const QString& name) const {
    QTRY_VERIFY2(shows(name) && settled(), qPrintable(name + QStringLiteral(" never showed")));
    QQuickItem* target = item(name);
    const QPointF centre = target->mapToScene(target->boundingRect().center());
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

void AppHarness::swipe(const QString& name, const std::function<void()>& whileHeld) const {
    QTRY_VERIFY2(shows(name) && settled(), qPrintable(name + QStringLiteral(" never showed")));
    QQuickItem* target = item(name);
    const QPointF start = target->mapToScene({target->width() * 0.9, target->height() / 2});
    const QPointF travel(target->width() * 0.85, 0);
    QTest::mousePress(window(), Qt::LeftButton, {}, start.toPoint());
    constexpr int steps = 20;
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(window(), (start - travel * step / steps).toPoint());
    if (whileHeld)
        whileHeld();
    QTest::mouseRelease(window(), Qt::LeftButton, {}, (start - travel).toPoint());
}

void AppHarness::press(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
    QTRY_VERIFY(settled());
    QTest::keyClick(window(), key, modifiers);
}

void AppHarness::type(const QString& text) const {
    QTRY_VERIFY(settled());
    for (const QChar character : text)
        QTest::keyClick(window(), character.toLatin1());
}

void AppHarness::render(const QString& name) const {
    QTRY_VERIFY(settled());
    const QString platform = QGuiApplication::platformName();
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/renders") +
        (platform == QStringLiteral("offscreen") ? QString() : QLatin1Char('-') + platform);
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    QVERIFY2(window()->grabWindow().save(file), qPrintable(file));
}

QString AppHarness::demoFile() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/Brevanta Demo.wav");
}

QString AppHarness::noticeFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/notices");
}
