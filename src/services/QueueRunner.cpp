/*
 * Works through the queue on the coordinator's thread: run() schedules a loop that takes the first
 * queued job, awaits its conversion, books the outcome and looks at the queue again. Between
 * rounds it keeps no copy of the queue, so cancel() and retry() steer it by changing jobs in the
 * coordinator. m_active is set from a job's start to its booking; through it cancel(), an expired
 * grant and the destructor ask the conversion to stop. Reports come back through reporter(), which
 * holds the conversion until update() has applied them.
 */
#include "QueueRunner.h"

#include "AudioError.h"
#include "BatchCoordinator.h"
#include "BlockingCall.h"
#include "CancellationError.h"
#include "PlatformError.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

const QString backgroundName = QStringLiteral("Brevanta audio");

} // namespace

QueueRunner::QueueRunner(BatchCoordinator& coordinator,
                         std::unique_ptr<BackgroundTime> backgroundTime, Conversion conversion)
    : m_coordinator(coordinator), m_backgroundTime(std::move(backgroundTime)),
      m_conversion(std::move(conversion)) {}

QueueRunner::~QueueRunner() {
    m_shutdown.request_stop();
    if (m_active)
        m_active->request_stop();
    endBackground();
}

void QueueRunner::run() {
    m_coordinator.setPaused(false);
    // A loop that is running, or only scheduled, reads the cleared pause at its next check, so
    // there is never a second one.
    if (m_running)
        return;
    m_running = true;
    // Started from the event loop, as a task of its own.
    QTimer::singleShot(0, &m_coordinator, [this] { loop(); });
}

QCoro::Task<> QueueRunner::loop() {
    // Kept in the coroutine's frame, so it can still be read after an await when the objects
    // behind `this` are gone. It is checked after each await before a member is touched.
    const QPointer<BatchCoordinator> alive(&m_coordinator);
    co_await m_coordinator.awaitRecovery();
    if (!alive)
        co_return;
    while (!m_coordinator.recoveryFailed() && !m_coordinator.paused()) {
        // Read afresh each round, so jobs queued or cancelled during the last conversion count. A
        // retried job takes its turn by its place in the list.
        const QList<ConversionJob> jobs = m_coordinator.jobs();
        const auto next = std::find_if(jobs.cbegin(), jobs.cend(), [](const ConversionJob& job) {
            return job.state == JobState::queued;
        });
        if (next == jobs.cend())
            break;
        const ConversionJob job = *next;
        m_coordinator.setActiveID(job.id);
        beginBackground();
        const std::stop_source stop;
        // Copies of a stop source share one state: a request made through m_active reaches the
        // token the conversion holds.
        m_active = stop;

        std::optional<LibraryItem> item;
        std::exception_ptr failure;
        try {
            auto converting = m_conversion(job, reporter(job.id), stop.get_token());
            item = co_await converting;
        } catch (...) {
            // Kept for later instead of booked here, since the coordinator's existence has to be
            // checked first, after a failure as after a success.
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
        // A finished conversion can still end as failed: when saving throws, the exception
        // returned here sends the job on to bookFailure().
        if (item)
            failure = bookSuccess(job.id, *item);
        if (failure)
            bookFailure(job.id, failure);
        // The outcome is persisted while the grant is still held, and the grant ends before the
        // next job asks for its own.
        m_coordinator.persist();
        endBackground();
        m_active.reset();
    }
    // No await lies between the loop's last check and this line, so a run() call is either seen by
    // that check or starts a new loop.
    m_running = false;
    m_coordinator.setActiveID(QUuid());
    m_coordinator.setProgress(0);
}

ProgressCallback QueueRunner::reporter(const QUuid& id) {
    // Waiting is given up on the runner's shutdown, not on the job's own stop: a cancelled job can
    // still deliver reports while the runner lives.
    return [this, id, abandon = m_shutdown.get_token()](const PipelineProgress& report) {
        blockingCall(
            &m_coordinator, [this, id, report] { update(id, report); }, abandon);
    };
}

void QueueRunner::update(const QUuid& id, const PipelineProgress& report) {
    const QList<ConversionJob> jobs = m_coordinator.jobs();
    const auto job = std::find_if(jobs.cbegin(), jobs.cend(),
                                  [&](const ConversionJob& other) { return other.id == id; });
    if (job == jobs.cend())
        return;
    if (job->state != report.stage) {
        m_coordinator.changeJob(id, [&](ConversionJob& changed) { changed.state = report.stage; });
        m_coordinator.persist();
    }
    m_coordinator.setProgress(report.fraction);
}

std::exception_ptr QueueRunner::bookSuccess(const QUuid& id, const LibraryItem& item) {
    QList<LibraryItem> library = m_coordinator.library();
    // An item already known by this id stays as it is, so booking the same result twice adds no
    // duplicate.
    if (std::none_of(library.cbegin(), library.cend(),
                     [&](const LibraryItem& known) { return known.id == item.id; })) {
        library.prepend(item);
        m_coordinator.setLibrary(std::move(library));
    }
    m_coordinator.changeJob(id, [&](ConversionJob& job) {
        job.state = JobState::ready;
        job.outputID = item.id;
    });
    try {
        // The order matters: if the save throws, the promotion is not acknowledged, and its record
        // is left for the repair at the next start.
        m_coordinator.saveSnapshot();
        m_coordinator.workspace().acknowledgePromotion(item.id);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void QueueRunner::bookFailure(const QUuid& id, const std::exception_ptr& failure) {
    JobState state = JobState::failed;
    QString code;
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        // A stop during a pause leaves the job interrupted, any other stop leaves it cancelled;
        // the error code is the same for both.
        state = m_coordinator.paused() ? JobState::interrupted : JobState::cancelled;
        code = rawValue(AudioError::Code::cancelled);
    } catch (const AudioError& error) {
        code = error.rawValue();
    } catch (const PlatformError& error) {
        code =
            rawValue(error.isOutOfSpace() ? AudioError::Code::diskFull : AudioError::Code::encode);
    } catch (...) {
        code = rawValue(AudioError::Code::encode);
    }
    m_coordinator.changeJob(id, [&](ConversionJob& job) {
        job.state = state;
        job.errorCode = code;
    });
}

void QueueRunner::cancel(const QUuid& id) {
    // The active job only gets a stop request here; its state changes once the conversion has
    // ended, and one that finishes anyway is booked as ready. The null test is needed because
    // activeID() is null while the loop is idle.
    if (m_coordinator.activeID() == id && !id.isNull()) {
        if (m_active)
            m_active->request_stop();
        return;
    }
    if (m_coordinator.changeJob(id, [](ConversionJob& job) { job.state = JobState::cancelled; }))
        m_coordinator.persist();
}

void QueueRunner::retry(const QUuid& id) {
    if (m_coordinator.activeID() == id && !id.isNull())
        return;
    const QList<ConversionJob> jobs = m_coordinator.jobs();
    const auto job = std::find_if(jobs.cbegin(), jobs.cend(),
                                  [&](const ConversionJob& other) { return other.id == id; });
    if (job == jobs.cend())
        return;
    // A ready job whose output is still in the library has nothing left to make.
    const QList<LibraryItem> library = m_coordinator.library();
    if (job->state == JobState::ready && job->outputID &&
        std::any_of(library.cbegin(), library.cend(),
                    [&](const LibraryItem& item) { return item.id == *job->outputID; }))
        return;
    m_coordinator.changeJob(id, [](ConversionJob& changed) {
        changed.state = JobState::queued;
        changed.errorCode.reset();
    });
    m_coordinator.persist();
    // Also lifts a pause, so retrying one job sets the whole queue going again.
    run();
}

void QueueRunner::beginBackground() {
    // The expiry arrives on the main thread; what it does runs as a task of its own.
    m_background = m_backgroundTime->begin(backgroundName, [this] {
        QTimer::singleShot(0, &m_coordinator, [this] {
            // Set before the stop is requested, so that bookFailure() finds the pause and books
            // the job as interrupted.
            m_coordinator.setPaused(true);
            if (m_active)
                m_active->request_stop();
        });
    });
}

void QueueRunner::endBackground() {
    // Makes a second call harmless, as when the destructor runs after the loop has ended the
    // grant, and covers a begin() that gave no grant.
    if (m_background == BackgroundTime::invalid)
        return;
    m_backgroundTime->end(m_background);
    m_background = BackgroundTime::invalid;
}
