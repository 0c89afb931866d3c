#pragma once

#include "PoolWork.h"

#include <QCoroTask>
#include <QThreadPool>

#include <stop_token>
#include <type_traits>

// The executor of an object made for one call that its owner may drop while the call runs (a
// screen that closes during its analysis or export). The work runs on the shared pool, and the
// object's end cancels it instead of waiting for it, so the work must own or share everything it
// touches; the awaiting coroutine then ends with the work's CancellationError.
class DetachedExecutor {
public:
    DetachedExecutor() = default;
    ~DetachedExecutor() { m_end.request_stop(); }
    DetachedExecutor(const DetachedExecutor&) = delete;
    DetachedExecutor& operator=(const DetachedExecutor&) = delete;

    // Calls work(token) on the shared pool; the token is requested once `stop` is, or this
    // executor ends.
    template <typename Work>
    auto run(Work work, std::stop_token stop)
        -> QCoro::Task<std::invoke_result_t<Work&, std::stop_token>> {
        std::stop_source cancel;
        const auto follow = [cancel]() mutable { cancel.request_stop(); };
        const std::stop_callback byCaller(stop, follow);
        const std::stop_callback byEnd(m_end.get_token(), follow);
        auto job = [work = std::move(work), token = cancel.get_token()]() mutable {
            return work(token);
        };
        auto running = runOnPool(*QThreadPool::globalInstance(), std::move(job));
        co_return co_await running;
    }

private:
    std::stop_source m_end;
};
