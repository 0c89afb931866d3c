#pragma once

#include <QString>

struct AVCodecParameters;

// A four-character code from its text, first character in the most significant byte.
constexpr quint32 fourCharacterCodeValue(const char (&text)[5]) {
    return quint32(quint8(text[0])) << 24 | quint32(quint8(text[1])) << 16 |
           quint32(quint8(text[2])) << 8 | quint32(quint8(text[3]));
}

// Four bytes, most significant first, as ASCII text; "Unknown" when any byte is 0x80 or above.
QString fourCharacterCodeText(quint32 code);

// The customary four-character code of an audio stream's format as text: "aac " for AAC-LC,
// "lpcm" for linear PCM, ".mp3" for MP3 and so on; "Unknown" for a format that has none.
QString fourCharacterCode(const AVCodecParameters& codec);
