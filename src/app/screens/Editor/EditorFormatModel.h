/*
 * Exposes the recipe's format and processing fields to QML. Reads go through recipe(), and changes
 * go through set() or a toggle rule to the inherited write(). Apart from the two constant lists,
 * the properties share one changed signal, so a single emission has QML read the bound ones again.
 * The switches for loudness, size and split have no flag of their own: each is on while its
 * optional field holds a value.
 */
#pragma once

#include "EditorSectionModel.h"
#include "EditorSwitchList.h"

#include <QQmlEngine>
#include <QStringList>

// The format and advanced sections: every field a change of the recipe (one draft save, no undo
// point), pickers as option texts and the index of the stored value (-1 when it is none of them),
// typed numbers in the device's own number format, committed when editing finishes.
class EditorFormatModel : public EditorSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int formatIndex READ formatIndex WRITE setFormatIndex NOTIFY changed)
    Q_PROPERTY(bool lossy READ lossy NOTIFY changed)
    Q_PROPERTY(bool vbrVisible READ vbrVisible NOTIFY changed)
    Q_PROPERTY(bool fastExtractVisible READ fastExtractVisible NOTIFY changed)
    Q_PROPERTY(int bitrateIndex READ bitrateIndex WRITE setBitrateIndex NOTIFY changed)
    Q_PROPERTY(bool vbr READ vbr WRITE setVbr NOTIFY changed)
    Q_PROPERTY(int bitDepthIndex READ bitDepthIndex WRITE setBitDepthIndex NOTIFY changed)
    Q_PROPERTY(bool fastExtract READ fastExtract WRITE setFastExtract NOTIFY changed)

    Q_PROPERTY(int sampleRateIndex READ sampleRateIndex WRITE setSampleRateIndex NOTIFY changed)
    Q_PROPERTY(int channelIndex READ channelIndex WRITE setChannelIndex NOTIFY changed)
    Q_PROPERTY(double gain READ gain WRITE setGain NOTIFY changed)
    Q_PROPERTY(QString gainText READ gainText NOTIFY changed)
    Q_PROPERTY(QString fadeInText READ fadeInText NOTIFY changed)
    Q_PROPERTY(QString fadeOutText READ fadeOutText NOTIFY changed)
    Q_PROPERTY(bool peakNormalize READ peakNormalize WRITE setPeakNormalize NOTIFY changed)
    Q_PROPERTY(bool loudness READ loudness WRITE setLoudness NOTIFY changed)
    Q_PROPERTY(QString targetText READ targetText NOTIFY changed)
    Q_PROPERTY(bool sizeTarget READ sizeTarget WRITE setSizeTarget NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(bool split READ split WRITE setSplit NOTIFY changed)
    Q_PROPERTY(QString splitText READ splitText NOTIFY changed)
    // Switches over the track ids, as text.
    Q_PROPERTY(EditorSwitchList* extraTracks READ extraTracks CONSTANT)
    // Switches over the formats' raw values.
    Q_PROPERTY(EditorSwitchList* extraFormats READ extraFormats CONSTANT)

public:
    explicit EditorFormatModel(QObject* parent = nullptr);

    // A position in FormatRules::formats, the list setFormatIndex also reads, so the picker must
    // show its texts in that order. The other pickers pair up with their lists in the same way.
    int formatIndex() const;
    void setFormatIndex(int index);
    // This and the two below follow from the chosen format alone and have no setter.
    bool lossy() const;
    bool vbrVisible() const;
    bool fastExtractVisible() const;
    int bitrateIndex() const;
    void setBitrateIndex(int index);
    bool vbr() const { return recipe().vbr; }
    void setVbr(bool vbr);
    int bitDepthIndex() const;
    void setBitDepthIndex(int index);
    bool fastExtract() const { return recipe().fastExtract; }
    void setFastExtract(bool fast);

    int sampleRateIndex() const;
    void setSampleRateIndex(int index);
    int channelIndex() const;
    void setChannelIndex(int index);
    double gain() const { return recipe().gainDB; }
    // Ignores NaN and the infinities and clamps other gains to the limits in FormatRules.
    void setGain(double gainDB);
    QString gainText() const;
    QString fadeInText() const { return deviceNumber(recipe().fadeIn); }
    QString fadeOutText() const { return deviceNumber(recipe().fadeOut); }
    // Typed text comes in here and not through the text property, which keeps showing the stored
    // number when the text gives none.
    Q_INVOKABLE void typeFadeIn(const QString& text);
    Q_INVOKABLE void typeFadeOut(const QString& text);
    bool peakNormalize() const { return recipe().peakNormalize; }
    void setPeakNormalize(bool peak);
    bool loudness() const { return recipe().targetLUFS.has_value(); }
    // On: three writes (target, peak off, gain 0); off: one.
    void setLoudness(bool on);
    // Falls back to -16 while no target is stored; the fallback is shown, not saved.
    QString targetText() const;
    Q_INVOKABLE void typeTarget(const QString& text);
    bool sizeTarget() const { return recipe().maxBytes.has_value(); }
    // Does nothing when the switch already stands as asked.
    void setSizeTarget(bool on);
    QString sizeText() const;
    // Takes megabytes and stores bytes.
    Q_INVOKABLE void typeSize(const QString& text);
    bool split() const { return recipe().splitSeconds.has_value(); }
    void setSplit(bool on);
    // Shows 30 while no part length is stored.
    QString splitText() const;
    Q_INVOKABLE void typeSplit(const QString& text);
    // The list is a member, so its address stays the same for the model's lifetime and the
    // property can be CONSTANT; only the rows inside change. The model owns it, so callers must
    // not delete it.
    EditorSwitchList* extraTracks() { return &m_extraTracks; }
    // Expects the key of a row, the track id as text; other text is ignored.
    Q_INVOKABLE void setExtraTrack(const QString& id, bool on);
    EditorSwitchList* extraFormats() { return &m_extraFormats; }
    Q_INVOKABLE void setExtraFormat(const QString& format, bool on);

private:
    // Rebuilds the rows of both lists from the recipe, once on construction and again on each
    // changed signal.
    void updateExtras();

    // Writes the recipe with one field changed, also when the value stays.
    template <typename Field, typename Value>
    void set(Field ConversionRecipe::*field, Value value) {
        // Works on a copy of the whole recipe, so the other fields keep their values and the
        // change reaches write() in one piece.
        ConversionRecipe changed = recipe();
        changed.*field = value;
        write(changed);
    }

    EditorSwitchList m_extraTracks;
    EditorSwitchList m_extraFormats;
};
