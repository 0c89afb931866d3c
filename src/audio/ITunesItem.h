#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>
#include <vector>

// One value of an iTunes metadata item of an MP4 file ("ilst" under a "meta" box with the
// "mdir" handler). An item with several values gives one ITunesItem per value.
struct ITunesItem {
    quint32 identifier = 0; // the item's box type, such as "\xA9nam" or "trkn"
    quint32 dataType = 0;   // the value's well-known type: 1 UTF-8, 2 UTF-16, 0 binary, ...
    std::optional<QByteArray> value; // absent when it is too large to load

    // The value as text when its type is one of the text types and it decodes cleanly.
    std::optional<QString> text() const;
};

// The iTunes metadata items of an MP4 file in file order; empty when it has none. Damaged
// boxes end the reading with what was found so far.
std::vector<ITunesItem> readITunesItems(QIODevice& file);

// The QuickTime user-data strings of a movie (boxes such as "\xA9nam" in "moov"/"udta"), the
// first string of each, as UTF-8 items in file order. A string in a Macintosh encoding is kept
// only when it is plain ASCII; otherwise its item has no value.
std::vector<ITunesItem> readQuickTimeStrings(QIODevice& file);
