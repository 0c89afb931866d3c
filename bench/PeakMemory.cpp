/*
 * Reads and resets the kernel's high-water mark of resident memory through /proc; an unavailable
 * figure reads as 0.
 */
#include "PeakMemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives kB, so 204800 becomes 200.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
