#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <source_location>
#include <type_traits>

// A hung task fails in seconds, not at ctest's timeout.
inline constexpr std::chrono::seconds taskDeadline{5};
// For real conversions and the hashing of large files, which a loaded machine or a sanitizer
// slows down many times.
inline constexpr std::chrono::seconds longTaskDeadline{60};

// Runs a nested event loop until the task ends, then returns its result or rethrows its error.
// (QCoro::waitFor of QCoro 0.8 never returns when the task throws.) A task still running at the
// deadline ends the test program, naming where it was awaited: returning instead would leave it
// to resume into the frame of a finished test.
template <typename T>
T awaitTask(QCoro::Task<T>&& task, std::chrono::milliseconds deadline = taskDeadline,
            const std::source_location where = std::source_location::current()) {
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr failure;
    bool done = false;
    const auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result.emplace(true);
            } else {
                result.emplace(co_await task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QTimer expiry;
    expiry.setSingleShot(true);
    QObject::connect(&expiry, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    expiry.start(deadline);
    const QCoro::Task<> running = run();
    if (!done)
        loop.exec();
    if (!done)
        qFatal("The task awaited at %s:%u did not finish within %lld ms", where.file_name(),
               unsigned(where.line()), static_cast<long long>(deadline.count()));
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}
