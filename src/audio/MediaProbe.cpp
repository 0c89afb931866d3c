#include "MediaProbe.h"

#include "AudioError.h"
#include "FFmpegError.h"
#include "FFmpegInput.h"
#include "FileNames.h"
#include "FourCharacterCode.h"
#include "ITunesItem.h"
#include "OpusFilePtr.h"
#include "PlatformError.h"

#include <opusfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

using Code = AudioError::Code;

constexpr double longestSeconds = 604800;            // seven days
constexpr qint64 longestOpusFrames = 29'030'400'000; // seven days at 48 kHz
constexpr qsizetype longestTagBytes = 16384;
// Enough to meet the first packet of every audio track in any sensibly interleaved file.
constexpr int packetsForFirstLook = 500;

qint64 fileSize(const QString& url) {
    if (url.isEmpty() || !QDir::isAbsolutePath(url))
        throw AudioError(Code::missingSource);
    struct stat info {};
    if (::stat(QFile::encodeName(url).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw AudioError(Code::missingSource);
        throw PlatformError::fromErrno(QStringLiteral("Reading the file size"), errno);
    }
    // A directory or a device has no file size; a pipe could block the read forever.
    if (!S_ISREG(info.st_mode) || info.st_size < 1)
        throw AudioError(Code::corrupt);
    return info.st_size;
}

void inspectOpus(const QString& url, MediaSource& source) {
    const OpusFilePtr opus = openOpusFile(url);
    if (!opus)
        throw AudioError(Code::unsupported);
    const int channels = op_channel_count(opus.get(), -1);
    if ((channels != 1 && channels != 2) || op_link_count(opus.get()) != 1)
        throw AudioError(Code::unsupported);
    const ogg_int64_t frames = op_pcm_total(opus.get(), -1);
    if (frames < 1 || frames > longestOpusFrames)
        throw AudioError(Code::corrupt);
    const double seconds = double(quint64(frames)) / 48000;
    source.tracks = {
        AudioTrackInfo{0, QStringLiteral("Opus"), std::nullopt, 48000, channels, seconds}};
    source.duration = seconds;
    source.isOpus = true;
}

// What reading the packets tells about the audio streams.
struct PacketSurvey {
    bool encrypted = false;
    // Per audio stream, the samples its packets decode to once the encoder delay and padding
    // the container marks are dropped (a skip may reach past its packet, so only the sum
    // counts); only filled by a full scan.
    std::vector<qint64> samples;
};

// MP3 carries its encoder delay and padding as samples to skip, which FFmpeg leaves in the
// stream's duration, and raw streams only have a length estimated from the bit rate; for both
// the packets are counted.
bool needsLengthScan(const AVFormatContext& context) {
    return context.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
           std::strcmp(context.iformat->name, "mp3") == 0;
}

qint64 skippedSamples(const AVPacket& packet) {
    size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 8)
        return 0;
    return qint64(qFromLittleEndian<quint32>(skip)) + qFromLittleEndian<quint32>(skip + 4);
}

// Reads the first packet of every audio stream, or every packet when fullScan is set.
PacketSurvey surveyPackets(const FFmpegInput& input, bool fullScan) {
    const std::vector<AVStream*>& streams = input.audioStreams();
    PacketSurvey survey;
    survey.samples.assign(streams.size(), 0);
    std::vector<int> position(input.context()->nb_streams, -1);
    for (std::size_t i = 0; i < streams.size(); ++i)
        position[streams[i]->index] = int(i);
    std::vector<bool> seen(streams.size(), false);
    std::size_t unseen = streams.size();

    const PacketPtr packet(av_packet_alloc());
    if (!packet)
        throw FFmpegError("Reading the packets", AVERROR(ENOMEM));
    for (int count = 0; unseen > 0 || fullScan; ++count) {
        if (!fullScan && count == packetsForFirstLook)
            break;
        const int result = av_read_frame(input.context(), packet.get());
        if (result == AVERROR_EOF)
            break;
        checkFFmpeg(result, "Reading the packets");
        // A program that starts midway adds streams after the stream information was read;
        // they are none of the tracks described.
        const int i =
            packet->stream_index < int(position.size()) ? position[packet->stream_index] : -1;
        if (i >= 0) {
            if (!seen[i]) {
                seen[i] = true;
                --unseen;
                survey.encrypted |=
                    av_packet_get_side_data(packet.get(), AV_PKT_DATA_ENCRYPTION_INFO, nullptr) !=
                    nullptr;
            }
            const AVStream& stream = *streams[i];
            const qint64 samples =
                av_rescale_q(packet->duration, stream.time_base, {1, stream.codecpar->sample_rate});
            survey.samples[i] += samples - skippedSamples(*packet);
        }
        av_packet_unref(packet.get());
    }
    return survey;
}

bool hasEncryptionInitInfo(const AVFormatContext& context) {
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        if (av_stream_get_side_data(context.streams[i], AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr))
            return true;
    }
    return false;
}

double trackSeconds(const AVFormatContext& context, const AVStream& stream,
                    std::optional<qint64> scannedSamples) {
    if (scannedSamples)
        return double(*scannedSamples) / stream.codecpar->sample_rate;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return double(stream.duration) * av_q2d(stream.time_base);
    if (context.duration != AV_NOPTS_VALUE)
        return double(context.duration) / AV_TIME_BASE;
    return NAN;
}

AudioTrackInfo describeTrack(qint64 position, const AVFormatContext& context,
                             const AVStream& stream, std::optional<qint64> scannedSamples) {
    const AVCodecParameters& codec = *stream.codecpar;
    if (codec.codec_id == AV_CODEC_ID_NONE || !avcodec_find_decoder(codec.codec_id) ||
        codec.sample_rate <= 0 || codec.ch_layout.nb_channels <= 0)
        throw AudioError(Code::unsupported);
    const double seconds = trackSeconds(context, stream, scannedSamples);
    const int channels = codec.ch_layout.nb_channels;
    if ((channels != 1 && channels != 2) || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > longestSeconds || codec.sample_rate < 8000 || codec.sample_rate > 192000)
        throw AudioError(Code::unsupported);

    std::optional<QString> language;
    if (const AVDictionaryEntry* entry = av_dict_get(stream.metadata, "language", nullptr, 0);
        entry && *entry->value)
        language = QString::fromUtf8(entry->value);
    return AudioTrackInfo{
        position, fourCharacterCode(codec), language, double(codec.sample_rate), channels, seconds};
}

// The tag fields a metadata item can set.
enum class TagRole { title, artist, album, year, genre, trackText, trackNumber };

struct TagItem {
    TagRole role;
    std::optional<QByteArray> data;
    std::optional<QString> text;
};

// MP4 files name their items by box type, in the iTunes item list and in QuickTime user data.
std::vector<TagItem> itemsOfMP4(const std::vector<ITunesItem>& found) {
    static const std::pair<quint32, TagRole> roles[] = {
        {fourCharacterCodeValue("\xA9nam"), TagRole::title},
        {fourCharacterCodeValue("\xA9"
                                "ART"),
         TagRole::artist},
        {fourCharacterCodeValue("\xA9"
                                "alb"),
         TagRole::album},
        {fourCharacterCodeValue("\xA9"
                                "day"),
         TagRole::year},
        {fourCharacterCodeValue("\xA9gen"), TagRole::genre},
        {fourCharacterCodeValue("trkn"), TagRole::trackNumber},
    };
    std::vector<TagItem> items;
    for (const ITunesItem& item : found) {
        for (const auto& [identifier, role] : roles) {
            if (item.identifier == identifier)
                items.push_back(TagItem{role, item.value, item.text()});
        }
    }
    return items;
}

// FFmpeg's metadata holds one entry per key, normalised across formats: ID3v2 TIT2, TPE1,
// TALB, TCON and TRCK, TYER or TDRC as "date", and their counterparts in other containers.
std::vector<TagItem> itemsOfDictionary(const AVDictionary* metadata) {
    static const std::pair<const char*, TagRole> roles[] = {
        {"title", TagRole::title}, {"artist", TagRole::artist}, {"album", TagRole::album},
        {"date", TagRole::year},   {"genre", TagRole::genre},   {"track", TagRole::trackText},
    };
    std::vector<TagItem> items;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        for (const auto& [key, role] : roles) {
            if (qstricmp(entry->key, key) == 0)
                items.push_back(TagItem{role, std::nullopt, QString::fromUtf8(entry->value)});
        }
    }
    return items;
}

MusicTags tagsFrom(const std::vector<TagItem>& items) {
    MusicTags tags;
    for (const TagItem& item : items) {
        if (item.role == TagRole::trackNumber && item.data && item.data->size() >= 4) {
            tags.track = QString::number(qFromBigEndian<quint16>(item.data->constData() + 2));
            continue;
        }
        if (!item.text || item.text->toUtf8().size() > longestTagBytes)
            continue;
        const QString& text = *item.text;
        switch (item.role) {
        case TagRole::title:
            tags.title = text;
            break;
        case TagRole::artist:
            tags.artist = text;
            break;
        case TagRole::album:
            tags.album = text;
            break;
        case TagRole::year:
            tags.year = firstCharacters(text, 4);
            break;
        case TagRole::genre:
            tags.genre = text;
            break;
        case TagRole::trackText:
            tags.track = text;
            break;
        case TagRole::trackNumber: // its text form sets nothing
            break;
        }
    }
    return tags;
}

bool isMP4Family(const AVFormatContext& context) {
    return std::strstr(context.iformat->name, "mp4") != nullptr;
}

void inspectWithFFmpeg(const QString& url, QFile& file, MediaSource& source) {
    const FFmpegInput input(url);
    const AVFormatContext& context = *input.context();
    const bool scan = !input.audioStreams().empty() && needsLengthScan(context);
    const PacketSurvey survey = surveyPackets(input, scan);
    if (survey.encrypted || hasEncryptionInitInfo(context))
        throw AudioError(Code::protectedMedia);
    const std::vector<AVStream*>& streams = input.audioStreams();
    if (streams.empty())
        throw AudioError(Code::noAudio);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        source.tracks.append(describeTrack(qint64(i), context, *streams[i],
                                           scan ? std::optional(survey.samples[i]) : std::nullopt));
    }
    // FFmpeg folds MP4's items into one entry per key and keeps no trace of their data form,
    // so MP4 files are read item by item: a QuickTime movie's user-data strings first, so that
    // an iTunes item giving the same field wins.
    if (isMP4Family(context)) {
        std::vector<TagItem> items = itemsOfMP4(readQuickTimeStrings(file));
        const std::vector<TagItem> iTunes = itemsOfMP4(readITunesItems(file));
        items.insert(items.end(), iTunes.begin(), iTunes.end());
        source.tags = tagsFrom(items);
    } else {
        source.tags = tagsFrom(itemsOfDictionary(context.metadata));
    }
    source.duration = source.tracks.front().duration;
    source.isOpus = false;
}

} // namespace

MediaSource MediaProbe::inspect(const QString& url, const std::optional<QString>& name,
                                const std::optional<QString>& relativePath) const {
    const qint64 bytes = fileSize(url);
    QFile file(url);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Opening the file: ") + file.errorString());
    const QByteArray header = file.read(64);
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(QStringLiteral("Reading the file: ") + file.errorString());

    const QString lastComponent = QFileInfo(url).fileName();
    MediaSource source;
    source.relativePath = relativePath.value_or(lastComponent);
    source.originalName = name.value_or(lastComponent);
    source.bytes = bytes;
    if (header.startsWith("OggS"))
        inspectOpus(url, source);
    else
        inspectWithFFmpeg(url, file, source);
    return source;
}
