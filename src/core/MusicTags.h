/*
 * Holds a file's descriptive tags as plain texts, the year and track included, so no number format
 * is enforced.
 */
#pragma once

#include "JsonCodec.h"

#include <QString>

struct MusicTags {
    QString title;
    QString artist;
    QString album;
    QString year;
    QString genre;
    QString track;

    bool operator==(const MusicTags& other) const;
};

Json toJson(const MusicTags& value);
void fromJson(const Json& json, MusicTags& value);
