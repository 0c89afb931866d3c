#pragma once

#include "FileDescriptor.h"

#include <QByteArray>

#include <thread>

// Answers every connection to a listening socket with one line, from a thread of its own, for as
// long as it lives: while the listener's own thread is busy (a window starting), askers hear that
// the owner is alive instead of silence.
class WaitAnswerer {
public:
    // The socket stays the caller's and must outlive this object.
    WaitAnswerer(int listener, QByteArray line);
    ~WaitAnswerer();
    WaitAnswerer(const WaitAnswerer&) = delete;
    WaitAnswerer& operator=(const WaitAnswerer&) = delete;

private:
    void answerAll();
    // Waits for the asker's request line, so the answer never meets a write still under way.
    void answer(int connection);
    // False once the answerer is to stop.
    bool awaitReadable(int fd, int timeoutMs);

    int m_listener;
    QByteArray m_line;
    FileDescriptor m_stop; // an event descriptor: readable once the answerer is to stop
    std::thread m_thread;
};
