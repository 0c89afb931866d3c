#pragma once

#include "OutputFormat.h"

#include <QString>
#include <QUuid>

#include <limits>

// Makes any text usable as one file name: "/", "\", ":" and every control or format character
// become "_", white space is trimmed from both ends, and the result is cut at a character boundary
// to at most 180 bytes of UTF-8. It is never empty, "." or "..": those become "Audio".
QString safeName(const QString& text);

// The last path component of a file name without its final extension: "Interview.final.wav" gives
// "Interview.final". A name without a dot, or whose only dot leads it (".hidden"), stays whole.
QString nameWithoutExtension(const QString& fileName);

// The final extension of a file name's last path component, without its dot: "Clip.MOV" gives
// "MOV"; empty where nameWithoutExtension keeps the whole name, and for "Take.".
QString pathExtension(const QString& fileName);

// The text cut at whole characters to at most `limit` bytes of UTF-8.
QString cutToUtf8Bytes(const QString& text, qsizetype limit);

// The longest start of the text made of whole characters (grapheme clusters), at most `limit`
// characters and `limitBytes` bytes of UTF-8.
QString firstCharacters(const QString& text, qsizetype limit,
                        qsizetype limitBytes = std::numeric_limits<qsizetype>::max());

// A library file's name: the safe title, "-", the first eight characters of the item's id and
// the format's extension, so equal titles never collide.
QString libraryFileName(const QString& title, const QUuid& id, OutputFormat format);
