#pragma once

#include <QByteArray>

// The machine's load averages over 1, 5 and 15 minutes, as the kernel gives them, printed with
// a measurement so a reader can judge how busy the machine was.
QByteArray loadAverage();
