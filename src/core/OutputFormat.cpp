/*
 * Derives display titles and MIME types from the output format.
 */
#include "OutputFormat.h"

QString formatTitle(OutputFormat format) {
    return rawValue(format).toUpper();
}

QString mimeType(OutputFormat format) {
    switch (format) {
    case OutputFormat::mp3:
        return QStringLiteral("audio/mpeg");
    case OutputFormat::m4a:
        return QStringLiteral("audio/mp4");
    case OutputFormat::wav:
        return QStringLiteral("audio/x-wav");
    case OutputFormat::aiff:
        return QStringLiteral("audio/x-aiff");
    }
    // Reached only by a value outside the enumeration, which gets an empty text.
    return {};
}
