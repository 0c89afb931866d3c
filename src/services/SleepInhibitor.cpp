/*
 * Asks logind for a sleep lock without waiting and keeps the descriptor from its answer under a
 * token until end() drops it. The answer is stored only if the token's entry still exists.
 */
#include "SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

SleepInhibitor::SleepInhibitor() : m_watchers(std::make_unique<QObject>()) {}

SleepInhibitor::~SleepInhibitor() = default;

BackgroundTime::Token SleepInhibitor::begin(const QString& name, std::function<void()>) {
    // logind's inhibitors do not expire, so the expiry is never called.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return invalid;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Brevanta") << name
         << QStringLiteral("block");
    const Token token = m_next++;
    // The empty entry marks the grant as open before the answer is there. If the request fails it
    // stays empty: the token is valid, but no lock is held.
    m_grants.insert(token, QDBusUnixFileDescriptor());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), m_watchers.get());
    // m_watchers is both parent and context, so destroying it removes the watcher and the
    // connection, and the lambda cannot run on a destroyed inhibitor.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_watchers.get(),
                     [this, token, watcher] {
                         const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
                         watcher->deleteLater();
                         // A grant ended before the answer came closes the lock right here.
                         const auto grant = m_grants.find(token);
                         if (grant != m_grants.end() && reply.isValid())
                             *grant = reply.value();
                     });
    return token;
}

void SleepInhibitor::end(Token token) {
    m_grants.remove(token);
}
