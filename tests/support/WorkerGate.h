#pragma once

#include <condition_variable>
#include <mutex>

// Holds a worker thread at one point of its work until the test opens the gate, so that the test
// can act while the work is certainly unfinished. A worker still held after 10 s goes on by
// itself, so that a test thread that waits for the work fails instead of hanging.
class WorkerGate {
public:
    // On the worker: waits until the gate is opened, or the deadline.
    void hold();
    // Whether a worker waits at the gate now.
    bool holding() const;
    void open();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_open = false;
};
