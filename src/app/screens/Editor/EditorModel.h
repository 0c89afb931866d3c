#pragma once

#include "AudioRange.h"
#include "EditorRules.h"
#include "EditorSourceList.h"
#include "MediaSource.h"
#include "RecipeHistory.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stop_token>

class AppModel;

// The editor sheet's controller: made with the sheet and dropped with it, so its history, zoom
// and waveform belong to one opening. Every edit goes through the app model's draft fields, each
// of which saves the draft. Times are seconds.
//
// It draws the waveform of the first selected source's track, starting over (and stopping the
// player) whenever that source or track changes, and cancelling its analysis when it goes. It
// keeps the player's selection equal to the recipe's trim range after every change of it. A play
// press waits for the playable file and the player's load; it is dropped, without a sound or an
// alert, when the editor closes or goes, the source or track changes, or the player is stopped
// or given another file meanwhile.
//
// Frame: `wide` (set by the view: the window's width class) and `largeText` (an accessibility
// text size) in; `title`, `convertTitle`, `convertLabel`, `convertEnabled`, the visibility of the
// sidebar, of each section and of the empty state out. They follow the merge flag only while it
// acts: with two sources or more selected.
//
// Listen: `duration` (of the recipe's track of the first selected source), `sourceName`,
// `durationText`, `sizeText`, `codecText`; `trackNames` and `trackIndex` for the track picker,
// shown with two tracks or more; `waveform` (the peaks so far), `waveFraction` (analysed share),
// `waveError`, `zoom` (1 to 6); the player's `playing`, `position`, `positionText`, `loop`, and
// `speedIndex` into `speedTexts` (0.5x to 2x).
//
// Trim: `trimEnabled` (a change records an undo point), `removeSelection`, `trimDetailsVisible`,
// `hasRange`, `rangeStart`, `rangeEnd`, the two sliders' bounds, `startText` and `endText` in the
// device's own number format (not the interface language's), `extraRangeTexts`.
//
// Sources: `sources`, the list model, and `mergeToggleVisible` (two sources or more).
//
// Sheets: `adjustingSourceId` (the source whose adjustment sheet is open, empty for none),
// `selectingCover`, `savingPreset`, `presetName`.
class EditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* app READ app WRITE setApp NOTIFY appChanged)

    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY frameChanged)
    Q_PROPERTY(bool largeText READ largeText WRITE setLargeText NOTIFY frameChanged)
    Q_PROPERTY(QString title READ title NOTIFY frameChanged)
    Q_PROPERTY(QString convertTitle READ convertTitle NOTIFY frameChanged)
    Q_PROPERTY(QString convertLabel READ convertLabel NOTIFY frameChanged)
    Q_PROPERTY(bool convertEnabled READ convertEnabled NOTIFY frameChanged)
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible NOTIFY frameChanged)
    Q_PROPERTY(bool emptyStateVisible READ emptyStateVisible NOTIFY frameChanged)
    Q_PROPERTY(bool sourcesSectionVisible READ sourcesSectionVisible NOTIFY frameChanged)
    Q_PROPERTY(bool listenVisible READ listenVisible NOTIFY frameChanged)
    Q_PROPERTY(bool trimVisible READ trimVisible NOTIFY frameChanged)
    Q_PROPERTY(bool formatVisible READ formatVisible NOTIFY frameChanged)
    Q_PROPERTY(bool advancedVisible READ advancedVisible NOTIFY frameChanged)
    Q_PROPERTY(bool metadataVisible READ metadataVisible NOTIFY frameChanged)
    Q_PROPERTY(bool mergeVisible READ mergeVisible NOTIFY frameChanged)
    Q_PROPERTY(bool presetsVisible READ presetsVisible NOTIFY frameChanged)
    Q_PROPERTY(bool summaryVisible READ summaryVisible NOTIFY frameChanged)
    Q_PROPERTY(bool mergeToggleVisible READ mergeToggleVisible NOTIFY frameChanged)

    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)

    Q_PROPERTY(double duration READ duration NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY sourceChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY sourceChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY sourceChanged)
    Q_PROPERTY(QString codecText READ codecText NOTIFY sourceChanged)
    Q_PROPERTY(QStringList trackNames READ trackNames NOTIFY sourceChanged)
    Q_PROPERTY(bool trackPickerVisible READ trackPickerVisible NOTIFY sourceChanged)
    Q_PROPERTY(int trackIndex READ trackIndex WRITE setTrackIndex NOTIFY sourceChanged)

    Q_PROPERTY(QList<float> waveform READ waveform NOTIFY waveformChanged)
    Q_PROPERTY(double waveFraction READ waveFraction NOTIFY waveformChanged)
    Q_PROPERTY(bool waveError READ waveError NOTIFY waveformChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)

    Q_PROPERTY(bool playing READ playing NOTIFY playerChanged)
    Q_PROPERTY(double position READ position NOTIFY playerChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY playerChanged)
    Q_PROPERTY(bool loop READ loop WRITE setLoop NOTIFY playerChanged)
    Q_PROPERTY(int speedIndex READ speedIndex WRITE setSpeedIndex NOTIFY playerChanged)
    Q_PROPERTY(QStringList speedTexts READ speedTexts CONSTANT)

    Q_PROPERTY(bool trimEnabled READ trimEnabled WRITE setTrimEnabled NOTIFY trimChanged)
    Q_PROPERTY(
        bool removeSelection READ removeSelection WRITE setRemoveSelection NOTIFY trimChanged)
    Q_PROPERTY(bool trimDetailsVisible READ trimDetailsVisible NOTIFY trimChanged)
    Q_PROPERTY(bool hasRange READ hasRange NOTIFY trimChanged)
    Q_PROPERTY(double rangeStart READ rangeStart NOTIFY trimChanged)
    Q_PROPERTY(double rangeEnd READ rangeEnd NOTIFY trimChanged)
    Q_PROPERTY(double startSliderFrom READ startSliderFrom NOTIFY trimChanged)
    Q_PROPERTY(double startSliderTo READ startSliderTo NOTIFY trimChanged)
    Q_PROPERTY(double endSliderFrom READ endSliderFrom NOTIFY trimChanged)
    Q_PROPERTY(double endSliderTo READ endSliderTo NOTIFY trimChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY trimChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY trimChanged)
    Q_PROPERTY(QStringList extraRangeTexts READ extraRangeTexts NOTIFY trimChanged)

    Q_PROPERTY(EditorSourceList* sources READ sources CONSTANT)

    Q_PROPERTY(QString adjustingSourceId READ adjustingSourceId WRITE setAdjustingSourceId NOTIFY
                   sheetsChanged)
    Q_PROPERTY(bool selectingCover READ selectingCover WRITE setSelectingCover NOTIFY sheetsChanged)
    Q_PROPERTY(bool savingPreset READ savingPreset WRITE setSavingPreset NOTIFY sheetsChanged)
    Q_PROPERTY(QString presetName READ presetName WRITE setPresetName NOTIFY sheetsChanged)

public:
    // The speeds offered, slowest first.
    static constexpr std::array<float, 5> speeds{0.5f, 0.75f, 1.0f, 1.5f, 2.0f};

    explicit EditorModel(QObject* parent = nullptr);
    ~EditorModel() override;

    AppModel* app() const { return m_app; }
    // Binds the editor to the model: the waveform of its selection starts (stopping the player).
    void setApp(AppModel* app);

    // Frame.
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    bool largeText() const { return m_largeText; }
    void setLargeText(bool largeText);
    QString title() const;
    QString convertTitle() const;
    QString convertLabel() const;
    bool convertEnabled() const;
    bool sidebarVisible() const { return m_wide; }
    bool emptyStateVisible() const { return selected().isEmpty(); }
    bool sourcesSectionVisible() const { return shows(EditorRules::Section::sources); }
    bool listenVisible() const { return shows(EditorRules::Section::listen); }
    bool trimVisible() const { return shows(EditorRules::Section::trim); }
    bool formatVisible() const { return shows(EditorRules::Section::format); }
    bool advancedVisible() const { return shows(EditorRules::Section::advanced); }
    bool metadataVisible() const { return shows(EditorRules::Section::metadata); }
    bool mergeVisible() const { return shows(EditorRules::Section::merge); }
    bool presetsVisible() const { return shows(EditorRules::Section::presets); }
    bool summaryVisible() const { return shows(EditorRules::Section::summary); }
    bool mergeToggleVisible() const;

    // History.
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    const RecipeHistory& history() const { return m_history; }
    // Records the recipe as it is now as an undo point, before an edit.
    Q_INVOKABLE void checkpoint();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // Stops the player and any pending play press, then closes the sheet.
    Q_INVOKABLE void close();

    // Listen.
    double duration() const;
    QString sourceName() const;
    QString durationText() const;
    QString sizeText() const;
    QString codecText() const;
    QStringList trackNames() const;
    bool trackPickerVisible() const;
    int trackIndex() const;
    void setTrackIndex(int index);
    QList<float> waveform() const { return m_waveform; }
    double waveFraction() const { return m_waveFraction; }
    bool waveError() const { return m_waveError; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    bool playing() const;
    double position() const;
    QString positionText() const;
    bool loop() const;
    void setLoop(bool loop);
    // The index of the player's speed in `speeds`; -1 when it is none of them.
    int speedIndex() const;
    void setSpeedIndex(int index);
    QStringList speedTexts() const;
    // Pauses when the player holds the shown source's track; otherwise loads it with the trim
    // range and plays. A failure becomes the alert's text.
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void skipBack();
    Q_INVOKABLE void skipForward();
    Q_INVOKABLE void seek(double seconds);
    // The waveform's handles: a drag or adjustment beginning records an undo point; a handle
    // moved to a time gives the trim range within its bounds; a reported range is stored as is.
    Q_INVOKABLE void beginSelectionGesture();
    Q_INVOKABLE void moveHandle(bool start, double seconds);
    Q_INVOKABLE void setSelection(double start, double end);

    // Trim.
    bool trimEnabled() const;
    // Turning it on covers the whole track; either way an undo point comes first.
    void setTrimEnabled(bool enabled);
    bool removeSelection() const;
    void setRemoveSelection(bool remove);
    bool trimDetailsVisible() const;
    bool hasRange() const;
    double rangeStart() const;
    double rangeEnd() const;
    double startSliderFrom() const { return startBounds().from; }
    double startSliderTo() const { return startBounds().to; }
    double endSliderFrom() const { return endBounds().from; }
    double endSliderTo() const { return endBounds().to; }
    QString startText() const;
    QString endText() const;
    QStringList extraRangeTexts() const;
    // A time typed in the device's number format, committed when editing finishes: an undo
    // point, then the range clamped. Text that is no finite number changes nothing. Either way
    // the field's text is announced again, so the field shows what is stored.
    Q_INVOKABLE void typeStart(const QString& text);
    Q_INVOKABLE void typeEnd(const QString& text);
    // A slider's value, stored as it comes (the slider keeps it within its bounds); the view
    // calls checkpoint() when a drag begins.
    Q_INVOKABLE void slideStart(double seconds);
    Q_INVOKABLE void slideEnd(double seconds);
    Q_INVOKABLE void addRange();
    Q_INVOKABLE void removeExtraRange(int index);

    // Sources; ids are upper-case id texts, rows those of `sources`.
    EditorSourceList* sources() { return &m_sources; }
    Q_INVOKABLE void setSelected(const QString& id, bool selected);
    Q_INVOKABLE void moveUp(const QString& id);
    Q_INVOKABLE void moveDown(const QString& id);
    // A drag: the row at `from` ends up at `to`.
    Q_INVOKABLE void moveRow(int from, int to);
    Q_INVOKABLE void removeSource(const QString& id);

    // Sheets.
    QString adjustingSourceId() const;
    // An id that names no source closes the sheet.
    void setAdjustingSourceId(const QString& id);
    bool selectingCover() const { return m_selectingCover; }
    void setSelectingCover(bool selecting);
    bool savingPreset() const { return m_savingPreset; }
    void setSavingPreset(bool saving);
    QString presetName() const { return m_presetName; }
    void setPresetName(const QString& name);

signals:
    void appChanged();
    void frameChanged();
    void historyChanged();
    void sourceChanged();
    void waveformChanged();
    void zoomChanged();
    void playerChanged();
    void trimChanged();
    void sheetsChanged();

private:
    QList<MediaSource> selected() const;
    bool shows(EditorRules::Section section) const;
    EditorRules::SliderBounds startBounds() const;
    EditorRules::SliderBounds endBounds() const;
    std::optional<AudioRange> range() const;
    void setRange(const std::optional<AudioRange>& range);
    void setRangeUnlessBad(double start, double end);
    std::optional<MediaSource> sourceWithId(const QString& id) const;

    // Puts the recipe's track back to 0 when it names no track of the first selected source, so
    // that a source never stays on a track it lacks; true when it wrote the recipe.
    bool seedTrack();
    void sourcesOrSelectionChanged();
    void recipeChanged();
    void followIdentity();
    void restartWaveform();
    QCoro::Task<> drawWaveform(MediaSource source, qint64 track, std::stop_token stop);
    bool draws(const QUuid& id, qint64 track) const;
    void showWaveform(const QList<float>& peaks, double fraction, bool error);
    QCoro::Task<> play(quint64 press);
    void cancelPlay() { ++m_press; }

    QPointer<AppModel> m_app;
    bool m_wide = false;
    bool m_largeText = false;
    RecipeHistory m_history;
    QList<float> m_waveform;
    double m_waveFraction = 1.0;
    bool m_waveError = false;
    double m_zoom = 1.0;
    EditorSourceList m_sources;
    std::optional<MediaSource> m_adjustingSource;
    bool m_selectingCover = false;
    bool m_savingPreset = false;
    QString m_presetName;

    QString m_identity;
    std::stop_source m_waveStop;
    std::optional<AudioRange> m_mirroredRange;
    // Each play press counts one up, as does anything that drops a pending one.
    quint64 m_press = 0;
};
