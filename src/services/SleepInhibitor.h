#pragma once

#include "BackgroundTime.h"

#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QObject>

#include <memory>

// Background time on Linux: a logind "sleep" inhibitor held for each grant, so the machine does
// not suspend in the middle of a conversion. Without a system bus the grant is invalid. The
// request is asynchronous: the main thread never waits for the bus.
class SleepInhibitor : public BackgroundTime {
public:
    SleepInhibitor();
    ~SleepInhibitor() override;
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    Token begin(const QString& name, std::function<void()> expired) override;
    void end(Token token) override;

private:
    // logind releases an inhibitor when the last copy of its descriptor is closed.
    QHash<Token, QDBusUnixFileDescriptor> m_grants;
    Token m_next = 1;
    std::unique_ptr<QObject> m_watchers; // owns the pending requests; gone with this object
};
