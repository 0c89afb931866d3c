#pragma once

#include <QString>

// What a shortcut intent hands back: the finished file in the library itself, not a copy.
struct IntentFile {
    QString path;
    QString fileName;
    // The format's MIME type; empty when none is known.
    QString contentType;
};
