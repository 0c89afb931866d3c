/*
 * Keeps one flag in step with the desktop's colour scheme through the settings portal on the
 * session bus. The constructor subscribes to changes and then sends a single asynchronous read;
 * the reply and later change signals both end in apply(), which reduces the value to dark or not.
 * Without a session bus, or when the read fails, the flag keeps its initial false until a change
 * signal says otherwise.
 */
#include "DesktopColorScheme.h"

#include "StoreChanged.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    // A 1 inside two variants comes out as the same plain 1 as a 1 inside one.
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.canConvert<QDBusArgument>()) {
        QDBusVariant inner;
        value.value<QDBusArgument>() >> inner;
        value = inner.variant();
    }
    return value;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read goes out, so a change made in between is not missed. The slot is
    // found by its signature text, so its parameter types must match the declaration.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    // Asked without waiting: a missing portal may take the bus's whole timeout to say so.
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError())
            apply(reply.value());
        // Deferred, because the watcher is still emitting the signal handled here.
        w->deleteLater();
    });
}

void DesktopColorScheme::settingChanged(const QString& group, const QString& key,
                                        const QDBusVariant& value) {
    // The signal reports other settings as well, so both group and key must match.
    if (group == appearanceGroup && key == colorSchemeKey)
        apply(value.variant());
}

void DesktopColorScheme::apply(const QVariant& scheme) {
    // 1 is "prefer dark"; 0 (no preference) and 2 (prefer light) both mean light here.
    const bool dark = unwrap(scheme).toUInt() == 1;
    storeChanged(m_prefersDark, dark, this, &DesktopColorScheme::prefersDarkChanged);
}
