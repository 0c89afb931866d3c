#pragma once

#include <QByteArray>
#include <QStringList>

// The ffmpeg and ffprobe command-line tools, for making and inspecting fixtures.
class FFmpegTool {
public:
    // Runs `ffmpeg -v error -y ARGUMENTS` and returns its standard output; throws
    // std::runtime_error with the tool's own message when it fails.
    static QByteArray ffmpeg(const QStringList& arguments);
    // Runs `ffprobe -v error ARGUMENTS` the same way.
    static QByteArray ffprobe(const QStringList& arguments);
};
