/*
 * Fetches the preview's URL, loads it if needed and toggles the player. The app may be destroyed
 * and the request overtaken during either wait, so after each one the code goes through guarded,
 * not app, and asks wanted() again.
 */
#include "PreviewPlay.h"

#include "AppModel.h"
#include "CancellationError.h"
#include "ErrorText.h"
#include "PreviewService.h"

#include <QPointer>

QCoro::Task<> playPreview(AppModel* app, MediaSource source, qint64 track,
                          std::optional<AudioRange> range, std::function<bool()> wanted,
                          std::function<void(const QString&)> report) {
    const QPointer guarded(app);
    try {
        PreviewService preview(app->workspace());
        CacheHold rendering = app->holdCache();
        QCoro::Task<QString> locating = preview.previewURL(source);
        const QString url = co_await locating;
        rendering.release();
        if (!guarded || !wanted())
            co_return;
        PlaybackService* const player = guarded->playback();
        // With the same file and track loaded, toggle() alone pauses or resumes; range is passed
        // on only with a load.
        if (player->loadedURL() != url || player->loadedTrack() != track) {
            QCoro::Task<> loading = player->load(url, track, range);
            co_await loading;
            if (!guarded || !wanted())
                co_return;
        }
        player->toggle();
    } catch (const CancellationError&) { // overtaken by a stop or a later load
    } catch (const std::exception& error) {
        if (guarded && wanted())
            report(errorText(error));
    }
}
