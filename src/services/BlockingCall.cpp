/*
 * Hands work to another thread through the receiver's event queue and sleeps until a shared
 * handshake tells how it ended. The stage changes under the mutex, so both threads agree on
 * whether the work has begun. Whatever the work throws is carried back and rethrown to the caller.
 */
#include "BlockingCall.h"

#include "CancellationError.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

void blockingCall(QObject* receiver, const std::function<void()>& work,
                  const std::stop_token& abandon) {
    // Waiting here for a call queued to this same thread would never end.
    if (QThread::currentThread() == receiver->thread()) {
        work();
        return;
    }
    if (abandon.stop_requested())
        throw CancellationError();
    enum class Stage { posted, running, ran, abandoned };
    struct Handshake {
        std::mutex mutex;
        std::condition_variable_any changed;
        Stage stage = Stage::posted;
        std::exception_ptr error;
    };
    // Shared, because a caller that gives up leaves while the queued lambda still holds the
    // handshake.
    const auto handshake = std::make_shared<Handshake>();
    QMetaObject::invokeMethod(
        receiver,
        [handshake, work, abandon] {
            {
                const std::lock_guard lock(handshake->mutex);
                // Whoever abandons us may already have freed what the work refers to; checked
                // here too, since the waiting thread may not have woken yet.
                if (handshake->stage == Stage::abandoned || abandon.stop_requested()) {
                    handshake->stage = Stage::abandoned;
                    handshake->changed.notify_all();
                    return;
                }
                handshake->stage = Stage::running;
            }
            std::exception_ptr error;
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard lock(handshake->mutex);
            handshake->error = error;
            handshake->stage = Stage::ran;
            handshake->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(handshake->mutex);
    handshake->changed.wait(lock, abandon, [&] {
        return handshake->stage == Stage::ran || handshake->stage == Stage::abandoned;
    });
    // A stop request ends the wait above at any stage. If that is still posted, marking it
    // abandoned makes the queued lambda return without working; if it is running, control passes
    // on to the second wait.
    if (handshake->stage == Stage::posted || handshake->stage == Stage::abandoned) {
        handshake->stage = Stage::abandoned;
        throw CancellationError();
    }
    // Once begun, the work uses this thread's values: it is waited for to its end.
    handshake->changed.wait(lock, [&] { return handshake->stage == Stage::ran; });
    if (handshake->error)
        std::rethrow_exception(handshake->error);
}
