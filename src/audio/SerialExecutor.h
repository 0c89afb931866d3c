#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

// The serial executor of an actor: work runs one job at a time on the object's own thread and
// is awaited from the caller's thread; an exception thrown by the work reaches the awaiting
// coroutine unchanged.
class SerialExecutor {
public:
    SerialExecutor() { m_pool.setMaxThreadCount(1); }
    ~SerialExecutor() { m_pool.waitForDone(); }
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <typename Work> auto run(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
        using Result = std::invoke_result_t<Work&>;
        // Qt would wrap a non-QException in QUnhandledException; carry it across ourselves.
        struct Outcome {
            std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
            std::exception_ptr error;
        };
        // Named, not a temporary of the co_await: g++ 12 destroys a lambda made inside a co_await
        // operand twice, and with it what the lambda captured.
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
        const QFuture<Outcome> running = QtConcurrent::run(&m_pool, std::move(job));
        Outcome outcome = co_await running;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<Result>)
            co_return std::move(*outcome.value);
    }

private:
    QThreadPool m_pool;
};
