#pragma once

#include "PlatformError.h"

// An FFmpeg failure with av_strerror's text.
class FFmpegError : public PlatformError {
public:
    FFmpegError(const char* action, int code);

    int code() const { return m_code; }

private:
    int m_code;
};

// Returns a non-negative result unchanged and throws FFmpegError for a negative one.
int checkFFmpeg(int result, const char* action);
