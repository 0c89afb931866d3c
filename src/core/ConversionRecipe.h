#pragma once

#include "AudioRange.h"
#include "MusicTags.h"
#include "OutputFormat.h"
#include "SourceAdjustment.h"
#include "TagEdit.h"

#include <QList>
#include <QMap>

struct MediaSource;

// Every setting of one conversion. The defaults are those of a new recipe.
struct ConversionRecipe {
    qint64 version = 1;
    OutputFormat format = OutputFormat::mp3;
    qint64 bitrate = 192; // kbit/s
    bool vbr = false;
    double sampleRate = 0; // Hz; 0 keeps the source's
    qint64 channels = 0;   // 0 keeps, 1 mono, 2 stereo
    qint64 bitDepth = 16;
    std::optional<AudioRange> range;
    bool removeSelection = false;
    double gainDB = 0;
    double fadeIn = 0;
    double fadeOut = 0;
    bool peakNormalize = false;
    std::optional<double> targetLUFS;
    std::optional<qint64> maxBytes;
    bool preserveTags = true;
    MusicTags tags;
    QString name;
    bool fastExtract = false;
    qint64 trackIndex = 0;
    double gapSeconds = 0;
    double crossfadeSeconds = 0;
    std::optional<double> splitSeconds;
    QList<AudioRange> extraRanges;
    QList<OutputFormat> extraFormats;
    std::optional<QList<qint64>> extraTracks;
    std::optional<QMap<QString, SourceAdjustment>>
        sourceAdjustments;                          // keyed by upper-case source id
    std::optional<QMap<QString, TagEdit>> tagEdits; // keyed by MusicTags field name
    std::optional<QString> coverFile;
    std::optional<bool> removeCover;
    std::optional<QString> nameTemplate;

    // The recipe for one source, its adjustment applied.
    ConversionRecipe resolved(const MediaSource& source) const;

    // Throws AudioError invalidRange or invalidSettings at the first failed check; a refused
    // setting's message names it. A gap and a crossfade together are refused here too.
    void validated(double duration) const;

    bool operator==(const ConversionRecipe& other) const;
};

Json toJson(const ConversionRecipe& value);
void fromJson(const Json& json, ConversionRecipe& value);
