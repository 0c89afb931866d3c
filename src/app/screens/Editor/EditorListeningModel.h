#pragma once

#include "EditorSectionModel.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <array>
#include <stop_token>

class PlaybackService;

// The listen section: the first selected source to see and hear. The editor makes it and keeps
// it for one opening, so its zoom and waveform last as long as the editor.
//
// It draws the waveform of the first selected source's track, starting over (and stopping the
// player) whenever that source or track changes, and cancelling its analysis when it goes. A play
// press waits for the playable file and the player's load; it is dropped, without a sound or an
// alert, when the editor closes or goes, the source or track changes, or the player is stopped
// or given another file meanwhile.
//
// `duration` (of the recipe's track of the first selected source), `sourceName`, `durationText`,
// `sizeText`, `codecText`; `trackNames` and `trackIndex` for the track picker, shown with two
// tracks or more; `waveform` (the peaks so far), `waveFraction` (analysed share), `waveError`,
// `zoom` (1 to 6); the player's `playing`, `position`, `positionText`, `loop`, and `speedIndex`
// into `speedTexts` (0.5x to 2x).
class EditorListeningModel : public EditorSectionModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The editor makes its own.")
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(QString codecText READ codecText NOTIFY changed)
    Q_PROPERTY(QStringList trackNames READ trackNames NOTIFY changed)
    Q_PROPERTY(bool trackPickerVisible READ trackPickerVisible NOTIFY changed)
    Q_PROPERTY(int trackIndex READ trackIndex WRITE setTrackIndex NOTIFY changed)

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

public:
    // The speeds offered, slowest first.
    static constexpr std::array<float, 5> speeds{0.5f, 0.75f, 1.0f, 1.5f, 2.0f};

    explicit EditorListeningModel(QObject* parent = nullptr) : EditorSectionModel(parent) {}
    ~EditorListeningModel() override;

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
    // Drops any pending play press and stops the player.
    void stop();

signals:
    void waveformChanged();
    void zoomChanged();
    void playerChanged();

protected:
    void follow(AppModel* app) override;

private:
    void followIdentity();
    void restartWaveform();
    QCoro::Task<> drawWaveform(MediaSource source, qint64 track, std::stop_token stop);
    bool draws(const QUuid& id, qint64 track) const;
    void showWaveform(const QList<float>& peaks, double fraction, bool error);
    QCoro::Task<> play(quint64 press);
    void cancelPlay() { ++m_press; }

    QPointer<PlaybackService> m_player;
    QList<float> m_waveform;
    double m_waveFraction = 1.0;
    bool m_waveError = false;
    double m_zoom = 1.0;
    QString m_identity;
    std::stop_source m_waveStop;
    // Each play press counts one up, as does anything that drops a pending one.
    quint64 m_press = 0;
};
