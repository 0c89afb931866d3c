/*
 * Turns float samples into media files by storing them raw and running ffmpeg on them, and edits
 * finished Ogg and MP4 files where a test needs a certain length or tag. The encoding methods take
 * input options from rawInput(), which writes the raw file first, and hand them to ffmpeg() with
 * the output name last. The static editors read the whole file, walk its pages or boxes to the
 * place to change and write it back. Raw inputs and other intermediate files stay in the folder
 * beside the result.
 */
#include "MediaFixtures.h"

#include "TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

QStringList codecOptions(MediaFixtures::Format format, int rate) {
    using Format = MediaFixtures::Format;
    switch (format) {
    case Format::wav:
        return {"-c:a", "pcm_s16le"};
    case Format::aiff:
        return {"-c:a", "pcm_s16be"};
    case Format::mp3:
        return {"-c:a", "libmp3lame", "-b:a", "192k"};
    case Format::m4a:
        // Edit-list times in samples, so that the file decodes to exactly the samples given.
        return {"-c:a", "aac", "-b:a", "192k", "-movie_timescale", QString::number(rate)};
    // The container is named outright, so the result is a bare ADTS stream whatever extension the
    // file name has.
    case Format::adts:
        return {"-c:a", "aac", "-b:a", "192k", "-f", "adts"};
    case Format::flac:
        return {"-c:a", "flac"};
    case Format::alac:
        return {"-c:a", "alac"};
    case Format::opus:
        // Short pages, so that a test can change the length at the last one alone.
        return {"-c:a", "libopus", "-b:a", "128k", "-page_duration", "100000"};
    case Format::vorbis:
        return {"-c:a", "libvorbis"};
    }
    return {};
}

// Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, no reflection, starting at 0.
quint32 oggChecksum(const QByteArray& page) {
    quint32 crc = 0;
    for (const char byte : page) {
        // The register shifts left, so each byte enters at its top and is taken most significant
        // bit first.
        crc ^= quint32(quint8(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Offset and length of the last page of an Ogg file.
std::pair<qsizetype, qsizetype> lastPage(const QByteArray& bytes) {
    qsizetype offset = 0;
    std::pair<qsizetype, qsizetype> last{-1, 0};
    while (offset + 27 <= bytes.size() && bytes.mid(offset, 4) == "OggS") {
        // The last byte of the 27-byte page header counts the segments, and one length byte for
        // each follows. Two segments of 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
        const int segments = quint8(bytes[offset + 26]);
        qsizetype length = 27 + segments;
        for (int i = 0; i < segments && offset + 27 + i < bytes.size(); ++i)
            length += quint8(bytes[offset + 27 + i]);
        last = {offset, length};
        offset += length;
    }
    // A page cut short puts offset past the end and stray bytes stop the walk before it, so both
    // fail here. An empty file fails too, as last.first is still -1.
    if (last.first < 0 || offset != bytes.size())
        fail(QStringLiteral("not a whole Ogg file"));
    return last;
}

// An MP4 box is a 32-bit size, a type of four bytes and the content. The size counts its own 8
// header bytes, so 4 bytes of content give 12.
QByteArray box(const QByteArray& type, const QByteArray& content) {
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(quint32(8 + content.size()), header.data());
    return header + type + content;
}

QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

MediaFixtures::MediaFixtures(QString folder) : m_folder(std::move(folder)) {}

QString MediaFixtures::path(const QString& name) const {
    return QDir(m_folder).filePath(name);
}

QString MediaFixtures::ffmpeg(const QStringList& arguments) const {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (program.isEmpty())
        fail(QStringLiteral("the ffmpeg tool is not installed"));
    QProcess process;
    // Relative names, such as the raw files that rawInput() lists, resolve against this folder.
    process.setWorkingDirectory(m_folder);
    // With -y a file left by an earlier run is overwritten, and -nostdin keeps ffmpeg from reading
    // the test's own input.
    process.start(program,
                  QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    // A program that fails to start ends here as well as one that runs past two minutes, crashes
    // or returns an error code.
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        fail(QStringLiteral("ffmpeg %1 failed: %2")
                 .arg(arguments.join(' '), QString::fromLocal8Bit(process.readAllStandardError())));
    return path(arguments.last());
}

QStringList MediaFixtures::rawInput(const QString& name, const std::vector<float>& samples,
                                    int rate, int channels) const {
    const QString raw = name + QStringLiteral(".f32");
    // The floats go out in the machine's own byte order, so the f32le below holds on a
    // little-endian host.
    TestFiles::write(path(raw), QByteArray(reinterpret_cast<const char*>(samples.data()),
                                           qsizetype(samples.size() * sizeof(float))));
    // ffmpeg applies options to the next -i, so the format, rate and channel count must stand
    // before it. Raw data has no header to tell them.
    return {"-f", "f32le", "-ar", QString::number(rate), "-ac", QString::number(channels),
            "-i", raw};
}

QString MediaFixtures::write(const QString& name, Format format, const std::vector<float>& samples,
                             int rate, int channels, const QStringList& extraOptions) const {
    return ffmpeg(rawInput(name, samples, rate, channels) + codecOptions(format, rate) +
                  extraOptions + QStringList{name});
}

QString MediaFixtures::movie(const QString& name, const std::vector<float>& samples,
                             int rate) const {
    // The test picture has no end of its own; -shortest stops the movie when the audio runs out.
    return ffmpeg(rawInput(name, samples, rate, 2) +
                  QStringList{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-map", "0:a",
                              "-map", "1:v", "-shortest", "-c:v", "mpeg4", "-c:a", "aac", name});
}

QString MediaFixtures::mp3WithCover(const QString& name, const std::vector<float>& samples,
                                    int rate, int channels) const {
    const QString cover = name + QStringLiteral(".png");
    // The colour source is endless too, so the frame limit is what ends this run.
    ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v", "1", cover});
    return ffmpeg(rawInput(name, samples, rate, channels) +
                  QStringList{"-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame",
                              "-c:v", "png", "-disposition:v:0", "attached_pic", "-id3v2_version",
                              "3", name});
}

QString MediaFixtures::twoTracks(const QString& name, const std::vector<float>& first,
                                 int firstChannels, const std::vector<float>& second,
                                 int secondChannels, int rate, const QString& firstLanguage) const {
    // The two suffixes keep the second raw file from overwriting the first. Inputs are numbered in
    // argument order, which makes 0:a the first track and 1:a the second.
    return ffmpeg(rawInput(name + QStringLiteral("-1"), first, rate, firstChannels) +
                  rawInput(name + QStringLiteral("-2"), second, rate, secondChannels) +
                  QStringList{"-map", "0:a", "-map", "1:a", "-c:a", "aac", "-movie_timescale",
                              QString::number(rate), "-metadata:s:a:0", "language=" + firstLanguage,
                              name});
}

QString MediaFixtures::chainedOpus(const QString& name, const std::vector<float>& samples,
                                   int channels) const {
    // Opus works at 48 kHz, so samples given at that rate are not resampled.
    const QString first =
        write(name + QStringLiteral("-1.opus"), Format::opus, samples, 48000, channels);
    // The links of a chained stream need different serial numbers, and the offset moves this one
    // away from the first.
    const QString second = write(name + QStringLiteral("-2.opus"), Format::opus, samples, 48000,
                                 channels, {"-serial_offset", "1000"});
    TestFiles::write(path(name), TestFiles::read(first) + TestFiles::read(second));
    return path(name);
}

qint64 MediaFixtures::finalGranule(const QString& path) {
    const QByteArray bytes = TestFiles::read(path);
    // The granule position is a 64-bit little-endian number at byte 6 of the page header.
    return qFromLittleEndian<qint64>(bytes.constData() + lastPage(bytes).first + 6);
}

void MediaFixtures::setFinalGranule(const QString& path, qint64 granule) {
    QByteArray bytes = TestFiles::read(path);
    const auto [offset, length] = lastPage(bytes);
    qToLittleEndian(granule, bytes.data() + offset + 6);
    // The checksum at byte 22 is defined over the page with this field at zero, so it must be
    // cleared before oggChecksum() runs. The new granule must be in place by then as well.
    qToLittleEndian<quint32>(0, bytes.data() + offset + 22);
    qToLittleEndian(oggChecksum(bytes.mid(offset, length)), bytes.data() + offset + 22);
    TestFiles::write(path, bytes);
}

void MediaFixtures::addITunesItems(const QString& path, const std::vector<ITunesValue>& values) {
    QByteArray bytes = TestFiles::read(path);
    qsizetype offset = 0, moov = -1;
    while (offset + 8 <= bytes.size()) {
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + offset);
        // In an MP4 file, size 0 means "to the end of the file" and 1 announces a 64-bit size.
        // This walk handles neither, and a size of 0 would keep it on the same box for ever.
        if (size < 8)
            fail(QStringLiteral("unexpected box layout in %1").arg(path));
        // Each later box resets moov, so it stays set only when the last top-level box is the moov
        // box.
        moov = bytes.mid(offset + 4, 4) == "moov" ? offset : -1;
        offset += size;
    }
    // With moov last, appending to the file extends that box and moves no media data, so the chunk
    // offsets stored in it stay right.
    if (moov < 0 || offset != bytes.size())
        fail(QStringLiteral("the moov box of %1 does not come last").arg(path));

    QByteArray items;
    // The data box starts with the value's type and a zero locale, each of 32 bits, and the bytes
    // follow.
    for (const ITunesValue& value : values)
        items += box(value.identifier,
                     box("data", bigEndian32(value.type) + bigEndian32(0) + value.value));
    // Eight zeros cover the version, flags and a predefined field. After the handler type, "appl"
    // and eight of the nine zeros fill the 12 reserved bytes, and the ninth zero ends an empty
    // name.
    const QByteArray handler =
        box("hdlr", QByteArray(8, '\0') + "mdir" + "appl" + QByteArray(9, '\0'));
    // The four zeros are the version and flags of meta, which come before its child boxes.
    const QByteArray udta =
        box("udta", box("meta", QByteArray(4, '\0') + handler + box("ilst", items)));
    // Growing the size of moov makes the appended udta its child: a moov of 1000 bytes and a udta
    // of 200 give 1200.
    qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + moov) + quint32(udta.size()),
                          bytes.data() + moov);
    TestFiles::write(path, bytes + udta);
}
