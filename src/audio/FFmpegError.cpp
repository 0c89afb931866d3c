#include "FFmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace {

QString describe(const char* action, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(action) + QStringLiteral(": ") + QString::fromUtf8(text);
}

// FFmpeg hands on an errno as its negative; its own codes are tags far below any errno.
int errnoOf(int code) {
    return code < 0 && code > -4096 ? -code : 0;
}

} // namespace

FFmpegError::FFmpegError(const char* action, int code)
    : PlatformError(describe(action, code), errnoOf(code)), m_code(code) {}

int checkFFmpeg(int result, const char* action) {
    if (result < 0)
        throw FFmpegError(action, result);
    return result;
}
