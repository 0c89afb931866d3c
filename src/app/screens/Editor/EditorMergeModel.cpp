/*
 * Turns typed gap and crossfade texts into recipe edits, and runs the preview of one join as a
 * coroutine. preview() sets the previewing state, stops the player and starts render() with a
 * fresh stop source and a new request number. cancel() only asks for a stop: render() notices it
 * at its next check and clears the state itself when it ends.
 */
#include "EditorMergeModel.h"

#include "AppModel.h"
#include "CancellationError.h"
#include "ErrorText.h"
#include "Localization.h"
#include "PreviewService.h"

EditorMergeModel::~EditorMergeModel() {
    // The coroutine holds its own stop token, so the request still reaches it after this object is
    // gone.
    m_stop.request_stop();
}

void EditorMergeModel::follow(AppModel* app) {
    cancel();
    if (app) {
        connect(app, &AppModel::showEditorChanged, this, [this] {
            if (!this->app()->showEditor())
                cancel();
        });
    }
}

void EditorMergeModel::typeGap(const QString& text) {
    // A text that gives no number leaves the recipe as it was.
    if (const std::optional<double> seconds = typed(text)) {
        ConversionRecipe changed = recipe();
        changed.gapSeconds = *seconds;
        write(changed);
    }
}

void EditorMergeModel::typeCrossfade(const QString& text) {
    if (const std::optional<double> seconds = typed(text)) {
        ConversionRecipe changed = recipe();
        changed.crossfadeSeconds = *seconds;
        write(changed);
    }
}

QStringList EditorMergeModel::joinTexts() const {
    const QLocale locale = interfaceLocale();
    QStringList texts;
    // Three sources give two joins, numbered 1 and 2, then 2 and 3.
    for (qsizetype join = 0; join + 1 < selected().size(); ++join)
        texts.append(L(QStringLiteral("merge.join"))
                         .arg(locale.toString(join + 1), locale.toString(join + 2)));
    return texts;
}

void EditorMergeModel::setBoundary(int boundary) {
    if (std::exchange(m_boundary, boundary) != boundary)
        emit previewChanged();
}

void EditorMergeModel::setPreviewing(bool previewing) {
    if (std::exchange(m_previewing, previewing) != previewing)
        emit previewChanged();
}

void EditorMergeModel::preview() {
    // The state lasts until render() ends, so a press just after a cancel cancels again instead of
    // starting a second render.
    if (m_previewing) {
        cancel();
        return;
    }
    if (!app())
        return;
    setPreviewing(true);
    app()->playback()->stop();
    // A stop source cannot be reset once stopped, so each preview needs a new one.
    m_stop = std::stop_source();
    render(++m_request, m_stop.get_token());
}

void EditorMergeModel::cancel() {
    m_stop.request_stop();
}

QCoro::Task<> EditorMergeModel::render(quint64 request, std::stop_token stop) {
    // The coroutine may outlive both objects, so they are held by guarded pointers, and the
    // sources and recipe are copied before the first suspension.
    const QPointer self(this);
    const QPointer app(this->app());
    const QList<MediaSource> sources = selected();
    const ConversionRecipe recipe = this->recipe();
    try {
        PreviewService service(app->workspace());
        // The join is rendered into the temporary folder, which clearing the cache would empty.
        CacheHold hold = app->holdCache();
        QCoro::Task<QString> rendering = service.mergeBoundary(sources, recipe, m_boundary, stop);
        const QString url = co_await rendering;
        hold.release();
        throwIfCancelled(stop);
        // An edit during the render makes the preview stale: it is dropped without a word.
        if (app && app->recipe() == recipe && app->selectedSources() == sources) {
            QCoro::Task<> loading = app->playback()->load(url, 0, std::nullopt);
            co_await loading;
            // A stop during the load must end the preview here, before the player starts.
            throwIfCancelled(stop);
            if (app)
                app->playback()->toggle();
        }
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
        // After a stop, a failure of another kind is kept silent too.
        if (!stop.stop_requested() && app)
            app->setError(errorText(error));
    }
    if (self && self->m_request == request)
        self->setPreviewing(false);
}
