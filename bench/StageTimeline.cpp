/*
 * Splits a conversion's time among stages by reading four clocks at each progress report and
 * adding the differences since the previous report to the stage being closed. The constructor
 * takes the first readings. Two of the clocks belong to the calling thread, so the object must be
 * created on the thread that later calls report, or the differences would mix two threads.
 */
#include "StageTimeline.h"

#include <QFile>

#include <ctime>

namespace {

double secondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The calling thread's time runnable but waiting for a core, from the scheduler's statistics.
double runnableSeconds() {
    QFile statistics(QStringLiteral("/proc/thread-self/schedstat"));
    if (!statistics.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statistics.readAll().split(' ');
    // The second field is the nanoseconds spent waiting on a run queue; without it the wait counts
    // as 0.
    return fields.size() > 1 ? fields[1].toDouble() / 1e9 : 0;
}

} // namespace

StageTimeline::StageTimeline()
    : m_lastWall(std::chrono::steady_clock::now()),
      m_lastProcessor(secondsOf(CLOCK_PROCESS_CPUTIME_ID)),
      m_lastThread(secondsOf(CLOCK_THREAD_CPUTIME_ID)), m_lastRunnable(runnableSeconds()) {}

void StageTimeline::report(const PipelineProgress& progress) {
    const auto wall = std::chrono::steady_clock::now();
    const double processor = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
    const double thread = secondsOf(CLOCK_THREAD_CPUTIME_ID);
    const double runnable = runnableSeconds();
    // Stands for a converting report with a fraction above 0, the one case below that leaves it
    // unchanged.
    Stage closed = encode;
    switch (progress.stage) {
    case JobState::analyzing:
        closed = analysis;
        break;
    // Only a fraction of exactly 0 counts an attempt. The first such report closes no stage; the
    // second finds m_attempts at 1 and closes validation.
    case JobState::converting:
        // A new attempt's first report closes the previous attempt's validation.
        if (progress.fraction == 0)
            closed = m_attempts++ == 0 ? none : validation;
        break;
    case JobState::validating:
        closed = finish;
        break;
    default:
        closed = validation;
        break;
    }
    if (closed != none) {
        m_spent[closed].wall += std::chrono::duration<double>(wall - m_lastWall).count();
        m_spent[closed].processor += processor - m_lastProcessor;
        m_spent[closed].thread += thread - m_lastThread;
        m_spent[closed].runnable += runnable - m_lastRunnable;
    }
    // The readings move on even when no stage was closed, so uncounted time is dropped instead of
    // falling to the next stage.
    m_lastWall = wall;
    m_lastProcessor = processor;
    m_lastThread = thread;
    m_lastRunnable = runnable;
}

QByteArray StageTimeline::summary() const {
    static constexpr std::array<const char*, stageCount> names{
        "analysis", "encode", "encoder's flush and tags", "validation and measurement"};
    QByteArray text = QByteArray::number(m_attempts) + (m_attempts == 1 ? " attempt" : " attempts");
    for (int stage = 0; stage < stageCount; ++stage) {
        if (m_spent[stage].wall == 0)
            continue;
        text += ", " + QByteArray(names[stage]) + ' ' +
                QByteArray::number(m_spent[stage].wall, 'f', 2) + " s (processor " +
                QByteArray::number(m_spent[stage].processor, 'f', 2) + " s, this thread " +
                QByteArray::number(m_spent[stage].thread, 'f', 2) + " s, waiting for a core " +
                QByteArray::number(m_spent[stage].runnable, 'f', 2) + " s)";
    }
    // Both sums run over all attempts: two attempts with 0.5 s of finish and 1.5 s of validation
    // each give a tail of 4.00 s.
    const double tail = m_spent[finish].wall + m_spent[validation].wall;
    text += ", tail after the last frame " + QByteArray::number(tail, 'f', 2) + " s";
    return text;
}
