#include "PortalRequest.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QUuid>
#include <QWindow>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Long enough for the portal to start; the call only hands back the request, so a portal that
// takes longer counts as not answering.
constexpr int answerMilliseconds = 10'000;

} // namespace

PortalRequest::PortalRequest(QDBusMessage call, QVariantMap options, QObject* parent)
    : QObject(parent), m_call(std::move(call)), m_options(std::move(options)) {}

QString PortalRequest::parentWindow() {
    const QWindow* window = QGuiApplication::focusWindow();
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

void PortalRequest::send() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A call on a bus that was never reached is refused at once, but Qt never announces it.
    if (!bus.isConnected()) {
        emit unreachable();
        end();
        return;
    }
    // The portal names the request after our connection and the token we choose.
    const QString token = QStringLiteral("brevanta") + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    watch(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
    m_options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = m_call;
    call << m_options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](auto* replied) {
        replied->deleteLater();
        if (m_ended)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *replied;
        if (reply.isError()) {
            emit unreachable();
            end();
        } else if (reply.value().path() != m_watched) {
            // A portal older than request tokens names the request itself.
            watch(reply.value().path());
        }
    });
}

void PortalRequest::watch(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_watched.isEmpty())
        bus.disconnect(service, m_watched, requestInterface, QStringLiteral("Response"), this,
                       SLOT(respond(uint, QVariantMap)));
    m_watched = path;
    bus.connect(service, path, requestInterface, QStringLiteral("Response"), this,
                SLOT(respond(uint, QVariantMap)));
}

void PortalRequest::respond(uint response, const QVariantMap& results) {
    if (m_ended)
        return;
    // Codes beyond the known ones mean the request ended without a choice.
    const auto known = response <= uint(Response::failed) ? Response(response) : Response::failed;
    emit answered(known, results);
    end();
}

void PortalRequest::end() {
    m_ended = true;
    QDBusConnection::sessionBus().disconnect(service, m_watched, requestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(respond(uint, QVariantMap)));
    deleteLater();
}
