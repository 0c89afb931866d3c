#pragma once

#include "OutputFormat.h"

#include <QString>

struct MediaSource;

namespace OutputNaming {

// Fills an output-name template: "{name}" (the source's original name without its extension),
// "{title}", "{artist}", "{index}" and "{part}" (at least three digits, zero-padded) and "{format}"
// (the raw string), each matched exactly as written; the result is made a safe file name.
QString render(const QString& nameTemplate, const MediaSource& source, OutputFormat format,
               qint64 index, qint64 part);

// The title an output is given: the name its job settled, or the first source's original name
// without its extension when that is empty, made a safe file name.
QString title(const QString& name, const MediaSource& first);

} // namespace OutputNaming
