#pragma once

#include "PipelineProgress.h"

#include <QByteArray>

#include <array>
#include <chrono>

// Where one conversion spends its time, read off its progress reports as they arrive: the
// time up to each report counts for the stage that report closes. The encoder's last frame is
// taken to be its last encoding report, so the tail is what follows it: the encoder's flush and
// tags, then validation, the loudness measurement and the promotion. What comes before the
// first report (settling the job) counts for no stage. The reports arrive on the thread that
// runs the encoder, so that thread's own processor time beside a stage's wall time shows how
// long the encoder waited in it, and the kernel's count of its time runnable but not running
// splits that wait into waiting for a core (a busy machine) and waiting for blocks.
class StageTimeline {
public:
    StageTimeline();

    void report(const PipelineProgress& progress);

    // "analysis 1.20 s (processor 2.31 s, this thread 0.40 s, waiting for a core 0.01 s),
    // encode ..." with the stages that took any time.
    QByteArray summary() const;

private:
    enum Stage { analysis, encode, finish, validation, stageCount, none = stageCount };
    struct Spent {
        double wall = 0;
        double processor = 0;
        double thread = 0;
        double runnable = 0;
    };

    std::array<Spent, stageCount> m_spent{};
    std::chrono::steady_clock::time_point m_lastWall;
    double m_lastProcessor;
    double m_lastThread;
    double m_lastRunnable;
    int m_attempts = 0;
};
