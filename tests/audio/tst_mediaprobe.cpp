/*
 * Checks what MediaProbe reports about media files, comparing tracks, durations, names and tags
 * for files it accepts, and an outcome word for those it refuses. Most data functions write or
 * alter real files through the shared MediaFixtures object and put their paths in the rows, so
 * initTestCase has to make that object before any of them runs. Each test slot then inspects the
 * path of its row and compares the result. Three groups work without files: item boxes built in
 * memory go straight to readITunesItems, and the two four-character code functions get plain
 * numbers.
 */
#include "AudioError.h"
#include "FourCharacterCode.h"
#include "ITunesItem.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "Outcome.h"
#include "PlatformError.h"
#include "TestFiles.h"
#include "TestSignal.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>

using Format = MediaFixtures::Format;
using Item = MediaFixtures::ITunesValue;

// QTest::addColumn and QFETCH pass values through QVariant, which needs a metatype for each column
// type. Without these two lines the item lists and expected tags could not be table columns.
Q_DECLARE_METATYPE(std::vector<Item>)
Q_DECLARE_METATYPE(MusicTags)

namespace {

// Gives neither an original name nor a relative path, so both have to come from the path itself;
// namesAndSize checks that. Errors pass through to the caller.
MediaSource probe(const QString& path) {
    return MediaProbe().inspect(path, std::nullopt, std::nullopt);
}

// Turns the result of an inspection into one word, so that a refusal can stand in a table: "ok" on
// success, otherwise a word for the error, such as "corrupt".
QString probeOutcome(const QString& path) {
    return outcome([&] { probe(path); });
}

// Each number becomes one byte, in the order given; nothing is swapped. Callers therefore write
// the high byte of a field first: {0, 0, 0, 7} is the 32-bit number 7.
QByteArray bigEndian(std::initializer_list<int> bytes) {
    QByteArray result;
    for (int byte : bytes)
        result.append(char(byte));
    return result;
}

// The size field counts its own four bytes and the four of the type as well as the content.
// Thirteen bytes of content give a size of 21. The type must be exactly four bytes long, or all
// that follows is shifted.
QByteArray box(const QByteArray& type, const QByteArray& content) {
    QByteArray size(4, '\0');
    qToBigEndian<quint32>(quint32(8 + content.size()), size.data());
    return size + type + content;
}

// An item holds its value in an inner "data" box, where eight bytes come before the text: the
// value's type, here 1, and four zero bytes. "First" makes a data box of 8 + 8 + 5 = 21 bytes and
// an item of 29.
QByteArray textValue(const QByteArray& identifier, const QByteArray& text) {
    return box(identifier, box("data", bigEndian({0, 0, 0, 1, 0, 0, 0, 0}) + text));
}

// moov/udta/meta/ilst around the given item boxes; bare leaves out the version of "meta".
QByteArray movieWithItems(const QByteArray& items, bool bare = false) {
    // The handler box comes before the list and names "mdir", the handler type of iTunes metadata.
    const QByteArray handler = box("hdlr", QByteArray(8, '\0') + "mdir" + QByteArray(13, '\0'));
    const QByteArray meta =
        (bare ? QByteArray() : QByteArray(4, '\0')) + handler + box("ilst", items);
    // The item list is the last thing in each box around it, so it ends where the file ends.
    // Chopping bytes off the end therefore cuts into the last item.
    return box("ftyp", "M4A ") + box("moov", box("udta", box("meta", meta)));
}

// Sets one field through a pointer to member and leaves the rest at their defaults. Comparing the
// whole struct then also shows that the probe filled in no other field.
MusicTags tagsWith(QString MusicTags::*field, const QString& value) {
    MusicTags tags;
    tags.*field = value;
    return tags;
}

} // namespace

// Qt Test calls the private slots in order of declaration and runs each "_data" slot before the
// test of the same name. The helpers below are not slots, or they would be run as tests too.
class MediaProbeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void acceptedFiles_data();
    void acceptedFiles();
    void refusedFiles_data();
    void refusedFiles();
    void namesAndSize();
    void secondTrackAndLanguage();
    void aProgramAddedMidwayAddsNoTrack();
    void opusLengthLimit_data();
    void opusLengthLimit();
    void id3Tags_data();
    void id3Tags();
    void opusTagsAreIgnored();
    void iTunesItems_data();
    void iTunesItems();
    void quickTimeUserData_data();
    void quickTimeUserData();
    void damagedItemBoxes_data();
    void damagedItemBoxes();
    void codeText_data();
    void codeText();
    void codecCodes_data();
    void codecCodes();

private:
    QString writeWav(const QString& name, int rate, int channels, double seconds);
    QString programAddedMidway(const QString& name);
    QString rf64OfLength(const QString& name, qint64 frames);

    // Removes the folder and all files in it when the test object goes. It is declared before
    // m_fixtures, so it outlives the object that was given its path.
    QTemporaryDir m_dir;
    std::unique_ptr<MediaFixtures> m_fixtures;
    QString m_plainM4A; // made by the first test that needs it
};

// If this slot fails, Qt Test runs none of the tests, so the others can use m_fixtures without
// checking it.
void MediaProbeTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_fixtures = std::make_unique<MediaFixtures>(m_dir.path());
}

// The sample count is rounded because a duration need not hold a whole number of samples: 0.1 s at
// 7999 Hz is 799.9, which becomes 800.
QString MediaProbeTest::writeWav(const QString& name, int rate, int channels, double seconds) {
    return m_fixtures->write(name, Format::wav,
                             TestSignal::sweep(std::llround(seconds * rate), channels, rate), rate,
                             channels);
}

// An RF64 header announcing frames of 16-bit mono at 8 kHz, followed by a few real samples:
// long lengths without long files.
QString MediaProbeTest::rf64OfLength(const QString& name, qint64 frames) {
    // The option forces the RF64 layout even on this tiny file. Without it there would be no
    // "ds64" chunk at the offsets overwritten below.
    const QString path = m_fixtures->write(name, Format::wav, TestSignal::sweep(800, 1, 8000), 8000,
                                           1, {"-rf64", "always"});
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return {};
    QByteArray bytes = file.readAll();
    // ds64: RIFF size, data size and sample count, each 64-bit little-endian.
    qToLittleEndian<quint64>(quint64(frames * 2 + bytes.size() - 8), bytes.data() + 0x14);
    // 16-bit mono takes two bytes per frame. Seven days at 8 kHz are 4,838,400,000 frames or
    // 9,676,800,000 bytes, more than a 32-bit size can hold, hence the 64-bit fields.
    qToLittleEndian<quint64>(quint64(frames * 2), bytes.data() + 0x1C);
    qToLittleEndian<quint64>(quint64(frames), bytes.data() + 0x24);
    // Reading left the position at the end of the file; without the seek the changed bytes would
    // be appended and the old header would stay in force.
    file.seek(0);
    file.write(bytes);
    return path;
}

void MediaProbeTest::acceptedFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("duration");
    // How far, in seconds, the duration may lie from the expected one. Only the ADTS row needs any
    // room: 1.05 with 0.05 either way admits 1.00 to 1.10 s.
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<bool>("isOpus");

    MediaFixtures& f = *m_fixtures;
    const auto stereo = TestSignal::sweep(44100, 2, 44100);
    const auto mono48 = TestSignal::sweep(48000, 1, 48000);
    const auto stereo48 = TestSignal::sweep(48000, 2, 48000);
    QTest::newRow("wav") << writeWav("a.wav", 44100, 2, 1.0) << "lpcm" << 44100.0 << 2 << 1.0 << 0.0
                         << false;
    QTest::newRow("aiff") << f.write("a.aiff", Format::aiff, TestSignal::sweep(22050, 1, 22050),
                                     22050, 1)
                          << "lpcm" << 22050.0 << 1 << 1.0 << 0.0 << false;
    // The LAME header's delay and padding leave exactly the encoded samples.
    QTest::newRow("mp3") << f.write("a.mp3", Format::mp3, stereo, 44100, 2) << ".mp3" << 44100.0
                         << 2 << 1.0 << 0.0 << false;
    // AAC packets hold 1,024 samples and 44,100 is no multiple of that. An exact second therefore
    // shows that priming and padding are left out of the length.
    QTest::newRow("m4a") << f.write("a.m4a", Format::m4a, stereo, 44100, 2) << "aac " << 44100.0
                         << 2 << 1.0 << 0.0 << false;
    // ADTS has no word on priming or padding: its length is that of its whole packets.
    QTest::newRow("adts") << f.write("a.aac", Format::adts, stereo, 44100, 2) << "aac " << 44100.0
                          << 2 << 1.05 << 0.05 << false;
    QTest::newRow("flac") << f.write("a.flac", Format::flac, stereo48, 48000, 2) << "flac"
                          << 48000.0 << 2 << 1.0 << 0.0 << false;
    // The shifted start must not count as sound: the duration is 1.0 s, not 3.5 s.
    QTest::newRow("alac, first timestamp 2.5 s")
        << f.write("offset.m4a", Format::alac, stereo, 44100, 2, {"-output_ts_offset", "2.5"})
        << "alac" << 44100.0 << 2 << 1.0 << 0.0 << false;
    // An Opus stream starts with samples the decoder has to drop. Counting them would make this
    // row longer than one second.
    QTest::newRow("opus stereo") << f.write("a.opus", Format::opus, stereo48, 48000, 2) << "Opus"
                                 << 48000.0 << 2 << 1.0 << 0.0 << true;
    QTest::newRow("opus mono") << f.write("mono.opus", Format::opus, mono48, 48000, 1) << "Opus"
                               << 48000.0 << 1 << 1.0 << 0.0 << true;
    QTest::newRow("movie") << f.movie("movie.mp4", stereo, 44100) << "aac " << 44100.0 << 2 << 1.0
                           << 0.0 << false;
    // FFmpeg presents a cover picture as a video stream. The test still wants a single track here,
    // so that stream must not be listed.
    QTest::newRow("mp3 with cover") << f.mp3WithCover("cover.mp3", stereo, 44100, 2) << ".mp3"
                                    << 44100.0 << 2 << 1.0 << 0.0 << false;
    // This row and the next sit exactly on the lowest and highest sample rates accepted;
    // refusedFiles tries 7999 and 192001 Hz, one step outside.
    QTest::newRow("8000 Hz") << writeWav("8000.wav", 8000, 1, 0.1) << "lpcm" << 8000.0 << 1 << 0.1
                             << 0.0 << false;
    QTest::newRow("192000 Hz") << writeWav("192000.wav", 192000, 2, 0.1) << "lpcm" << 192000.0 << 2
                               << 0.1 << 0.0 << false;
    // The longest duration accepted, seven days to the frame. A single frame more is refused in
    // refusedFiles.
    QTest::newRow("604,800 s") << rf64OfLength("week.wav", 604800LL * 8000) << "lpcm" << 8000.0 << 1
                               << 604800.0 << 0.0 << false;
}

void MediaProbeTest::acceptedFiles() {
    QFETCH(QString, path);
    QFETCH(QString, codec);
    QFETCH(double, rate);
    QFETCH(int, channels);
    QFETCH(double, duration);
    QFETCH(double, tolerance);
    QFETCH(bool, isOpus);

    const MediaSource source = probe(path);
    QCOMPARE(source.tracks.size(), qsizetype(1));
    const AudioTrackInfo& track = source.tracks.front();
    QCOMPARE(track.id, qint64(0));
    QCOMPARE(track.codec, codec);
    QCOMPARE(track.sampleRate, rate);
    QCOMPARE(track.channels, qint64(channels));
    // The extra 1e-9 s forgives rounding in the double but not a lost sample: even at 192 kHz one
    // sample lasts about 5.2e-6 s. The failure message prints nine decimals, enough to see such a
    // difference.
    QVERIFY2(std::abs(track.duration - duration) <= tolerance + 1e-9,
             qPrintable(QString::number(track.duration, 'f', 9)));
    // With one track, the length of the source has to be the length of that track.
    // secondTrackAndLanguage covers the case where tracks differ.
    QCOMPARE(source.duration, track.duration);
    QCOMPARE(source.isOpus, isOpus);
    QVERIFY(!source.importToken);
    if (isOpus)
        QVERIFY(!track.language);
}

// A transport stream whose second track starts late, with a second program (its own tables
// and audio) spliced in before that track's first packet: FFmpeg meets the new program's stream
// only after it has read the stream information.
QString MediaProbeTest::programAddedMidway(const QString& name) {
    MediaFixtures& f = *m_fixtures;
    // Both tones are mono MP2 at 16 kHz. The offset applies to the input after it, so the second
    // tone has no packets in the first eight seconds.
    const QString first =
        f.ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=16000:duration=12", "-itsoffset", "8",
                  "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=16000:duration=4", "-map",
                  "0", "-map", "1", "-c:a", "mp2", "-b:a", "32k", name + ".one.ts"});
    // The second program gets its own service number, table PID and stream PID. With the muxer's
    // defaults its packets would carry the same PIDs as those of the first program and be taken
    // for them.
    const QString second =
        f.ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=16000:duration=2", "-c:a",
                  "mp2", "-b:a", "32k", "-mpegts_service_id", "2", "-mpegts_pmt_start_pid",
                  "0x1100", "-mpegts_start_pid", "0x200", name + ".two.ts"});
    const QByteArray stream = TestFiles::read(first);
    // A transport stream is a row of packets of this size. Stepping by whole packets keeps the
    // splice on a boundary, so the reader does not lose its place.
    constexpr qsizetype packetSize = 188;
    constexpr int secondTrackPid = 0x101; // the muxer numbers its streams' PIDs from 0x100
    // A PID has 13 bits: the low five of the packet's second byte, then all of the third. Bytes
    // 0x41 0x01 give 0x01 << 8 | 0x01 = 0x101, the track looked for. If no packet matches, the
    // loop stops at the end and the second program is simply appended.
    qsizetype splice = 0;
    while (splice + packetSize <= stream.size() && ((quint8(stream[splice + 1]) & 0x1F) << 8 |
                                                    quint8(stream[splice + 2])) != secondTrackPid)
        splice += packetSize;
    TestFiles::write(f.path(name),
                     stream.left(splice) + TestFiles::read(second) + stream.mid(splice));
    return f.path(name);
}

// Each row pairs a file with the word probeOutcome must give. The words matter as much as the
// refusal: a file of a kind not taken is "unsupported", while an empty one is "corrupt".
void MediaProbeTest::refusedFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    MediaFixtures& f = *m_fixtures;
    const auto stereo48 = TestSignal::sweep(24000, 2, 48000);
    QTest::newRow("ogg vorbis") << f.write("v.ogg", Format::vorbis, stereo48, 48000, 2)
                                << "unsupported";
    QTest::newRow("chained opus") << f.chainedOpus("chained.opus", stereo48, 2) << "unsupported";
    QTest::newRow("six-channel opus")
        << f.write("six.opus", Format::opus, TestSignal::sweep(24000, 6, 48000), 48000, 6)
        << "unsupported";
    // The first track alone would be accepted. One track that is not refuses the whole file,
    // rather than being left out of the list.
    QTest::newRow("second track six channels")
        << f.twoTracks("six.m4a", TestSignal::sweep(22050, 2, 44100), 2,
                       TestSignal::sweep(22050, 6, 44100), 6, 44100, "eng")
        << "unsupported";
    QTest::newRow("7999 Hz") << writeWav("7999.wav", 7999, 1, 0.1) << "unsupported";
    QTest::newRow("192001 Hz") << writeWav("192001.wav", 192001, 1, 0.1) << "unsupported";
    QTest::newRow("six-channel wav") << writeWav("six.wav", 44100, 6, 0.1) << "unsupported";
    // 4,838,400,001 frames at 8 kHz exceed the limit by 1/8000 s, so the comparison must not round
    // to whole seconds or milliseconds.
    QTest::newRow("604,800 s and one frame")
        << rf64OfLength("weekplus.wav", 604800LL * 8000 + 1) << "unsupported";
    // The header announces no frames although 800 samples follow it; the announced length decides.
    QTest::newRow("no samples") << rf64OfLength("empty.wav", 0) << "unsupported";
    // The container itself is readable and says that its samples are encrypted. That has to be
    // told apart from damage, so the outcome is a word of its own.
    QTest::newRow("encrypted") << f.write("encrypted.m4a", Format::m4a, stereo48, 48000, 2,
                                          {"-encryption_scheme", "cenc-aes-ctr", "-encryption_key",
                                           "00112233445566778899aabbccddeeff", "-encryption_kid",
                                           "00112233445566778899aabbccddeeff"})
                               << "protectedMedia";
    // FFmpeg opens a PNG as a video stream without trouble, so this reaches the check for audio
    // instead of failing on opening.
    QTest::newRow("picture only") << f.ffmpeg({"-f", "lavfi", "-i", "color=c=blue:s=16x16",
                                               "-frames:v", "1", "blue.png"})
                                  << "noAudio";
    // A list of other files is no input, even when they are local and readable.
    f.write("listed.m4a", Format::m4a, stereo48, 48000, 2);
    // FFmpeg recognises the list by its first line whatever the suffix says. The file it names was
    // just written beside it, so the refusal cannot come from a missing file.
    TestFiles::write(f.path("list.m4a"), "ffconcat version 1.0\nfile listed.m4a\n");
    QTest::newRow("concatenation list") << f.path("list.m4a") << "platform";

    const QString empty = f.path("empty.mp3");
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement, leaving zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    QTest::newRow("zero bytes") << empty << "corrupt";
    QTest::newRow("nothing there") << f.path("missing.mp3") << "missingSource";
    QTest::newRow("relative path") << "a.wav"
                                   << "missingSource";
    // A folder exists, so it is not "missingSource"; it merely cannot be read as media.
    QTest::newRow("directory") << m_dir.path() << "corrupt";
}

void MediaProbeTest::refusedFiles() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(probeOutcome(path), expected);
}

void MediaProbeTest::namesAndSize() {
    const QString path = writeWav("names.wav", 44100, 1, 0.1);
    const MediaSource unnamed = probe(path);
    QCOMPARE(unnamed.originalName, "names.wav");
    QCOMPARE(unnamed.relativePath, "names.wav");
    QCOMPARE(unnamed.bytes, QFileInfo(path).size());

    // The same file is inspected again, now with both names given. They replace the names taken
    // from the path and need not match the file on disk.
    const MediaSource named =
        MediaProbe().inspect(path, QStringLiteral("Song.wav"), QStringLiteral("copy.wav"));
    QCOMPARE(named.originalName, "Song.wav");
    QCOMPARE(named.relativePath, "copy.wav");
    // Each inspection gives its source a new id, so an id tells sources apart and not files.
    QVERIFY(named.id != unnamed.id);
}

void MediaProbeTest::secondTrackAndLanguage() {
    const MediaSource source =
        probe(m_fixtures->twoTracks("two.m4a", TestSignal::sweep(44100, 2, 44100), 2,
                                    TestSignal::sweep(22050, 1, 44100), 1, 44100, "deu"));
    QCOMPARE(source.tracks.size(), qsizetype(2));
    QCOMPARE(source.tracks[0].id, qint64(0));
    // A missing language becomes an empty string, so it fails the comparison with a readable
    // message instead of reading an empty optional.
    QCOMPARE(source.tracks[0].language.value_or(QString()), "deu");
    QCOMPARE(source.tracks[0].channels, qint64(2));
    QCOMPARE(source.tracks[1].id, qint64(1));
    QCOMPARE(source.tracks[1].channels, qint64(1));
    // The second track has 22,050 samples at 44.1 kHz, half a second. The source lasts as long as
    // its longest track, 1.0 s, neither the sum nor the last track's length.
    QCOMPARE(source.tracks[1].duration, 0.5);
    QCOMPARE(source.duration, 1.0);
}

// The tracks are those the stream information names; a stream FFmpeg adds while the packets are
// read is none of them.
void MediaProbeTest::aProgramAddedMidwayAddsNoTrack() {
    const MediaSource source = probe(programAddedMidway(QStringLiteral("midway.ts")));
    // One line of text per track lets a single comparison check count, order, ids, codecs and
    // rates. A stream picked up midway would show as a third entry.
    QStringList tracks;
    for (const AudioTrackInfo& track : source.tracks)
        tracks.append(
            QStringLiteral("%1 %2 %3").arg(track.id).arg(track.codec).arg(track.sampleRate));
    QCOMPARE(tracks, (QStringList{"0 .mp2 16000", "1 .mp2 16000"}));
}

void MediaProbeTest::opusLengthLimit_data() {
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<QString>("expected");
    // Seven days at 48 kHz: 604,800 × 48,000 = 29,030,400,000 frames. An Opus file beyond that is
    // "corrupt", unlike the overlong WAV, which is "unsupported".
    QTest::newRow("seven days") << 29'030'400'000LL << "ok";
    QTest::newRow("one frame more") << 29'030'400'001LL << "corrupt";
    QTest::newRow("no frames") << 0LL << "corrupt";
}

void MediaProbeTest::opusLengthLimit() {
    QFETCH(qint64, frames);
    QFETCH(QString, expected);
    const QString path = m_fixtures->write(QStringLiteral("long-%1.opus").arg(frames), Format::opus,
                                           TestSignal::sweep(48000, 2, 48000), 48000, 2);
    // The length in samples as the probe sees it before the change. It is rounded because the
    // duration is a double in seconds.
    const qint64 real = std::llround(probe(path).duration * 48000);
    // An Ogg Opus file takes its length from the last granule position, which also counts the
    // samples dropped at the start. Shifting by the difference keeps that part: with 312 such
    // samples, 48,312 + 0 - 48,000 = 312 leaves nothing to play. The sound itself stays one second
    // long.
    MediaFixtures::setFinalGranule(path, MediaFixtures::finalGranule(path) + frames - real);
    QCOMPARE(probeOutcome(path), expected);
    // Only an accepted file can be inspected again here; for the other rows probe would throw.
    if (expected == "ok")
        QCOMPARE(probe(path).duration, 604800.0);
}

void MediaProbeTest::id3Tags_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("year");
    QTest::newRow("ID3v2.3, TYER") << "3"
                                   << "2019"
                                   << "2019";
    // A full timestamp is cut to its first four characters, which are the year. The next row shows
    // that a shorter value stays whole.
    QTest::newRow("ID3v2.4, TDRC") << "4"
                                   << "2019-05-03T07:00:00"
                                   << "2019";
    QTest::newRow("short year") << "4"
                                << "99"
                                << "99";
}

void MediaProbeTest::id3Tags() {
    QFETCH(QString, version);
    QFETCH(QString, date);
    QFETCH(QString, year);
    // The version and the start of the date make a separate file for each row. The album artist is
    // written too, but it must not take the place of the artist below.
    const QString path = m_fixtures->write(
        QStringLiteral("tags-%1-%2.mp3").arg(version, date.left(4)), Format::mp3,
        TestSignal::sweep(4410, 2, 44100), 44100, 2,
        {"-id3v2_version", version, "-metadata", "title=Title", "-metadata", "artist=Artist",
         "-metadata", "album=Album", "-metadata", "date=" + date, "-metadata", "genre=Jazz",
         "-metadata", "track=3/12", "-metadata", "album_artist=Other"});
    const MusicTags tags = probe(path).tags;
    QCOMPARE(tags.title, "Title");
    QCOMPARE(tags.artist, "Artist");
    QCOMPARE(tags.album, "Album");
    QCOMPARE(tags.year, year);
    QCOMPARE(tags.genre, "Jazz");
    // Text tags keep the total after the slash, while the binary iTunes track item yields the
    // number alone.
    QCOMPARE(tags.track, "3/12");
}

void MediaProbeTest::opusTagsAreIgnored() {
    const QString path =
        m_fixtures->write("tagged.opus", Format::opus, TestSignal::sweep(4800, 2, 48000), 48000, 2,
                          {"-metadata", "title=Title", "-metadata", "artist=A"});
    // Comparing with a default struct covers all fields at once, so a tag of any kind that slipped
    // through would fail the test.
    QCOMPARE(probe(path).tags, MusicTags{});
}

void MediaProbeTest::iTunesItems_data() {
    QTest::addColumn<std::vector<Item>>("items");
    QTest::addColumn<MusicTags>("expected");

    // These two lengths lie on either side of the limit for one value. Different letters show
    // which of them was taken.
    const QByteArray longest(16384, 'a');
    const QByteArray tooLong(16385, 'b');
    // The literals are split after \xA9 where the next letter is a hexadecimal digit, as in "ART",
    // "alb" and "day"; the escape would otherwise swallow it. "nam" and "gen" need no split. In
    // the track item the second 16-bit number is the track, 7; the total of 12 after it is not
    // kept.
    QTest::newRow("common items")
        << std::vector<Item>{{"\xA9nam", 1, "T\xC3\xADtulo"},
                             {"\xA9"
                              "ART",
                              1, "Artist"},
                             {"\xA9"
                              "alb",
                              1, "Album"},
                             {"\xA9"
                              "day",
                              1, "2019-05-03T07:00:00Z"},
                             {"\xA9gen", 1, "Jazz"},
                             {"trkn", 0, bigEndian({0, 0, 0, 7, 0, 12, 0, 0})}}
        << MusicTags{QString::fromUtf8("T\xC3\xADtulo"), "Artist", "Album", "2019", "Jazz", "7"};
    // Four bytes are enough, without a total. Zero is a number like others and gives "0", not an
    // empty field.
    QTest::newRow("track number 0 and unsigned")
        << std::vector<Item>{{"trkn", 0, bigEndian({0, 0, 0, 0})}}
        << tagsWith(&MusicTags::track, "0");
    // 0xFFFE read as unsigned is 65534; a signed 16-bit read would give -2.
    QTest::newRow("track number above 32767")
        << std::vector<Item>{{"trkn", 0, bigEndian({0, 0, 0xFF, 0xFE, 0, 1})}}
        << tagsWith(&MusicTags::track, "65534");
    // Three bytes cannot hold the second 16-bit number. The item is skipped without clearing the 7
    // found before it.
    QTest::newRow("three-byte track number is passed over")
        << std::vector<Item>{{"trkn", 0, bigEndian({0, 0, 0, 7})},
                             {"trkn", 0, bigEndian({0, 0, 9})}}
        << tagsWith(&MusicTags::track, "7");
    // An empty value still counts as given, so it replaces "First" and leaves the title empty. The
    // next row differs: a value that is too long is passed over, and the earlier title stands.
    QTest::newRow("later title wins, even empty")
        << std::vector<Item>{{"\xA9nam", 1, "First"}, {"\xA9nam", 1, ""}} << MusicTags{};
    QTest::newRow("16,384 bytes taken, 16,385 passed over")
        << std::vector<Item>{{"\xA9nam", 1, longest}, {"\xA9nam", 1, tooLong}}
        << tagsWith(&MusicTags::title, QString::fromLatin1(longest));
    // Type 2 marks UTF-16 with the high byte first, so the bytes 0, '9', 0, '9' read as "99".
    QTest::newRow("short year, UTF-16 text") << std::vector<Item>{{"\xA9"
                                                                   "day",
                                                                   2, bigEndian({0, '9', 0, '9'})}}
                                             << tagsWith(&MusicTags::year, "99");
    QTest::newRow("predefined genre and album artist are not used")
        << std::vector<Item>{{"gnre", 0, bigEndian({0, 8})}, {"aART", 1, "Band"}} << MusicTags{};
}

void MediaProbeTest::iTunesItems() {
    QFETCH(std::vector<Item>, items);
    QFETCH(MusicTags, expected);
    // The encoded file is the same for every row, so it is made once and copied. It is written
    // without metadata, so that the tags found can only come from the items added.
    if (m_plainM4A.isEmpty())
        m_plainM4A = m_fixtures->write("plain.m4a", Format::m4a, TestSignal::sweep(4410, 2, 44100),
                                       44100, 2, {"-map_metadata", "-1"});
    const QString path =
        m_fixtures->path(QStringLiteral("items-%1.m4a").arg(QTest::currentDataTag()));
    // QFile::copy does not overwrite, so each row needs a file name of its own; the row's tag
    // provides it.
    QVERIFY(QFile::copy(m_plainM4A, path));
    MediaFixtures::addITunesItems(path, items);
    QCOMPARE(probe(path).tags, expected);
}

// QuickTime movies keep their tags as user-data strings; iTunes items win where they give a field.
void MediaProbeTest::quickTimeUserData_data() {
    QTest::addColumn<std::vector<Item>>("items");
    QTest::addColumn<MusicTags>("expected");
    QTest::newRow("user data alone")
        << std::vector<Item>{} << MusicTags{"Titel", "Artist", "Album", "2019", "Jazz", ""};
    // The items give only the title and the track. The other four fields have to be filled from
    // the user data, so the choice is made field by field.
    QTest::newRow("iTunes items first")
        << std::vector<Item>{{"\xA9nam", 1, "Item title"},
                             {"trkn", 0, bigEndian({0, 0, 0, 4, 0, 9, 0, 0})}}
        << MusicTags{"Item title", "Artist", "Album", "2019", "Jazz", "4"};
}

void MediaProbeTest::quickTimeUserData() {
    QFETCH(std::vector<Item>, items);
    QFETCH(MusicTags, expected);
    const QString path = m_fixtures->write(
        QStringLiteral("user-data-%1.mov").arg(QTest::currentDataTag()).replace(' ', '-'),
        Format::m4a, TestSignal::sweep(4410, 2, 44100), 44100, 2,
        {"-metadata", "title=Titel", "-metadata", "artist=Artist", "-metadata", "album=Album",
         "-metadata", "date=2019-05-03", "-metadata", "genre=Jazz"});
    // The first row must reach the probe with no item list added at all, not even an empty one.
    if (!items.empty())
        MediaFixtures::addITunesItems(path, items);
    QCOMPARE(probe(path).tags, expected);
}

void MediaProbeTest::damagedItemBoxes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("titles");

    const QByteArray first = textValue("\xA9nam", "First");
    // Both titles come back in file order. The reader does not choose between them; that the later
    // one wins shows only in the tags of the probe.
    QTest::newRow("whole") << movieWithItems(first + textValue("\xA9nam", "Second"))
                           << QStringList{"First", "Second"};
    QTest::newRow("meta without version") << movieWithItems(first, true) << QStringList{"First"};
    const QByteArray data = box("data", bigEndian({0, 0, 0, 1, 0, 0, 0, 0}) + "Large");
    // A size of 1 means that the real size follows the type as a 64-bit number. The header then
    // takes 4 + 4 + 8 = 16 bytes, and with the data box of 21 bytes the item's size is 37.
    QTest::newRow("64-bit box size")
        << movieWithItems(bigEndian({0, 0, 0, 1}) + "\xA9nam" +
                          bigEndian({0, 0, 0, 0, 0, 0, 0, 16 + int(data.size())}) + data)
        << QStringList{"Large"};
    // The second item announces 0x1000 = 4,096 bytes, far more than its list has left. It is
    // dropped, but the item read before it is kept.
    QTest::newRow("item running past its list")
        << movieWithItems(first + bigEndian({0, 0, 0x10, 0}) + "\xA9nam" + data)
        << QStringList{"First"};
    // Three bytes are fewer than the eight that come before a value. Only this item is skipped;
    // the one after it is still found.
    QTest::newRow("data box too short")
        << movieWithItems(box("\xA9nam", box("data", "abc")) + first) << QStringList{"First"};
    // The first item is whole, yet nothing is returned: with ten bytes gone, the boxes around the
    // list also run past the end of the file.
    QTest::newRow("cut in the middle")
        << movieWithItems(first + first).chopped(10) << QStringList{};
}

void MediaProbeTest::damagedItemBoxes() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, titles);
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // An item without readable text becomes "?", so it shows up in the comparison instead of
    // vanishing from the list.
    QStringList found;
    for (const ITunesItem& item : readITunesItems(buffer))
        found.append(item.text().value_or(QStringLiteral("?")));
    QCOMPARE(found, titles);
}

void MediaProbeTest::codeText_data() {
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("text");
    // The highest byte is the first letter: 0x61, 0x61, 0x63, 0x20 are 'a', 'a', 'c' and a space.
    // The space is part of the code and must not be trimmed.
    QTest::newRow("aac") << 0x61616320u << "aac ";
    QTest::newRow("lpcm") << 0x6C70636Du << "lpcm";
    QTest::newRow("mp3") << 0x2E6D7033u << ".mp3";
    // One byte outside ASCII, at either end, makes the whole code "Unknown"; no part of it is
    // shown.
    QTest::newRow("high first byte") << 0x80706364u << "Unknown";
    QTest::newRow("high last byte") << 0x616263FFu << "Unknown";
}

void MediaProbeTest::codeText() {
    QFETCH(quint32, code);
    QFETCH(QString, text);
    QCOMPARE(fourCharacterCodeText(code), text);
}

void MediaProbeTest::codecCodes_data() {
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("text");
    // The first three rows share one codec id, so the profile alone decides the code.
    QTest::newRow("AAC-LC") << int(AV_CODEC_ID_AAC) << FF_PROFILE_AAC_LOW << "aac ";
    QTest::newRow("HE-AAC") << int(AV_CODEC_ID_AAC) << FF_PROFILE_AAC_HE << "aach";
    QTest::newRow("HE-AAC v2") << int(AV_CODEC_ID_AAC) << FF_PROFILE_AAC_HE_V2 << "aacp";
    // Sample format and byte order do not matter for linear PCM: little-endian integers and
    // big-endian floats share a code. A-law is not linear and has its own.
    QTest::newRow("16-bit PCM") << int(AV_CODEC_ID_PCM_S16LE) << FF_PROFILE_UNKNOWN << "lpcm";
    QTest::newRow("float PCM") << int(AV_CODEC_ID_PCM_F32BE) << FF_PROFILE_UNKNOWN << "lpcm";
    QTest::newRow("A-law") << int(AV_CODEC_ID_PCM_ALAW) << FF_PROFILE_UNKNOWN << "alaw";
    QTest::newRow("MP3") << int(AV_CODEC_ID_MP3) << FF_PROFILE_UNKNOWN << ".mp3";
    QTest::newRow("AC-3") << int(AV_CODEC_ID_AC3) << FF_PROFILE_UNKNOWN << "ac-3";
    QTest::newRow("Vorbis") << int(AV_CODEC_ID_VORBIS) << FF_PROFILE_UNKNOWN << "Unknown";
}

void MediaProbeTest::codecCodes() {
    QFETCH(int, codec);
    QFETCH(int, profile);
    QFETCH(QString, text);
    // The braces zero the struct, so the fields not set below hold no stray values. Only the codec
    // and the profile differ between rows.
    AVCodecParameters parameters{};
    parameters.codec_id = AVCodecID(codec);
    parameters.profile = profile;
    QCOMPARE(fourCharacterCode(parameters), text);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MediaProbeTest)
#include "tst_mediaprobe.moc"
