/*
 * Edits one source's adjustment in a private copy, m_edit, which setSourceId() seeds from the
 * recipe and only save() writes back. Setters copy m_edit, alter a field and pass the copy to
 * change(), which ignores equal edits, tells the player about a moved range and announces the
 * rest. Playing and waveform drawing are coroutines that can outlive the state they began with: a
 * play is current while its number equals m_press, a drawing until m_waveStop is asked to stop.
 * dropPending() ends both.
 */
#include "SourceAdjustmentModel.h"

#include "AdjustmentRules.h"
#include "AppModel.h"
#include "EditorRules.h"
#include "ErrorText.h"
#include "FormatRules.h"
#include "Localization.h"
#include "PreviewPlay.h"
#include "UuidText.h"
#include "WaveformService.h"

#include <QLocale>

using FormatRules::option;
using FormatRules::optionIndex;

SourceAdjustmentModel::~SourceAdjustmentModel() {
    // A drawing still under way sees this request, and its QPointer to this object is cleared, so
    // it touches nothing here afterwards.
    m_waveStop.request_stop();
}

void SourceAdjustmentModel::follow(AppModel* app) {
    dropPending();
    if (!app)
        return;
    PlaybackService* player = app->playback();
    connect(player, &PlaybackService::isPlayingChanged, this,
            &SourceAdjustmentModel::playerChanged);
    connect(player, &PlaybackService::positionChanged, this, &SourceAdjustmentModel::playerChanged);
    connect(app, &AppModel::showEditorChanged, this, [this] {
        if (!this->app()->showEditor())
            close();
    });
}

QString SourceAdjustmentModel::sourceId() const {
    return m_source ? uuidText(m_source->id) : QString();
}

void SourceAdjustmentModel::setSourceId(const QString& id) {
    // Playback of the previous source and its pending work end before m_source changes.
    if (m_source)
        close();
    m_source.reset();
    if (app()) {
        // Text that is no UUID becomes a null QUuid, which normally matches no source and leaves
        // the model empty.
        const QUuid uuid(id);
        for (const MediaSource& source : app()->sources()) {
            // This is a copy, so later changes to the app's list do not show up here.
            if (source.id == uuid)
                m_source = source;
        }
    }
    // Assigned directly, not through change(), so the player is not sent a selection. The signals
    // follow once source and edit belong together, and the waveform restarts last because it reads
    // both.
    m_edit = m_source ? AdjustmentRules::seed(recipe(), *m_source) : SourceAdjustment();
    setError(QVariant());
    emit sourceChanged();
    emit editChanged();
    restartWaveform();
}

double SourceAdjustmentModel::duration() const {
    return m_source ? AdjustmentRules::duration(*m_source, m_edit.trackIndex) : 0;
}

QStringList SourceAdjustmentModel::trackTexts() const {
    QStringList texts;
    if (!m_source)
        return texts;
    // Ids count from 0 but are shown from 1: track 0 reads as 1, with its language or, lacking
    // one, its codec.
    for (const AudioTrackInfo& track : m_source->tracks)
        texts.append(L(QStringLiteral("track.option"))
                         .arg(interfaceLocale().toString(track.id + 1),
                              track.language.value_or(track.codec)));
    return texts;
}

bool SourceAdjustmentModel::trackPickerVisible() const {
    // A single track still gets a picker when the edit names a track the source does not have, so
    // a valid one can be chosen.
    return m_source && (m_source->tracks.size() >= 2 ||
                        !AdjustmentRules::validTrack(*m_source, m_edit.trackIndex));
}

int SourceAdjustmentModel::trackRow() const {
    if (!m_source)
        return -1;
    // A row is a position in the list while trackIndex holds a track's id: with ids 0 and 2, id 2
    // is row 1.
    for (qsizetype row = 0; row < m_source->tracks.size(); ++row) {
        if (m_source->tracks[row].id == m_edit.trackIndex)
            return int(row);
    }
    return -1;
}

void SourceAdjustmentModel::setTrackRow(int row) {
    // Picking the current row must stop here, because restartWaveform() below would halt playback
    // and redraw for nothing.
    if (!m_source || row < 0 || row >= m_source->tracks.size() || row == trackRow())
        return;
    SourceAdjustment edit = m_edit;
    edit.trackIndex = m_source->tracks[row].id;
    change(edit);
    restartWaveform();
}

void SourceAdjustmentModel::setTrimEnabled(bool enabled) {
    if (enabled != trimEnabled())
        change(AdjustmentRules::trimToggled(m_edit, duration(), enabled));
}

double SourceAdjustmentModel::rangeStart() const {
    return m_edit.range ? m_edit.range->startSeconds() : 0;
}

double SourceAdjustmentModel::rangeEnd() const {
    return m_edit.range ? m_edit.range->endSeconds() : duration();
}

QString SourceAdjustmentModel::startText() const {
    return m_edit.range ? deviceNumber(m_edit.range->startSeconds()) : QString();
}

QString SourceAdjustmentModel::endText() const {
    return m_edit.range ? deviceNumber(m_edit.range->endSeconds()) : QString();
}

void SourceAdjustmentModel::typeStart(const QString& text) {
    const std::optional<double> seconds = EditorRules::parseNumber(text, QLocale::system());
    if (const auto edit = seconds ? AdjustmentRules::typedStart(m_edit, *seconds) : std::nullopt)
        change(*edit);
    // Sent even when nothing was stored, so the field drops rejected text and shows the stored
    // value again.
    emit editChanged();
}

void SourceAdjustmentModel::typeEnd(const QString& text) {
    const std::optional<double> seconds = EditorRules::parseNumber(text, QLocale::system());
    if (const auto edit =
            seconds ? AdjustmentRules::typedEnd(m_edit, *seconds, duration()) : std::nullopt)
        change(*edit);
    emit editChanged();
}

void SourceAdjustmentModel::setSelection(double start, double end) {
    if (!std::isfinite(start) || !std::isfinite(end))
        return;
    SourceAdjustment edit = m_edit;
    edit.range = AudioRange::fromSeconds(start, end);
    change(edit);
}

void SourceAdjustmentModel::setRemoveSelection(bool remove) {
    SourceAdjustment edit = m_edit;
    edit.removeSelection = remove;
    change(edit);
}

void SourceAdjustmentModel::typeFadeIn(const QString& text) {
    if (const std::optional<double> seconds = typed(text)) {
        SourceAdjustment edit = m_edit;
        // Stored as typed() returns it, with no further clamping here.
        edit.fadeIn = *seconds;
        change(edit);
    }
    emit editChanged();
}

void SourceAdjustmentModel::typeFadeOut(const QString& text) {
    if (const std::optional<double> seconds = typed(text)) {
        SourceAdjustment edit = m_edit;
        edit.fadeOut = *seconds;
        change(edit);
    }
    emit editChanged();
}

void SourceAdjustmentModel::setGain(double gainDB) {
    // std::clamp would let a NaN through, as every comparison with it is false. Infinities are
    // refused too, while a finite 20 becomes 12.
    if (!std::isfinite(gainDB))
        return;
    SourceAdjustment edit = m_edit;
    edit.gainDB = std::clamp(gainDB, FormatRules::gainLowest, FormatRules::gainHighest);
    change(edit);
}

QString SourceAdjustmentModel::gainText() const {
    // The device's format, like the typed numbers beside it.
    return FormatRules::gainText(m_edit.gainDB, QLocale::system());
}

int SourceAdjustmentModel::formatIndex() const {
    // Gives -1 when the stored value is none of the options. Passing -1 back to the setter changes
    // nothing, since option() finds no entry for it; the other pickers below work the same way.
    return optionIndex(FormatRules::formats, m_edit.format);
}

void SourceAdjustmentModel::setFormatIndex(int index) {
    if (const auto format = option(FormatRules::formats, index)) {
        SourceAdjustment edit = m_edit;
        edit.format = *format;
        change(edit);
    }
}

bool SourceAdjustmentModel::lossy() const {
    return isLossy(m_edit.format);
}

int SourceAdjustmentModel::bitrateIndex() const {
    // For example, a bitrate of 192 is index 3 in 64, 96, 128, 192, 256, 320.
    return optionIndex(FormatRules::bitrates, m_edit.bitrate);
}

void SourceAdjustmentModel::setBitrateIndex(int index) {
    if (const auto bitrate = option(FormatRules::bitrates, index)) {
        SourceAdjustment edit = m_edit;
        edit.bitrate = *bitrate;
        change(edit);
    }
}

int SourceAdjustmentModel::sampleRateIndex() const {
    return optionIndex(FormatRules::sampleRates, m_edit.sampleRate);
}

void SourceAdjustmentModel::setSampleRateIndex(int index) {
    if (const auto rate = option(FormatRules::sampleRates, index)) {
        SourceAdjustment edit = m_edit;
        edit.sampleRate = *rate;
        change(edit);
    }
}

int SourceAdjustmentModel::channelIndex() const {
    return optionIndex(FormatRules::channelCounts, m_edit.channels);
}

void SourceAdjustmentModel::setChannelIndex(int index) {
    if (const auto channels = option(FormatRules::channelCounts, index)) {
        SourceAdjustment edit = m_edit;
        edit.channels = *channels;
        change(edit);
    }
}

void SourceAdjustmentModel::change(const SourceAdjustment& edit) {
    // Compared before m_edit is overwritten, as the old range is gone afterwards.
    const bool rangeMoved = edit.range != m_edit.range;
    if (edit == m_edit)
        return;
    m_edit = edit;
    // Only a moved range goes to the player, and before the signal, so listeners find the player
    // already up to date.
    if (rangeMoved && app())
        app()->playback()->setSelection(m_edit.range);
    emit editChanged();
}

// Playing

bool SourceAdjustmentModel::playing() const {
    return app() && app()->playback()->isPlaying();
}

double SourceAdjustmentModel::position() const {
    return app() ? app()->playback()->position() : 0;
}

void SourceAdjustmentModel::togglePlay() {
    if (!app() || !m_source)
        return;
    // The new number makes an earlier press that is still waiting stale, so only the latest one
    // reaches the player.
    play(++m_press);
}

QCoro::Task<> SourceAdjustmentModel::play(quint64 press) {
    const QPointer self(this);
    const auto wanted = [self, press] { return self && self->m_press == press; };
    // self needs no check here: playPreview() asks wanted() right before it reports, and that is
    // false once this object is gone.
    const auto report = [self](const QString& text) { self->setError(text); };
    QCoro::Task<> playing =
        playPreview(app(), *m_source, m_edit.trackIndex, m_edit.range, wanted, report);
    co_await playing;
}

void SourceAdjustmentModel::seek(double seconds) {
    if (app() && std::isfinite(seconds))
        app()->playback()->seek(seconds);
}

// Waveform

void SourceAdjustmentModel::restartWaveform() {
    // The old stop source gets its request before it is replaced. A fresh one is needed because a
    // stop request cannot be withdrawn, and the next drawing would start out cancelled.
    dropPending();
    m_waveStop = std::stop_source();
    // Cleared and announced before the early return, so no old waveform stays on display when
    // there is no source.
    m_waveform.clear();
    emit waveformChanged();
    if (!app() || !m_source)
        return;
    app()->playback()->stop();
    drawWaveform(*m_source, m_edit.trackIndex, m_waveStop.get_token());
}

QCoro::Task<> SourceAdjustmentModel::drawWaveform(MediaSource source, qint64 track,
                                                  std::stop_token stop) {
    const QPointer self(this);
    // Needs a non-null app, which restartWaveform() has checked.
    WaveformService service(app()->workspace());
    try {
        QCoro::Task<QList<float>> drawing =
            service.waveform(std::move(source), track, std::nullopt, {}, stop);
        const QList<float> peaks = co_await drawing;
        // The token is the coroutine's own copy and can be read even after this object is gone;
        // self has to be tested before m_edit is reached through it.
        if (!stop.stop_requested() && self && self->m_edit.trackIndex == track) {
            self->m_waveform = peaks;
            emit self->waveformChanged();
        }
    } catch (const std::exception& error) {
        // A drawing that was told to stop ends silently, whatever it throws.
        if (!stop.stop_requested() && self)
            self->setError(errorText(error));
    }
}

// This leaves the player itself running; close() and restartWaveform() stop it separately.
void SourceAdjustmentModel::dropPending() {
    m_waveStop.request_stop();
    ++m_press;
}

// Alert, save, reset, close

QVariant SourceAdjustmentModel::error() const {
    return m_error ? QVariant(*m_error) : QVariant();
}

void SourceAdjustmentModel::setError(const QVariant& error) {
    // An invalid QVariant means no error, while a valid but empty text still counts as one.
    const std::optional<QString> text =
        error.isValid() ? std::optional(error.toString()) : std::nullopt;
    // std::exchange stores the new text and returns the old, so the signal is sent only when they
    // differ.
    if (std::exchange(m_error, text) != text)
        emit errorChanged();
}

bool SourceAdjustmentModel::save() {
    if (!app() || !m_source)
        return false;
    QList<ConversionRecipe> writes;
    try {
        // The recipes are all computed before any is written, so a refused edit leaves the recipe
        // as it was and shows its reason.
        writes = AdjustmentRules::saved(recipe(), *m_source, m_edit);
    } catch (const std::exception& error) {
        setError(errorText(error));
        return false;
    }
    write(writes);
    return true;
}

void SourceAdjustmentModel::reset() {
    // Works from the recipe and the source alone; unsaved changes in m_edit play no part.
    if (m_source)
        write(AdjustmentRules::reset(recipe(), *m_source));
}

void SourceAdjustmentModel::close() {
    // Pending work is dropped first, so a play still waiting cannot start the player again after
    // the stop. m_source and m_edit are kept.
    dropPending();
    if (app())
        app()->playback()->stop();
}
