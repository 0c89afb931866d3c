#pragma once

#include "AudioError.h"
#include "PlatformError.h"

#include <QString>

// What the work ended with: "ok", the raw value of the AudioError thrown, or "platform" for a
// PlatformError. Tables of cases compare it as text.
template <typename Work> QString outcome(Work work) {
    try {
        work();
        return QStringLiteral("ok");
    } catch (const AudioError& error) {
        return error.rawValue();
    } catch (const PlatformError&) {
        return QStringLiteral("platform");
    }
}
