/*
 * Turns one library item into display texts and drives the app's shared player while its screen is
 * shown. Setting the app or the item id copies the item out of the library, and the getters work
 * from that copy on each read. Showing starts a coroutine that loads, probes and draws in turn,
 * and m_showing, raised at each showing and each leaving, tells it after a wait whether it may
 * still write its results. The app and the item id have to be set before the screen is shown,
 * since a load starts only there.
 */
#include "ResultModel.h"

#include "AppModel.h"
#include "AudioError.h"
#include "CancellationError.h"
#include "DisplayText.h"
#include "ErrorText.h"
#include "Localization.h"
#include "MediaProbe.h"
#include "PoolWork.h"
#include "WaveformService.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// The shortest position slider, so that an empty file still gets a range.
constexpr double shortestSlider = 0.001;
// 2^63: from here on no whole number of hertz fits in 64 bits.
constexpr double beyondWholeHertz = 9223372036854775808.0;

QString oneDecimal(double value) {
    return interfaceLocale().toString(value, 'f', 1);
}

} // namespace

ResultModel::ResultModel(QObject* parent) : QObject(parent) {}

// A model that is not shown must leave the player alone: its stored speed and looping may be mere
// defaults, and giving those back would overwrite the editor's.
ResultModel::~ResultModel() {
    if (m_shown)
        leave();
}

void ResultModel::setApp(AppModel* app) {
    if (app == m_app)
        return;
    // Without this the former app's player would go on announcing changes that no longer concern
    // this model.
    if (m_app)
        disconnect(m_app->playback(), nullptr, this, nullptr);
    m_app = app;
    if (app) {
        PlaybackService* player = app->playback();
        connect(player, &PlaybackService::isPlayingChanged, this, &ResultModel::playerChanged);
        connect(player, &PlaybackService::positionChanged, this, &ResultModel::playerChanged);
    }
    findItem();
}

void ResultModel::setItemId(const QString& id) {
    if (id == m_itemId)
        return;
    m_itemId = id;
    findItem();
}

// The item is a copy, so a later change in the library shows only after the app or the id is set
// again. An unknown id leaves no item, and the getters then return empty values.
void ResultModel::findItem() {
    m_item.reset();
    if (m_app) {
        const QUuid id(m_itemId);
        for (const LibraryItem& item : m_app->batch()->library()) {
            if (item.id == id) {
                m_item = item;
                break;
            }
        }
    }
    // Both go out even when nothing was found: the app and the id are announced through the first,
    // and a new app also means another player to read.
    emit itemChanged();
    emit playerChanged();
}

void ResultModel::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!shown) {
        leave();
    } else if (m_app) {
        // The file plays once and as it is, whatever speed and looping the editor listens
        // with; both return on leaving.
        m_listeningRate = m_app->playback()->rate();
        m_listeningLoop = m_app->playback()->loop();
        m_app->playback()->setRate(1);
        m_app->playback()->setLoop(false);
        // A stop request cannot be taken back, so each showing needs a source of its own.
        m_stop = std::stop_source();
        if (m_item) {
            // The returned task is dropped, yet the coroutine runs on: a QCoro task starts at once
            // and does not need its handle.
            load(++m_showing, *m_item, m_stop.get_token());
        } else {
            m_app->playback()->stop();
            m_playbackError = AudioError(AudioError::Code::missingSource).errorDescription();
            emit stateChanged();
        }
    }
    emit shownChanged();
}

void ResultModel::leave() {
    // Raised before the player stops, so that a load woken by the stop already finds itself ended.
    // A load started as 1 sees 2 after leaving and 3 after the next showing, and keeps silent in
    // both cases.
    ++m_showing;
    m_stop.request_stop();
    if (m_app) {
        m_app->playback()->stop();
        m_app->playback()->setRate(m_listeningRate);
        m_app->playback()->setLoop(m_listeningLoop);
    }
}

// The arguments come by value because the coroutine outlives the call that started it. Model and
// app are held by weak pointers, as either may be destroyed during a wait, and are used after a
// wait only once current() has confirmed them.
QCoro::Task<> ResultModel::load(quint64 showing, LibraryItem item, std::stop_token stop) {
    const QPointer self(this);
    const QPointer app(m_app);
    // The screen that started this load is still shown; a load that it outlived says nothing.
    const auto current = [&] { return self && app && self->m_showing == showing; };
    const auto fail = [&](const std::exception& error) {
        if (!current())
            return;
        self->m_playbackError = errorText(error);
        emit self->stateChanged();
    };
    const Workspace workspace = app->workspace();
    QString file;
    MediaSource source;
    try {
        file = workspace.outputURL(item);
        QCoro::Task<> loading = app->playback()->load(file, 0, std::nullopt);
        co_await loading;
        if (!current())
            co_return;
        // The path is captured by value, since the probe runs on a pool thread.
        auto probe = [file] { return MediaProbe().inspect(file, std::nullopt, std::nullopt); };
        QCoro::Task<MediaSource> probing = runOnPool(*QThreadPool::globalInstance(), probe);
        source = co_await probing;
    } catch (const CancellationError&) { // the player was given something else, or stopped
        co_return;
    } catch (const std::exception& error) {
        fail(error);
        co_return;
    }
    if (!current())
        co_return;
    // Keyed by the library item, so the next showing finds the waveform in the cache.
    source.id = item.id;
    // Announced before the waveform is drawn, so that the screen need not wait for the drawing.
    m_fileReady = true;
    emit stateChanged();

    QList<float> peaks;
    try {
        WaveformService waveforms(workspace);
        // Of the three steps only this one takes the stop token; a probe that the screen outlived
        // has its result dropped by the check after it.
        QCoro::Task<QList<float>> drawing = waveforms.waveform(source, 0, file, {}, stop);
        peaks = co_await drawing;
    } catch (const std::exception&) { // the waveform only stays hidden
    }
    if (!current())
        co_return;
    // After a failed drawing this stores an empty list, which also replaces the waveform of an
    // earlier showing.
    self->m_waveform = peaks;
    emit self->stateChanged();
}

QString ResultModel::title() const {
    return m_item ? m_item->title : QString();
}

QString ResultModel::formatText() const {
    return m_item ? formatTitle(m_item->format) : QString();
}

QString ResultModel::durationText() const {
    return m_item ? timeText(m_item->duration) : QString();
}

QString ResultModel::sizeText() const {
    // The leading colons pick the free function, which this method's own name would otherwise
    // hide.
    return m_item ? ::sizeText(m_item->bytes) : QString();
}

QString ResultModel::sampleRateText() const {
    if (!m_item)
        return {};
    const double rate = std::trunc(m_item->sampleRate);
    // Checked before the cast, because converting a double beyond the 64-bit range is undefined. A
    // rate of 44100.7 reads as 44100, without a group separator; NaN, infinity and anything from
    // 2^63 on give the dash.
    if (!std::isfinite(rate) || std::abs(rate) >= beyondWholeHertz)
        return QStringLiteral("—");
    QLocale locale = interfaceLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return L(QStringLiteral("unit.hz")).arg(locale.toString(qint64(rate)));
}

QString ResultModel::channelsText() const {
    if (!m_item)
        return {};
    return L(m_item->channels == 1 ? QStringLiteral("channel.mono")
                                   : QStringLiteral("channel.stereo"));
}

bool ResultModel::hasLoudness() const {
    return m_item && m_item->loudness;
}

QString ResultModel::loudnessText() const {
    // The reading and each value within it are optional separately, so both are tested before the
    // value is taken.
    if (!hasLoudness() || !m_item->loudness->integratedLUFS)
        return {};
    return L(QStringLiteral("unit.lufs")).arg(oneDecimal(*m_item->loudness->integratedLUFS));
}

QString ResultModel::truePeakText() const {
    if (!hasLoudness() || !m_item->loudness->truePeakDB)
        return {};
    return L(QStringLiteral("unit.dbtp")).arg(oneDecimal(*m_item->loudness->truePeakDB));
}

double ResultModel::duration() const {
    return m_item ? m_item->duration : 0;
}

double ResultModel::sliderEnd() const {
    const double end = duration();
    // A duration of 0 gives 0.001; NaN and infinity are sorted out first, as std::max could pass
    // them on.
    return std::isfinite(end) ? std::max(end, shortestSlider) : shortestSlider;
}

QList<QUrl> ResultModel::files() const {
    if (!m_item || !m_app)
        return {};
    try {
        return {QUrl::fromLocalFile(m_app->workspace().outputURL(*m_item))};
    } catch (const AudioError&) { // a stored name that would leave the library
        return {};
    }
}

bool ResultModel::playing() const {
    return m_app && m_app->playback()->isPlaying();
}

double ResultModel::position() const {
    return m_app ? m_app->playback()->position() : 0;
}

void ResultModel::toggle() {
    if (!m_app)
        return;
    try {
        m_app->playback()->toggle();
    } catch (const std::exception& error) {
        m_app->setError(errorText(error));
    }
}

void ResultModel::seek(double seconds) {
    // NaN or infinity from the slider is ignored and the position stays.
    if (m_app && std::isfinite(seconds))
        m_app->playback()->seek(seconds);
}

void ResultModel::exportFinished(bool exported) {
    if (exported && m_app && m_item)
        m_app->batch()->markExported(*m_item);
}

void ResultModel::finish() {
    // Speed and looping are not given back here; that happens in leave(), once the screen is no
    // longer shown.
    if (m_app)
        m_app->playback()->stop();
}
