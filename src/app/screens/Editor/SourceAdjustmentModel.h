#pragma once

#include "EditorSectionModel.h"
#include "SourceAdjustment.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <stop_token>

// The per-source sheet: a private copy of one source's ten settings, seeded from the recipe when
// the source is set, written into the recipe only by Save (after the check) or Reset. It draws
// the source's waveform for the chosen track and plays it; closing the sheet, the editor closing
// or a track change drop a pending play and a running analysis without a sound or an alert.
// Its errors stay in its own alert.
class SourceAdjustmentModel : public EditorSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY sourceChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY sourceChanged)
    Q_PROPERTY(double duration READ duration NOTIFY editChanged)
    Q_PROPERTY(QList<float> waveform READ waveform NOTIFY waveformChanged)
    Q_PROPERTY(QStringList trackTexts READ trackTexts NOTIFY sourceChanged)
    Q_PROPERTY(bool trackPickerVisible READ trackPickerVisible NOTIFY editChanged)
    Q_PROPERTY(int trackRow READ trackRow WRITE setTrackRow NOTIFY editChanged)
    Q_PROPERTY(bool trimEnabled READ trimEnabled WRITE setTrimEnabled NOTIFY editChanged)
    Q_PROPERTY(double rangeStart READ rangeStart NOTIFY editChanged)
    Q_PROPERTY(double rangeEnd READ rangeEnd NOTIFY editChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY editChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY editChanged)
    Q_PROPERTY(
        bool removeSelection READ removeSelection WRITE setRemoveSelection NOTIFY editChanged)
    Q_PROPERTY(QString fadeInText READ fadeInText NOTIFY editChanged)
    Q_PROPERTY(QString fadeOutText READ fadeOutText NOTIFY editChanged)
    Q_PROPERTY(double gain READ gain WRITE setGain NOTIFY editChanged)
    Q_PROPERTY(QString gainText READ gainText NOTIFY editChanged)
    Q_PROPERTY(bool formatVisible READ formatVisible NOTIFY changed)
    Q_PROPERTY(int formatIndex READ formatIndex WRITE setFormatIndex NOTIFY editChanged)
    Q_PROPERTY(bool lossy READ lossy NOTIFY editChanged)
    Q_PROPERTY(int bitrateIndex READ bitrateIndex WRITE setBitrateIndex NOTIFY editChanged)
    Q_PROPERTY(int sampleRateIndex READ sampleRateIndex WRITE setSampleRateIndex NOTIFY editChanged)
    Q_PROPERTY(int channelIndex READ channelIndex WRITE setChannelIndex NOTIFY editChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playerChanged)
    Q_PROPERTY(double position READ position NOTIFY playerChanged)
    // The alert's text; undefined while no alert shows.
    Q_PROPERTY(QVariant error READ error WRITE setError NOTIFY errorChanged)

public:
    explicit SourceAdjustmentModel(QObject* parent = nullptr) : EditorSectionModel(parent) {}
    ~SourceAdjustmentModel() override;

    QString sourceId() const;
    // Seeds the copy from the recipe and starts the waveform; an id naming no source closes the
    // sheet's work (the player stops) and clears it.
    void setSourceId(const QString& id);
    QString sourceName() const { return m_source ? m_source->originalName : QString(); }
    const SourceAdjustment& edit() const { return m_edit; }
    double duration() const;
    QList<float> waveform() const { return m_waveform; }
    QStringList trackTexts() const;
    bool trackPickerVisible() const;
    // The row of the chosen track in `trackTexts`, -1 when it names none.
    int trackRow() const;
    void setTrackRow(int row);
    bool trimEnabled() const { return m_edit.range.has_value(); }
    void setTrimEnabled(bool enabled);
    double rangeStart() const;
    double rangeEnd() const;
    QString startText() const;
    QString endText() const;
    Q_INVOKABLE void typeStart(const QString& text);
    Q_INVOKABLE void typeEnd(const QString& text);
    // A range reported by the waveform's handles, stored as it comes.
    Q_INVOKABLE void setSelection(double start, double end);
    bool removeSelection() const { return m_edit.removeSelection; }
    void setRemoveSelection(bool remove);
    QString fadeInText() const { return deviceNumber(m_edit.fadeIn); }
    QString fadeOutText() const { return deviceNumber(m_edit.fadeOut); }
    Q_INVOKABLE void typeFadeIn(const QString& text);
    Q_INVOKABLE void typeFadeOut(const QString& text);
    double gain() const { return m_edit.gainDB; }
    void setGain(double gainDB);
    QString gainText() const;
    bool formatVisible() const { return !merging(); }
    int formatIndex() const;
    void setFormatIndex(int index);
    bool lossy() const;
    int bitrateIndex() const;
    void setBitrateIndex(int index);
    int sampleRateIndex() const;
    void setSampleRateIndex(int index);
    int channelIndex() const;
    void setChannelIndex(int index);

    bool playing() const;
    double position() const;
    // Pauses when the player holds this source's chosen track, else loads it with the range and
    // plays.
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seek(double seconds);

    QVariant error() const;
    void setError(const QVariant& error);

    // Checks the settings and writes them into the recipe; true when the sheet may close.
    Q_INVOKABLE bool save();
    // Drops the source's stored settings (one write).
    Q_INVOKABLE void reset();
    // The sheet closed: the player stops and pending work is dropped.
    Q_INVOKABLE void close();

signals:
    void sourceChanged();
    void editChanged();
    void waveformChanged();
    void playerChanged();
    void errorChanged();

protected:
    void follow(AppModel* app) override;

private:
    void change(const SourceAdjustment& edit);
    void restartWaveform();
    QCoro::Task<> drawWaveform(MediaSource source, qint64 track, std::stop_token stop);
    QCoro::Task<> play(quint64 press);
    void dropPending();

    std::optional<MediaSource> m_source;
    SourceAdjustment m_edit;
    QList<float> m_waveform;
    std::optional<QString> m_error;
    std::stop_source m_waveStop;
    // Each play press counts one up, as does anything that drops a pending one.
    quint64 m_press = 0;
};
