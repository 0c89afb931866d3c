#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Writes media files with known content into a folder the caller owns, through the ffmpeg
// command-line tool. A failure throws std::runtime_error carrying ffmpeg's own message, which
// fails the calling test.
class MediaFixtures {
public:
    enum class Format { wav, aiff, mp3, m4a, adts, flac, alac, opus, vorbis };

    // One value of an iTunes metadata item: identifier such as "\xA9nam", the data type
    // (1 UTF-8 text, 0 binary) and the bytes.
    struct ITunesValue {
        QByteArray identifier;
        quint32 type = 1;
        QByteArray value;
    };

    explicit MediaFixtures(QString folder);

    QString path(const QString& name) const;

    // Encodes interleaved samples as format into the file name (extension included). The
    // extra options go just before the output: metadata, time offsets and the like. MP3 files
    // carry a LAME header, M4A files an edit list in samples for the encoder's priming.
    QString write(const QString& name, Format format, const std::vector<float>& samples, int rate,
                  int channels, const QStringList& extraOptions = {}) const;

    // Stores samples as raw floats and returns the ffmpeg options that read them as an input.
    QStringList rawInput(const QString& name, const std::vector<float>& samples, int rate,
                         int channels) const;

    // Runs ffmpeg in the folder; the last argument names the output, whose path is returned.
    QString ffmpeg(const QStringList& arguments) const;

    // An MPEG-4 movie: a small moving picture and samples as one stereo AAC track.
    QString movie(const QString& name, const std::vector<float>& samples, int rate) const;
    // An MP3 whose ID3v2 tag holds a cover picture, an attached picture to FFmpeg.
    QString mp3WithCover(const QString& name, const std::vector<float>& samples, int rate,
                         int channels) const;
    // An M4A with two AAC tracks, the first in the given language.
    QString twoTracks(const QString& name, const std::vector<float>& first, int firstChannels,
                      const std::vector<float>& second, int secondChannels, int rate,
                      const QString& firstLanguage) const;
    // Two Ogg Opus streams one after the other in one file: a chained stream.
    QString chainedOpus(const QString& name, const std::vector<float>& samples, int channels) const;

    // The granule position of an Ogg file's last page, and a rewrite of it (with the page's
    // checksum), so opusfile finds whatever length a test needs without a file that long.
    static qint64 finalGranule(const QString& path);
    static void setFinalGranule(const QString& path, qint64 granule);

    // Adds a udta/meta/ilst box with these values to an MP4 file whose moov box comes last, as
    // ffmpeg writes it.
    static void addITunesItems(const QString& path, const std::vector<ITunesValue>& values);

private:
    QString m_folder;
};
