#pragma once

#include <QString>

// FFmpeg alone: demuxes and decodes the first audio stream to the decoder's own sample format,
// nothing more, and returns the frames decoded. Opus goes through libopus, the library opusfile
// decodes with, rather than FFmpeg's own decoder. Throws FFmpegError.
qint64 bareFFmpegDecode(const QString& path);
