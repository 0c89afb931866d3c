/*
 * Turns off FFmpeg's log output for the whole process.
 */
#include "FFmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

void quietFFmpegLog() {
    av_log_set_level(AV_LOG_QUIET);
}
