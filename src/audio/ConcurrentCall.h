#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

// Runs one piece of work on a thread of its own, beside the caller. get() waits for it and
// returns its result or rethrows its error. Dropped unread, it asks the work to stop (through
// the stop token the work receives, which also follows `outer`) and waits for it.
template <typename Result> class ConcurrentCall {
public:
    template <typename Work>
    ConcurrentCall(Work work, const std::stop_token& outer)
        : m_thread([this, work = std::move(work)](std::stop_token stop) mutable {
              try {
                  m_result.emplace(work(stop));
              } catch (...) {
                  m_error = std::current_exception();
              }
          }),
          m_follow(outer, [this] { m_thread.request_stop(); }) {}

    ConcurrentCall(const ConcurrentCall&) = delete;
    ConcurrentCall& operator=(const ConcurrentCall&) = delete;

    Result get() {
        m_thread.join();
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_result);
    }

private:
    std::optional<Result> m_result;
    std::exception_ptr m_error;
    std::jthread m_thread;
    std::stop_callback<std::function<void()>> m_follow;
};
