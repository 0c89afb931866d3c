#pragma once

#include <QString>

struct AVIOContext;

// Opens FFmpeg's writing side on a file the app keeps. FFmpeg alone would create it readable by
// whomever the umask allows; the file is made owner-only first, like everything in the workspace,
// and FFmpeg then opens that one. Throws FFmpegError naming `action`.
void openOutputFile(AVIOContext** io, const QString& path, const char* action);
