#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

// Records the time of every tick of a 10 ms timer on the main thread, to tell work that keeps
// the event loop turning from work that blocks it.
class Watchdog {
public:
    Watchdog();

    qint64 elapsed() const { return m_clock.elapsed(); }
    qsizetype ticks() const { return m_ticks.size(); }
    // The longest time the loop went without a tick, up to `until` (ms since the start).
    qint64 longestGap(qint64 until) const;
    // Blocked, the loop would not tick for about as long as the whole work; a loaded machine
    // may still hold it up for a moment now and then.
    void verifyTurning(qint64 until) const;

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    QList<qint64> m_ticks;
};
