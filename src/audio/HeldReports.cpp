/*
 * Worker threads queue progress reports under a mutex and one following thread takes them out in
 * order, ending once the queue is empty and closed.
 */
#include "HeldReports.h"

void HeldReports::hold(const PipelineProgress& report) {
    const std::lock_guard lock(m_mutex);
    m_reports.push_back(report);
    m_changed.notify_one();
}

void HeldReports::close() {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_one();
}

void HeldReports::follow(const ProgressCallback& progress) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return !m_reports.empty() || m_closed; });
        // Empty here means closed, so reports queued before close() are still handed on.
        if (m_reports.empty())
            return;
        const PipelineProgress report = m_reports.front();
        m_reports.pop_front();
        // The receiver may take its time; the work goes on holding reports meanwhile.
        lock.unlock();
        progress(report);
        lock.lock();
    }
}
