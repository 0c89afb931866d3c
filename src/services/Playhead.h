#pragma once

#include <QtGlobal>

#include <mutex>

// Where the listener is in the loaded track, in seconds: the main thread jumps it, the audio
// thread advances it as the device plays. An advance measured before the latest jump is stale
// and dropped, so a seek is never undone by audio that was still under way.
class Playhead {
public:
    // Returns the jump's number, which the audio thread's advances must carry.
    quint64 jump(double seconds) {
        const std::lock_guard lock(m_mutex);
        m_seconds = seconds;
        return ++m_jumps;
    }

    void advance(quint64 jump, double seconds) {
        const std::lock_guard lock(m_mutex);
        if (jump == m_jumps)
            m_seconds = seconds;
    }

    double seconds() const {
        const std::lock_guard lock(m_mutex);
        return m_seconds;
    }

private:
    mutable std::mutex m_mutex;
    quint64 m_jumps = 0;
    double m_seconds = 0;
};
