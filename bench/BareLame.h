#pragma once

#include <QString>

#include <cstdint>

// The reference the conversion is measured against: the music signal encoded straight through
// libmp3lame with the settings the app uses, information frame included.
void encodeWithBareLame(const QString& path, std::int64_t frames, int bitrate, bool vbr);
