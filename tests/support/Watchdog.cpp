/*
 * Logs timer ticks against a clock and finds the longest pause between them.
 */
#include "Watchdog.h"

#include <QTest>

#include <algorithm>

Watchdog::Watchdog() {
    m_clock.start();
    QObject::connect(&m_ticker, &QTimer::timeout, [this] { m_ticks.append(m_clock.elapsed()); });
    m_ticker.start(10);
}

qint64 Watchdog::longestGap(qint64 until) const {
    qint64 longest = 0;
    qint64 last = 0;
    // Adding until counts the pause after the last tick: ticks at 10 and 20 with until 500 give
    // 480.
    for (const qint64 tick : m_ticks + QList<qint64>{until}) {
        if (tick > until)
            break;
        longest = std::max(longest, tick - last);
        last = tick;
    }
    return longest;
}

void Watchdog::verifyTurning(qint64 until) const {
    const qint64 gap = longestGap(until);
    // For 400 ms of work the gap must stay below 100 ms.
    QVERIFY2(gap * 4 < until && gap < 1000,
             qPrintable(QStringLiteral("longest gap %1 ms of %2 ms").arg(gap).arg(until)));
}
