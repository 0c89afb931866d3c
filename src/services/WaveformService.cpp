/*
 * Answers with a track's peak row from its cache file, or decodes the track once, reports the
 * leading bins as they become final and writes the file at the end. waveform() hands the work to
 * the executor with its own copies of the inputs, while the update callback stays in the
 * coroutine's frame and is reached through blockingCall().
 */
#include "WaveformService.h"

#include "AudioError.h"
#include "BlockingCall.h"
#include "CancellationError.h"
#include "PCMStream.h"
#include "UuidText.h"
#include "WaveformCache.h"
#include "WaveformPeaks.h"

#include <QObject>

QString WaveformService::cacheName(const QUuid& id, qint64 track) {
    return cachePrefix(id) + QString::number(track) + QStringLiteral(".json");
}

QString WaveformService::cachePrefix(const QUuid& id) {
    return QStringLiteral("wave-v2-") + uuidText(id) + QLatin1Char('-');
}

namespace {

std::optional<QList<float>> cached(const Workspace& workspace, const QString& path) {
    try {
        WaveformCache cache = decodeDocument<WaveformCache>(workspace.fileSystem().readAll(path));
        if (cache.levels.isEmpty())
            return std::nullopt;
        // Levels are stored coarsest first, so the last is the full row, the same one a fresh
        // decoding returns.
        return cache.levels.takeLast();
    } catch (const std::runtime_error&) { // PlatformError or JsonError: computed again
        return std::nullopt;
    }
}

QList<float> waveformNow(const Workspace& workspace, const MediaSource& source, qint64 track,
                         const std::optional<QString>& url,
                         const WaveformService::UpdateCallback& onUpdate,
                         const std::stop_token& stop) {
    const QString cachePath =
        workspace.cache() + QLatin1Char('/') + WaveformService::cacheName(source.id, track);
    // Asked before the track number is checked: a hit needs neither the source's track list nor
    // its file.
    if (std::optional<QList<float>> row = cached(workspace, cachePath))
        return *std::move(row);

    if (track < 0 || track >= source.tracks.size())
        throw AudioError(AudioError::Code::noAudio);
    const AudioTrackInfo& info = source.tracks[track];
    // Opened for the same duration and rate that WaveformPeaks gets below, so the frames that
    // arrive fit the length its bins are spread over.
    const auto stream = makeStream(url ? *url : workspace.sourceURL(source), source,
                                   AudioRange::fromSeconds(0, info.duration), info.sampleRate,
                                   int(info.channels), track, stop);

    WaveformPeaks peaks(info.duration, info.sampleRate);
    while (const std::optional<std::vector<float>> chunk = stream->next()) {
        throwIfCancelled(stop);
        const std::optional<qsizetype> complete = peaks.add(*chunk, stream->channels());
        // With 2,048 of the 8,192 bins final, the callback gets those 2,048 peaks and the fraction
        // 0.25.
        if (complete && onUpdate)
            onUpdate(peaks.peaks().first(*complete), double(*complete) / WaveformPeaks::bins);
    }

    // Reached only when the stream has ended, so a partly filled row never gets into the cache.
    workspace.fileSystem().writeAtomically(cachePath,
                                           encodeDocument(WaveformCache{peaks.levels()}));
    return peaks.peaks();
}

} // namespace

QCoro::Task<QList<float>> WaveformService::waveform(MediaSource source, qint64 track,
                                                    std::optional<QString> url,
                                                    UpdateCallback onUpdate, std::stop_token stop) {
    // Reports are applied here, on the caller's thread, while the decoding waits for them. The
    // decoding ends before this frame does, so it may point at both.
    QObject caller;
    // Null without a callback: the relay then stays empty, and the decoding never stops to wait
    // for the caller's thread.
    const UpdateCallback* const report = onUpdate ? &onUpdate : nullptr;
    // The decoding may outlive the service: it works on copies of what it reads. Named first:
    // docs/coroutine-lambdas.md.
    auto work = [workspace = m_workspace, source = std::move(source), track, url = std::move(url),
                 caller = &caller, report](const std::stop_token& cancel) {
        UpdateCallback relay;
        if (report) {
            relay = [&](const QList<float>& leading, double fraction) {
                // Abandoned once the call is cancelled: the service's owner may be gone.
                blockingCall(
                    caller, [&] { (*report)(leading, fraction); }, cancel);
            };
        }
        return waveformNow(workspace, source, track, url, relay, cancel);
    };
    QCoro::Task<QList<float>> running = m_executor.run(std::move(work), std::move(stop));
    // Awaited here, not passed on as a task, because `caller` and `onUpdate` live in this frame
    // and must last until the work is done.
    co_return co_await running;
}
