/*
 * Reads the first three fields of /proc/loadavg, or gives "unknown" when it cannot be opened.
 */
#include "LoadAverage.h"

#include <QFile>

QByteArray loadAverage() {
    QFile loads(QStringLiteral("/proc/loadavg"));
    if (!loads.open(QIODevice::ReadOnly))
        return "unknown";
    return loads.readAll().split(' ').mid(0, 3).join(' ');
}
