/*
 * Encodes float samples to an MP3 file in the order tag, information frame, audio, trailing tag.
 * The constructor sets LAME up and writes the ID3v2 tag, write() appends whatever LAME gives out
 * for each block, and finish() drains LAME, goes back to fill in the information frame, then syncs
 * and closes. Two running totals, the end of the audio bytes and the sample frames taken in, are
 * passed to the watcher after the bytes they describe are written. After a completed finish(),
 * write() throws and another finish() does nothing.
 */
#include "LameEncoder.h"

#include "AudioError.h"
#include "ConversionRecipe.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "MusicTags.h"
#include "PlatformError.h"

#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

namespace {

constexpr qsizetype maxCoverBytes = 131072;
constexpr int maxTagCharacters = 4096;
constexpr std::size_t flushBufferBytes = 16384;

// An empty value gives no frame. The text is passed as UTF-16 units between a byte order mark,
// which tells LAME their byte order, and a closing zero: "Hi" becomes FEFF 0048 0069 0000.
void setTextFrame(lame_global_flags* lame, const char* frameID, const QString& value) {
    if (value.isEmpty())
        return;
    const QString text = firstCharacters(value, maxTagCharacters);
    std::vector<unsigned short> framed;
    framed.reserve(std::size_t(text.size()) + 2);
    framed.push_back(0xFEFF);
    for (const QChar unit : text)
        framed.push_back(unit.unicode());
    framed.push_back(0);
    id3tag_set_textinfo_utf16(lame, frameID, framed.data());
}

void setCover(lame_global_flags* lame, const QByteArray& cover) {
    if (cover.size() > maxCoverBytes)
        throw AudioError(AudioError::Code::metadata);
    // LAME takes a null image as "no picture"; any other pointer must lead to image bytes.
    const char* image = cover.isEmpty() ? nullptr : cover.constData();
    if (id3tag_set_albumart(lame, image, std::size_t(cover.size())) != 0)
        throw AudioError(AudioError::Code::metadata);
}

} // namespace

LameEncoder::LameEncoder(const QString& url, double rate, int channels,
                         const ConversionRecipe& recipe, const MusicTags& tags,
                         const std::optional<QByteArray>& cover)
    : m_lame(lame_init()), m_path(url), m_channels(channels) {
    // Checked before the file is touched, so a failure here leaves an existing file as it was.
    if (!m_lame)
        throw AudioError(AudioError::Code::encode);
    try {
        m_file = FileSystem::standard()->createOrEmpty(url);
    } catch (const PlatformError&) {
        throw AudioError(AudioError::Code::diskFull);
    }

    lame_global_flags* lame = m_lame.get();
    // Equal rates keep LAME from choosing an output rate of its own and resampling.
    lame_set_in_samplerate(lame, int(rate));
    lame_set_out_samplerate(lame, int(rate));
    lame_set_num_channels(lame, channels);
    lame_set_brate(lame, int(recipe.bitrate));
    lame_set_quality(lame, 2);
    lame_set_VBR(lame, recipe.vbr ? vbr_mtrh : vbr_off);
    if (recipe.vbr)
        lame_set_VBR_quality(lame, 2.0f);
    lame_set_bWriteVbrTag(lame, 1);
    // A full-size cover with long texts makes a tag of about 180 KB, more than the 147,456-byte
    // bitstream buffer into which LAME copies the tag when it writes the tag itself.
    lame_set_write_id3tag_automatic(lame, 0);

    id3tag_init(lame);
    if (cover)
        setCover(lame, *cover);
    setTextFrame(lame, "TIT2", tags.title);
    setTextFrame(lame, "TPE1", tags.artist);
    setTextFrame(lame, "TALB", tags.album);
    setTextFrame(lame, "TYER", tags.year);
    setTextFrame(lame, "TCON", tags.genre);
    setTextFrame(lame, "TRCK", tags.track);

    // Fixes the settings, so it has to come after all of them, the switch for automatic tags
    // included.
    if (lame_init_params(lame) != 0)
        throw AudioError(AudioError::Code::invalidSettings);

    // The tag goes first, where LAME would have put it: the information frame follows it.
    const std::size_t tagSize = lame_get_id3v2_tag(lame, nullptr, 0);
    if (tagSize > 0) {
        std::vector<unsigned char> tag(tagSize);
        // The call above, without a buffer, only asked for the size; this one must fill exactly
        // that many bytes.
        if (lame_get_id3v2_tag(lame, tag.data(), tag.size()) != tagSize)
            throw AudioError(AudioError::Code::metadata);
        writeBytes(tag.data(), qint64(tag.size()));
    }
    // Without a tag both are 0. The placeholder comes out with LAME's first output, so m_audioEnd
    // will count it as well.
    m_framesStart = m_audioEnd = qint64(tagSize);
}

void LameEncoder::write(std::span<const float> samples) {
    if (m_finished)
        throw AudioError(AudioError::Code::encode);
    // Counts whole frames only: 5 samples in stereo give 2 frames, and the last sample is left
    // out.
    const std::size_t frames = samples.size() / std::size_t(m_channels);
    // At this limit the buffer size below is about 1.34 billion, which still fits the int that
    // LAME takes.
    if (frames > std::size_t(std::numeric_limits<int>::max() / 2))
        throw AudioError(AudioError::Code::encode);
    // LAME asks for 1.25 bytes per frame plus 7200 in the worst case; the rest is extra room. 4096
    // frames give 5120 + 7200 + 163840 = 176160 bytes.
    const std::size_t needed = std::size_t(double(frames) * 1.25) + 7200 + 163840;
    if (m_buffer.size() < needed)
        m_buffer.resize(needed);
    // LAME's call for separate channels wants two pointers, so mono passes the same samples twice.
    const int result =
        m_channels == 2
            ? lame_encode_buffer_interleaved_ieee_float(m_lame.get(), samples.data(), int(frames),
                                                        m_buffer.data(), int(needed))
            : lame_encode_buffer_ieee_float(m_lame.get(), samples.data(), samples.data(),
                                            int(frames), m_buffer.data(), int(needed));
    // Only negative results are errors; 0 is normal while LAME gathers samples for a frame.
    if (result < 0)
        throw AudioError(AudioError::Code::encode);
    writeBytes(m_buffer.data(), result);
    m_audioEnd += result;
    m_framesIn += qint64(frames);
    if (m_watch)
        m_watch(m_audioEnd, m_framesIn, false);
}

void LameEncoder::finish() {
    if (m_finished)
        return;
    lame_global_flags* lame = m_lame.get();
    std::vector<unsigned char> buffer(flushBufferBytes);
    const int flushed = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    if (flushed < 0)
        throw AudioError(AudioError::Code::encode);
    // Without automatic tags LAME also leaves out its ID3v1 tag; it goes after the last frames,
    // where LAME would have put it.
    const std::size_t room = buffer.size() - std::size_t(flushed);
    // When the room is too small LAME writes nothing and returns the size it needs, hence the
    // comparison after it.
    const std::size_t trailer = lame_get_id3v1_tag(lame, buffer.data() + flushed, room);
    if (trailer > room)
        throw AudioError(AudioError::Code::encode);
    writeBytes(buffer.data(), qint64(flushed) + qint64(trailer));
    // Counts the flushed frames but not the trailing tag, so the watcher isn't given the tag as
    // audio.
    m_audioEnd += flushed;
    if (m_watch)
        m_watch(m_audioEnd, m_framesIn, true);

    const std::size_t frameSize = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
    // 0 means there is no information frame, and more than the buffer holds means it was not
    // copied; in both cases the placeholder stays.
    if (frameSize >= 1 && frameSize <= buffer.size()) {
        unsigned char head[10] = {};
        const ssize_t got = ::pread(m_file.get(), head, sizeof head, 0);
        if (got < 0)
            throw PlatformError::fromErrno(QStringLiteral("Reading the MP3 file"), errno);
        qint64 offset = 0;
        if (got == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
            // The tag's size is stored with 7 bits per byte and leaves out its own 10-byte header:
            // size bytes 00 01 02 03 give 16384 + 256 + 3 = 16643, so the frame starts at 16653.
            offset = 10 + ((qint64(head[6] & 0x7F) << 21) | ((head[7] & 0x7F) << 14) |
                           ((head[8] & 0x7F) << 7) | (head[9] & 0x7F));
        }
        if (::lseek(m_file.get(), offset, SEEK_SET) < 0)
            throw PlatformError::fromErrno(QStringLiteral("Seeking in the MP3 file"), errno);
        writeBytes(buffer.data(), qint64(frameSize));
    }

    FileSystem::standard()->sync(m_file, m_path);
    // release() gives up ownership first, so the descriptor isn't closed a second time, and
    // closing by hand lets a failure be reported.
    if (::close(m_file.release()) != 0)
        throw PlatformError::fromErrno(QStringLiteral("Closing the MP3 file"), errno);
    m_finished = true;
}

void LameEncoder::writeBytes(const unsigned char* data, qint64 size) {
    FileSystem::standard()->writeAll(
        m_file, QByteArrayView(reinterpret_cast<const char*>(data), size), m_path);
}
