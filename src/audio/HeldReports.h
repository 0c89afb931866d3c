#pragma once

#include "PipelineProgress.h"

#include <condition_variable>
#include <deque>
#include <mutex>

// Progress reports of work that runs ahead of its turn: held, from any thread, until the work
// gets its turn, then handed on in order, the held ones first and then each as it comes.
class HeldReports {
public:
    // Holds one report; never waits for a receiver.
    void hold(const PipelineProgress& report);

    // The work has ended: follow() returns once it has handed on what is held.
    void close();

    // Hands every report to `progress` on the calling thread and waits for more until close().
    void follow(const ProgressCallback& progress);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PipelineProgress> m_reports;
    bool m_closed = false;
};
