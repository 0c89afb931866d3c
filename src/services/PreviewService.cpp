/*
 * Produces the audio files that are played before a conversion: one for a single source and one
 * for the join between two merged sources. previewURL hands previewNow to the executor, which
 * returns the source's own file or, for Opus, decodes it through OpusPCMStream into a FloatCafFile
 * and moves the result into the cache. mergeBoundary builds a shortened job with boundaryJob and
 * runs it through an AudioPipeline in a workspace of its own. clip and kept choose which seconds
 * of each side go into that job.
 */
#include "PreviewService.h"

#include "AudioError.h"
#include "AudioPipeline.h"
#include "FFmpegError.h"
#include "FFmpegOutputFile.h"
#include "FFmpegPointers.h"
#include "OpusPCMStream.h"
#include "UuidText.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The decoder, the file's header and the space estimate share this rate and must agree on it.
constexpr int previewRate = 48000;

// 32-bit float PCM at 48 kHz in a CAF file. The samples go into the container as they are,
// interleaved in the machine's byte order: PCM has nothing to encode.
class FloatCafFile {
public:
    // Leaves the file open with its header written, ready for write(). A frame is one 4-byte
    // sample per channel, so 8 bytes for stereo.
    FloatCafFile(const QString& path, int channels) : m_frameBytes(4 * channels) {
        const QByteArray localPath = QFile::encodeName(path);
        AVFormatContext* muxer = nullptr;
        checkFFmpeg(avformat_alloc_output_context2(&muxer, nullptr, "caf", localPath.constData()),
                    "Preparing the preview file");
        // The container takes ownership before the next step that can throw, so a failure further
        // on does not leak the muxer.
        m_container.reset(muxer);
        // Asks the muxer to leave out data that would vary from run to run or build to build.
        muxer->flags |= AVFMT_FLAG_BITEXACT;
        m_stream = avformat_new_stream(muxer, nullptr);
        if (!m_stream)
            throw FFmpegError("Preparing the preview file", AVERROR(ENOMEM));
        AVCodecParameters& codec = *m_stream->codecpar;
        codec.codec_type = AVMEDIA_TYPE_AUDIO;
        codec.codec_id =
            std::endian::native == std::endian::big ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE;
        codec.sample_rate = previewRate;
        av_channel_layout_default(&codec.ch_layout, channels);
        codec.bits_per_coded_sample = 32;
        codec.block_align = m_frameBytes;
        m_stream->time_base = AVRational{1, previewRate};
        openOutputFile(&muxer->pb, path, "Creating the preview file");
        checkFFmpeg(avformat_write_header(muxer, nullptr), "Writing the preview file");
    }

    // Expects whole interleaved frames, as the byte count is divided by the frame size: 8192
    // floats in stereo are 32768 bytes, or 4096 frames. m_frame adds these up, so each chunk
    // starts where the one before ended.
    void write(const std::vector<float>& samples) {
        const std::size_t bytes = samples.size() * sizeof(float);
        // FFmpeg takes packet sizes as int, so a larger chunk is refused before the cast.
        if (bytes > std::size_t(std::numeric_limits<int>::max()))
            throw FFmpegError("Writing the preview file", AVERROR(EINVAL));
        checkFFmpeg(av_new_packet(m_packet.get(), int(bytes)), "Writing the preview file");
        std::memcpy(m_packet->data, samples.data(), bytes);
        const qint64 frames = qint64(bytes) / m_frameBytes;
        // Counted in frames, then converted, because writing the header may have changed the
        // stream's time base.
        m_packet->pts = m_packet->dts =
            av_rescale_q(m_frame, AVRational{1, previewRate}, m_stream->time_base);
        m_packet->duration = av_rescale_q(frames, AVRational{1, previewRate}, m_stream->time_base);
        m_frame += frames;
        const int written = av_write_frame(m_container.get(), m_packet.get());
        // Released before the result is checked, so the packet is empty again even when the write
        // failed.
        av_packet_unref(m_packet.get());
        checkFFmpeg(written, "Writing the preview file");
    }

    // Must follow the last write(). The close is checked as well, since buffered bytes may reach
    // the disk, and fail, only then.
    void finish() {
        checkFFmpeg(av_write_trailer(m_container.get()), "Completing the preview file");
        checkFFmpeg(avio_closep(&m_container->pb), "Closing the preview file");
    }

private:
    OutputFormatPtr m_container;
    AVStream* m_stream = nullptr;
    PacketPtr m_packet{av_packet_alloc()};
    int m_frameBytes;
    qint64 m_frame = 0;
};

// Removes the file however the scope ends; a failed removal is ignored, as is a file that is
// already gone.
class RemovedOnExit {
public:
    RemovedOnExit(const FileSystem& fileSystem, QString path)
        : m_fileSystem(fileSystem), m_path(std::move(path)) {}
    ~RemovedOnExit() {
        try {
            m_fileSystem.remove(m_path);
        } catch (const PlatformError&) {
        }
    }
    RemovedOnExit(const RemovedOnExit&) = delete;
    RemovedOnExit& operator=(const RemovedOnExit&) = delete;

private:
    // Held by reference, so the file system must outlive this object.
    const FileSystem& m_fileSystem;
    QString m_path;
};

// Converting a double beyond the range of qint64 is undefined. The limit lies just below that
// type's maximum of about 9.22e18, and NaN fails the comparison and gives the maximum too.
qint64 saturated(double bytes) {
    return bytes < 9.0e18 ? qint64(bytes) : std::numeric_limits<qint64>::max();
}

// The span of its track that one side of the join keeps: with a removed selection, the piece
// that touches the join, or the other piece when that one is empty.
AudioRange kept(const ConversionRecipe& side, double duration, bool first) {
    if (!side.range)
        return AudioRange::fromSeconds(0, duration);
    if (!side.removeSelection)
        return *side.range;
    const double start = side.range->startSeconds();
    const double end = side.range->endSeconds();
    // With 30 to 60 s removed from a 100 s track, the first side takes the tail, 60 to 100, and
    // the second the head, 0 to 30. With 30 to 100 removed there is no tail, so the first side
    // falls back to the head.
    const std::optional<AudioRange> head =
        start > 0 ? std::optional(AudioRange::fromSeconds(0, start)) : std::nullopt;
    const std::optional<AudioRange> tail =
        duration > end ? std::optional(AudioRange::fromSeconds(end, duration)) : std::nullopt;
    if (const std::optional<AudioRange> piece = first ? (tail ? tail : head) : (head ? head : tail))
        return *piece;
    throw AudioError(AudioError::Code::invalidRange);
}

// One side of the join as the preview plays it: at most a window next to the join, no
// removed selection, and only the fade that meets the join.
SourceAdjustment clip(const MediaSource& source, const ConversionRecipe& recipe, bool first) {
    const ConversionRecipe side = recipe.resolved(source);
    if (side.trackIndex < 0 || side.trackIndex >= source.tracks.size())
        throw AudioError(AudioError::Code::noAudio);
    const AudioRange keep = kept(side, source.tracks[side.trackIndex].duration, first);
    const double a = keep.startSeconds();
    const double b = keep.endSeconds();
    SourceAdjustment clip = SourceAdjustment::fromRecipe(side);
    // With an 8 s window, a first side that keeps 60 to 100 s plays 92 to 100. A second side that
    // keeps 0 to 5 s plays all of it, as the bounds stop at the kept piece.
    clip.range = first ? AudioRange::fromSeconds(std::max(a, b - PreviewService::window), b)
                       : AudioRange::fromSeconds(a, std::min(a + PreviewService::window, b));
    // The range now names what to play; left set, the flag would cut that very piece out.
    clip.removeSelection = false;
    (first ? clip.fadeIn : clip.fadeOut) = 0;
    return clip;
}

// The cached name depends on the source's id alone, and a file found there is returned without
// looking inside. A render must therefore take that name only once it is complete, which is why it
// is written elsewhere and moved at the end.
QString previewNow(const Workspace& workspace, const MediaSource& source,
                   const std::stop_token& stop) {
    if (!source.isOpus)
        return workspace.sourceURL(source);
    const QString name = QStringLiteral("preview-") + uuidText(source.id);
    const QString cached = workspace.cache() + QLatin1Char('/') + name + QStringLiteral(".caf");
    if (QFileInfo::exists(cached))
        return cached;
    if (source.tracks.isEmpty())
        throw AudioError(AudioError::Code::noAudio);
    const int channels = int(source.tracks.first().channels);
    // Whole frames times channels times 4 bytes: 10 s of stereo need 480000 * 2 * 4 = 3840000
    // bytes. Asked before the file is created, so that a full disk leaves nothing behind.
    workspace.checkSpace(saturated(std::trunc(source.duration * previewRate) * channels * 4));

    // A name of its own for each render, so that two renders of one source never share a file.
    const QString target = workspace.temporary() + QLatin1Char('/') + name + QLatin1Char('-') +
                           uuidText(QUuid::createUuid()) + QStringLiteral(".caf");
    // Declared before the file object so that it is destroyed after it. Once the move has
    // succeeded, nothing is left under this name to remove.
    const RemovedOnExit cleanup(workspace.fileSystem(), target);
    FloatCafFile file(target, channels);
    OpusPCMStream stream(workspace.sourceURL(source), AudioRange::fromSeconds(0, source.duration),
                         previewRate, channels, stop);
    while (const std::optional<std::vector<float>> chunk = stream.next())
        file.write(*chunk);
    file.finish();
    // Synced before the move, because the cached name by itself marks a preview as finished.
    workspace.fileSystem().syncFile(target);
    try {
        workspace.fileSystem().moveWithoutReplacing(target, cached);
    } catch (const PlatformError&) {
        // Another render of this source got there first: its preview stays and serves.
        if (!QFileInfo::exists(cached))
            throw;
    }
    return cached;
}

} // namespace

QCoro::Task<QString> PreviewService::previewURL(MediaSource source) {
    // Named first: docs/coroutine-lambdas.md.
    auto work = [workspace = m_workspace, source = std::move(source)](std::stop_token stop) {
        return previewNow(workspace, source, stop);
    };
    // The empty token can never ask for a stop; the one previewNow watches is handed in by the
    // executor.
    return m_executor.run(std::move(work), {});
}

QCoro::Task<QString> PreviewService::mergeBoundary(QList<MediaSource> sources,
                                                   ConversionRecipe recipe, qint64 boundary,
                                                   std::stop_token stop) {
    // Three sources have the joins 0 and 1. Checked before sources[boundary + 1] is read below.
    if (boundary < 0 || boundary >= sources.size() - 1)
        throw AudioError(AudioError::Code::invalidSettings);
    // A fresh root for each call keeps the output and temporary files apart from the app's own,
    // while the sources folder and file system are shared.
    const Workspace preview(m_workspace.temporary() + QStringLiteral("/merge-") +
                                uuidText(QUuid::createUuid()),
                            m_workspace.sources(), m_workspace.sharedFileSystem());
    // Named first: docs/coroutine-lambdas.md.
    auto render = [preview, before = sources[boundary], after = sources[boundary + 1],
                   recipe](std::stop_token cancel) {
        preview.prepare();
        const ConversionJob job = boundaryJob(before, after, recipe);
        // A WAV carries no tags, so the pipeline never asks for any.
        const AudioPipeline pipeline(preview, [](const MediaSource&, const ConversionRecipe&) {
            return ResolvedMetadata{};
        });
        const LibraryItem item = pipeline.convertNow(
            job, [](const PipelineProgress&) {}, cancel);
        return preview.outputURL(item);
    };
    QCoro::Task<QString> rendering = m_executor.run(std::move(render), std::move(stop));
    co_return co_await rendering;
}

// Starts from the caller's recipe, so settings not overridden here, such as the gap or crossfade,
// carry over to the preview.
ConversionJob PreviewService::boundaryJob(const MediaSource& before, const MediaSource& after,
                                          const ConversionRecipe& recipe) {
    ConversionRecipe preview = recipe;
    preview.format = OutputFormat::wav;
    preview.bitDepth = 16;
    // Loudness measured over these few seconds would give a different level from one measured over
    // the whole merge, so both kinds of levelling are off.
    preview.peakNormalize = false;
    preview.targetLUFS.reset();
    preview.maxBytes.reset();
    preview.preserveTags = false;
    preview.fastExtract = false;
    // From here on, whatever could ask for further outputs is cleared, as mergeBoundary returns a
    // single file.
    preview.splitSeconds.reset();
    preview.extraRanges.clear();
    preview.extraFormats.clear();
    preview.extraTracks.reset();
    preview.coverFile.reset();
    preview.removeCover = true;
    preview.nameTemplate.reset();
    // Both clips are resolved from the original recipe, whose adjustments still apply there. The
    // new map then replaces those adjustments whole, so none for other sources remain.
    QMap<QString, SourceAdjustment> clips;
    clips.insert(uuidText(before.id), clip(before, recipe, true));
    clips.insert(uuidText(after.id), clip(after, recipe, false));
    preview.sourceAdjustments = std::move(clips);

    ConversionJob job;
    job.sources = {before, after};
    job.recipe = std::move(preview);
    return job;
}
