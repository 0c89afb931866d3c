#pragma once

#include "LibraryItem.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>

class AppModel;

// The result screen's controller: one finished file of the library, by its item's id. While the
// screen is `shown` it holds the app's player, at normal speed and without looping: on showing,
// it loads the file, probes it and draws its waveform; on leaving (and when it goes) it stops the
// player, gives it back its speed and looping and drops what is still under way, silently. The
// details come from the library item at once; `fileReady` waits for the load and the probe. A
// failed load or probe is the header's `playbackError`; a failed waveform only leaves it hidden.
class ResultModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* app READ app WRITE setApp NOTIFY itemChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString formatText READ formatText NOTIFY itemChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY itemChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY itemChanged)
    Q_PROPERTY(QString sampleRateText READ sampleRateText NOTIFY itemChanged)
    Q_PROPERTY(QString channelsText READ channelsText NOTIFY itemChanged)
    Q_PROPERTY(bool hasLoudness READ hasLoudness NOTIFY itemChanged)
    Q_PROPERTY(QString loudnessText READ loudnessText NOTIFY itemChanged)
    Q_PROPERTY(QString truePeakText READ truePeakText NOTIFY itemChanged)
    Q_PROPERTY(double duration READ duration NOTIFY itemChanged)
    Q_PROPERTY(double sliderEnd READ sliderEnd NOTIFY itemChanged)
    Q_PROPERTY(QList<QUrl> files READ files NOTIFY itemChanged)

    Q_PROPERTY(QString playbackError READ playbackError NOTIFY stateChanged)
    Q_PROPERTY(bool fileReady READ fileReady NOTIFY stateChanged)
    Q_PROPERTY(QList<float> waveform READ waveform NOTIFY stateChanged)

    Q_PROPERTY(bool playing READ playing NOTIFY playerChanged)
    Q_PROPERTY(double position READ position NOTIFY playerChanged)

public:
    explicit ResultModel(QObject* parent = nullptr);
    ~ResultModel() override;

    AppModel* app() const { return m_app; }
    void setApp(AppModel* app);
    QString itemId() const { return m_itemId; }
    void setItemId(const QString& id);
    bool shown() const { return m_shown; }
    // Showing starts the load; leaving stops the player and ends the load.
    void setShown(bool shown);

    QString title() const;
    QString formatText() const;
    QString durationText() const;
    QString sizeText() const;
    // The whole hertz, the fraction dropped; a dash for a rate with no whole number.
    QString sampleRateText() const;
    QString channelsText() const;
    bool hasLoudness() const;
    // Empty when the reading lacks the value.
    QString loudnessText() const;
    QString truePeakText() const;
    double duration() const;
    // The position slider's end: the duration, but never an empty range.
    double sliderEnd() const;
    // The item's file, located anew on each read; empty without an item.
    QList<QUrl> files() const;

    QString playbackError() const { return m_playbackError; }
    bool fileReady() const { return m_fileReady; }
    QList<float> waveform() const { return m_waveform; }

    bool playing() const;
    double position() const;
    // A failure becomes the alert's text.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void seek(double seconds);
    // The save dialog's outcome: only a landed copy marks the item exported.
    Q_INVOKABLE void exportFinished(bool exported);
    // Done: stops the player before the sheet closes.
    Q_INVOKABLE void finish();

signals:
    void itemChanged();
    void shownChanged();
    void stateChanged();
    void playerChanged();

private:
    void findItem();
    void leave();
    QCoro::Task<> load(quint64 showing, LibraryItem item, std::stop_token stop);

    QPointer<AppModel> m_app;
    QString m_itemId;
    std::optional<LibraryItem> m_item;
    bool m_shown = false;
    QString m_playbackError;
    bool m_fileReady = false;
    QList<float> m_waveform;
    // Counts the showings, so a load knows when its own has ended.
    quint64 m_showing = 0;
    std::stop_source m_stop;
    // The player's speed and looping before the showing.
    float m_listeningRate = 1;
    bool m_listeningLoop = false;
};
