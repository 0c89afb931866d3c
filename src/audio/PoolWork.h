#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

// Runs the work on the pool and awaits it from the caller's thread; an exception thrown by the
// work reaches the awaiting coroutine unchanged.
template <typename Work>
auto runOnPool(QThreadPool& pool, Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    // Qt would wrap a non-QException in QUnhandledException; carry it across ourselves.
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
    };
    // Named first: docs/coroutine-lambdas.md.
    auto job = [work = std::move(work)]() mutable {
        Outcome result;
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                result.value = work();
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    };
    const QFuture<Outcome> running = QtConcurrent::run(&pool, std::move(job));
    Outcome outcome = co_await running;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome.value);
}
