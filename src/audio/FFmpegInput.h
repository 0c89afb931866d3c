#pragma once

#include "FFmpegPointers.h"

#include <QString>

#include <vector>

// FFmpeg's demuxer over one local file, with its stream information read. It reads that file
// only: a container that names other resources (playlists, references, concatenations) cannot
// make it open them.
class FFmpegInput {
public:
    // Throws FFmpegError when the file cannot be opened or is not a container FFmpeg reads.
    explicit FFmpegInput(const QString& path);

    AVFormatContext* context() const { return m_context.get(); }

    // The audio streams in stream order; attached pictures and video are not among them.
    const std::vector<AVStream*>& audioStreams() const { return m_audioStreams; }

private:
    IOContextPtr m_io; // declared first: the demuxer must be closed before its file
    InputFormatPtr m_context;
    std::vector<AVStream*> m_audioStreams;
};
