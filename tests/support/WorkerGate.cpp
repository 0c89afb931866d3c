/*
 * One mutex guards both flags; the wait in hold() gives it up, so holding() and open() can run
 * meanwhile.
 */
#include "WorkerGate.h"

#include <chrono>

void WorkerGate::hold() {
    std::unique_lock lock(m_mutex);
    m_holding = true;
    m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    m_holding = false;
}

bool WorkerGate::holding() const {
    const std::lock_guard lock(m_mutex);
    return m_holding;
}

void WorkerGate::open() {
    const std::lock_guard lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
}
