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

QCoro::Task<QList<float>> WaveformService::waveform(MediaSource source, qint64 track,
                                                    std::optional<QString> url,
                                                    UpdateCallback onUpdate, std::stop_token stop) {
    // Reports are applied here, on the caller's thread, while the decoding waits for them.
    QObject caller;
    UpdateCallback relay;
    if (onUpdate) {
        relay = [&caller, &onUpdate](const QList<float>& leading, double fraction) {
            // Never abandoned: the caller awaits this call, so `caller` outlives the decoding.
            blockingCall(&caller, [&] { onUpdate(leading, fraction); }, {});
        };
    }
    // Named first: docs/coroutine-lambdas.md.
    auto work = [this, source = std::move(source), track, url = std::move(url),
                 relay = std::move(relay),
                 stop = std::move(stop)] { return waveformNow(source, track, url, relay, stop); };
    QCoro::Task<QList<float>> running = m_executor.run(std::move(work));
    co_return co_await running;
}

QList<float> WaveformService::waveformNow(const MediaSource& source, qint64 track,
                                          const std::optional<QString>& url,
                                          const UpdateCallback& onUpdate,
                                          const std::stop_token& stop) const {
    const QString cachePath = m_workspace.cache() + QLatin1Char('/') + cacheName(source.id, track);
    if (std::optional<QList<float>> row = cached(cachePath))
        return *std::move(row);

    if (track < 0 || track >= source.tracks.size())
        throw AudioError(AudioError::Code::noAudio);
    const AudioTrackInfo& info = source.tracks[track];
    const auto stream = makeStream(url ? *url : m_workspace.sourceURL(source), source,
                                   AudioRange::fromSeconds(0, info.duration), info.sampleRate,
                                   int(info.channels), track, stop);

    WaveformPeaks peaks(info.duration, info.sampleRate);
    while (const std::optional<std::vector<float>> chunk = stream->next()) {
        throwIfCancelled(stop);
        const std::optional<qsizetype> complete = peaks.add(*chunk, stream->channels());
        if (complete && onUpdate)
            onUpdate(peaks.peaks().first(*complete), double(*complete) / WaveformPeaks::bins);
    }

    m_workspace.fileSystem().writeAtomically(cachePath,
                                             encodeDocument(WaveformCache{peaks.levels()}));
    return peaks.peaks();
}

std::optional<QList<float>> WaveformService::cached(const QString& path) const {
    try {
        WaveformCache cache = decodeDocument<WaveformCache>(m_workspace.fileSystem().readAll(path));
        if (cache.levels.isEmpty())
            return std::nullopt;
        return cache.levels.takeLast();
    } catch (const std::runtime_error&) { // PlatformError or JsonError: computed again
        return std::nullopt;
    }
}
