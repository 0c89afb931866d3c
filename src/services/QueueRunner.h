#pragma once

#include "BackgroundTime.h"
#include "ConversionJob.h"
#include "LibraryItem.h"
#include "PipelineProgress.h"

#include <QCoroTask>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class BatchCoordinator;

// The coordinator's queue loop: one queued job at a time, in queue order, each under a grant of
// background time, every change of a job's state written as it happens.
class QueueRunner {
public:
    using Conversion =
        std::function<QCoro::Task<LibraryItem>(ConversionJob, ProgressCallback, std::stop_token)>;

    QueueRunner(BatchCoordinator& coordinator, std::unique_ptr<BackgroundTime> backgroundTime,
                Conversion conversion);
    // Stops the running conversion and lets no report of it wait for the main thread.
    ~QueueRunner();
    QueueRunner(const QueueRunner&) = delete;
    QueueRunner& operator=(const QueueRunner&) = delete;

    void run();
    void cancel(const QUuid& id);
    void retry(const QUuid& id);

private:
    QCoro::Task<> loop();
    ProgressCallback reporter(const QUuid& id);
    // Books one report of the running conversion; only a change of stage is written.
    void update(const QUuid& id, const PipelineProgress& report);
    // Nothing when the result is booked and saved, else what went wrong.
    std::exception_ptr bookSuccess(const QUuid& id, const LibraryItem& item);
    void bookFailure(const QUuid& id, const std::exception_ptr& failure);
    void beginBackground();
    void endBackground();

    BatchCoordinator& m_coordinator;
    std::unique_ptr<BackgroundTime> m_backgroundTime;
    Conversion m_conversion;
    bool m_running = false;
    std::optional<std::stop_source> m_active;
    std::stop_source m_shutdown;
    BackgroundTime::Token m_background = BackgroundTime::invalid;
};
