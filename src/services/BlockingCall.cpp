#include "BlockingCall.h"

#include "CancellationError.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

void blockingCall(QObject* receiver, const std::function<void()>& work,
                  const std::stop_token& abandon) {
    if (QThread::currentThread() == receiver->thread()) {
        work();
        return;
    }
    struct Handshake {
        std::mutex mutex;
        std::condition_variable_any ran;
        bool done = false;
        std::exception_ptr error;
    };
    const auto handshake = std::make_shared<Handshake>();
    QMetaObject::invokeMethod(
        receiver,
        [handshake, work] {
            std::exception_ptr error;
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard lock(handshake->mutex);
            handshake->error = error;
            handshake->done = true;
            handshake->ran.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(handshake->mutex);
    if (!handshake->ran.wait(lock, abandon, [&] { return handshake->done; }))
        throw CancellationError();
    if (handshake->error)
        std::rethrow_exception(handshake->error);
}
