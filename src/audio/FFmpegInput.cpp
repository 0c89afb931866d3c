#include "FFmpegInput.h"

#include "FFmpegError.h"

#include <QFile>

namespace {

int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// Before avformat_open_input succeeds the context is freed without touching our file.
struct UnopenedContextFreer {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};

} // namespace

FFmpegInput::FFmpegInput(const QString& path) {
    const QByteArray localPath = QFile::encodeName(path);
    AVIOContext* io = nullptr;
    // The "file:" prefix keeps a colon in the path from naming another protocol.
    checkFFmpeg(avio_open2(&io, QByteArray("file:" + localPath).constData(), AVIO_FLAG_READ,
                           nullptr, nullptr),
                "Opening the file");
    m_io.reset(io);

    std::unique_ptr<AVFormatContext, UnopenedContextFreer> fresh(avformat_alloc_context());
    if (!fresh)
        throw FFmpegError("Opening the file", AVERROR(ENOMEM));
    fresh->pb = m_io.get();
    fresh->io_open = refuseNestedOpen;
    // Our file is open already. Demuxers that open others through a context of their own (a
    // concatenation list) do not ask io_open, but they inherit this list, which allows nothing.
    // The context frees it.
    fresh->protocol_whitelist = av_strdup("");
    if (!fresh->protocol_whitelist)
        throw FFmpegError("Opening the file", AVERROR(ENOMEM));
    // avformat_open_input frees the context itself when it fails.
    AVFormatContext* context = fresh.release();
    checkFFmpeg(avformat_open_input(&context, localPath.constData(), nullptr, nullptr),
                "Reading the container");
    m_context.reset(context);
    checkFFmpeg(avformat_find_stream_info(context, nullptr), "Reading the streams");

    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            m_audioStreams.push_back(context->streams[i]);
    }
}
