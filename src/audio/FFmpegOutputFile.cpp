#include "FFmpegOutputFile.h"

#include "FFmpegError.h"
#include "FileSystem.h"
#include "PlatformError.h"

#include <QFile>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

void openOutputFile(AVIOContext** io, const QString& path, const char* action) {
    try {
        FileSystem::standard()->createOrEmpty(path);
    } catch (const PlatformError& error) {
        throw FFmpegError(action, AVERROR(error.errorNumber()));
    }
    // "file:" keeps a colon in the name from being read as another protocol.
    checkFFmpeg(
        avio_open(io, QByteArray("file:" + QFile::encodeName(path)).constData(), AVIO_FLAG_WRITE),
        action);
}
