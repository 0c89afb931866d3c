#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QEventLoop>
#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>

// What every fuzz program shares: the Qt application object, a scratch folder of its own that
// lives as long as the process, and a way to tell that a folder was left exactly as it was.
namespace FuzzSupport {

// Made once, before the first input; later calls return the same folder.
QString scratch();

// Every file and folder below `folder`, relative to it, with each file's content.
QMap<QString, QByteArray> tree(const QString& folder);

// Empties the folder, creating it when it is missing.
void reset(const QString& folder);

// Stops the run with the message when the condition is false: libFuzzer keeps the input.
void require(bool condition, const char* message);

QByteArray bytes(const uint8_t* data, size_t size);

// Runs the event loop until the task ends and gives its result or throws its error. A task that
// never ends is libFuzzer's timeout to report.
template <typename T> T finish(QCoro::Task<T>&& task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    const auto run = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    const QCoro::Task<> running = run();
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void finish(QCoro::Task<>&& task) {
    const auto done = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    };
    finish(done(std::move(task)));
}

} // namespace FuzzSupport

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
