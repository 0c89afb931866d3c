#pragma once

#include "PoolWork.h"

#include <QThreadPool>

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
        return runOnPool(m_pool, std::move(work));
    }

private:
    QThreadPool m_pool;
};
