#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// xdg-desktop-portal as the tests need it: a private session bus, made this process's session
// bus, with a stand-in for the portal's OpenURI and FileChooser that answers every request with
// the response set here, as the real one does: the request's path first, its `Response` later.
class StandInPortal : public QObject {
    Q_OBJECT

public:
    StandInPortal();
    ~StandInPortal() override;

    // Whether the bus runs (dbus-daemon may be missing) and the stand-in is on it.
    bool started() const { return m_started; }
    // Takes the portal's name on the bus; until then nobody answers a call to it.
    bool serve();
    // The stand-in's own connection, for more services on the same bus.
    QDBusConnection connection() const;

    // What the next requests answer: the response code and, with 0, the files chosen.
    uint response = 0;
    QStringList uris;

    // What the last request asked for: "OpenURI.OpenFile", "FileChooser.OpenFile" or
    // "FileChooser.SaveFile", its options, and for OpenURI how its file was opened.
    QString method;
    QVariantMap options;
    int accessMode = -1;
    int requests = 0;

    // Called by the interfaces: records the call and answers it later on the request's path.
    QDBusObjectPath request(const QString& name, const QVariantMap& given,
                            const QDBusMessage& call);

private:
    QProcess m_bus;
    bool m_started = false;
};
