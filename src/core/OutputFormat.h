#pragma once

#include "EnumNames.h"

enum class OutputFormat { mp3, m4a, wav, aiff };

template <> struct EnumNames<OutputFormat> {
    static constexpr std::array<std::string_view, 4> names{"mp3", "m4a", "wav", "aiff"};
};

inline bool isLossy(OutputFormat format) {
    return format == OutputFormat::mp3 || format == OutputFormat::m4a;
}

// The display title: the raw string in upper case.
QString formatTitle(OutputFormat format);
// The MIME type a desktop knows the written file by.
QString mimeType(OutputFormat format);
