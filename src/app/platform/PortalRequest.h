#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One request to xdg-desktop-portal. The call only starts it: the outcome comes later as the
// `Response` signal of the request's own object, which is watched from before the call so that
// a quick answer is not missed. Exactly one of `answered` or `unreachable` follows, then the
// request deletes itself.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    // The portal's response codes.
    enum class Response : uint { chosen = 0, cancelled = 1, failed = 2 };
    Q_ENUM(Response)

    // `call` carries every argument but the last, the options, which get the request's token.
    PortalRequest(QDBusMessage call, QVariantMap options, QObject* parent);

    // Sends the call on the session bus.
    void send();

    // The identifier of a window for the portal to place its dialog over; empty where the
    // display offers none (the portal then centres it on its own).
    static QString parentWindow();

signals:
    void answered(PortalRequest::Response response, const QVariantMap& results);
    // The bus, the portal or its interface did not answer the call.
    void unreachable();

private slots:
    void respond(uint response, const QVariantMap& results);

private:
    void watch(const QString& path);
    void end();

    QDBusMessage m_call;
    QVariantMap m_options;
    QString m_watched;
    bool m_ended = false;
};
