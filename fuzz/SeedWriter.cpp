// Writes the fuzz programs' first inputs, seeds/<program>/, and the JSON dictionary from the
// project's own types and fixture writers. Nothing is downloaded.
#include "ConversionJob.h"
#include "EditorDraft.h"
#include "JournalFixture.h"
#include "JsonCodec.h"
#include "LibraryItem.h"
#include "MediaFixtures.h"
#include "OutputJournal.h"
#include "OutputPromotion.h"
#include "QueueSnapshot.h"
#include "SavedPreset.h"
#include "TestSignal.h"
#include "WaveformCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Set by main before any writer runs; seed() and dictionary() build their paths on it.
QString output;

// Replaces a seed of the same name. A short write throws, so a truncated seed ends the run with an
// error instead of passing unnoticed.
void seed(const QString& program, const QString& name, const QByteArray& content) {
    const QString folder = output + QStringLiteral("/seeds/") + program;
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("Cannot write " + file.fileName().toStdString());
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.toStdString());
    return file.readAll();
}

MediaSource source() {
    MediaSource value;
    value.relativePath = QStringLiteral("tone.wav");
    value.originalName = QStringLiteral("Tone.wav");
    value.duration = 12.5;
    // Agrees with the other fields: 12.5 s × 44,100 frames × 2 channels × 2 bytes is 2,205,000,
    // plus a 44-byte WAV header.
    value.bytes = 2'205'044;
    AudioTrackInfo track;
    track.codec = QStringLiteral("lpcm");
    track.sampleRate = 44'100;
    track.channels = 2;
    track.duration = 12.5;
    value.tracks = {track};
    AudioTrackInfo second = track;
    // The recipe below names track 1 in extraTracks, so this id has to match it.
    second.id = 1;
    second.language = QStringLiteral("deu");
    value.tracks.append(second);
    value.tags.title = QStringLiteral("Tone");
    value.importToken = QStringLiteral("token");
    return value;
}

ConversionRecipe recipe() {
    ConversionRecipe value;
    value.range = AudioRange::fromSeconds(1, 9.5);
    value.targetLUFS = -16;
    value.maxBytes = 1'000'000;
    value.fadeIn = 0.5;
    value.name = QStringLiteral("Tone");
    value.splitSeconds = 3;
    value.extraRanges = {AudioRange::fromSeconds(10, 12)};
    value.extraFormats = {OutputFormat::wav};
    value.extraTracks = QList<qint64>{1};
    value.tagEdits = QMap<QString, TagEdit>{{QStringLiteral("artist"), {TagEdit::Mode::clear, {}}}};
    value.sourceAdjustments = QMap<QString, SourceAdjustment>{};
    value.nameTemplate = QStringLiteral("{name}-{index}-{part}.{format}");
    return value;
}

// The distinct object keys of a JSON document, for the dictionary.
void collectKeys(const Json& json, QSet<QString>& keys) {
    // Objects give their keys and are searched deeper, arrays are searched element by element, and
    // plain values end the descent.
    if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            keys.insert(QString::fromStdString(it.key()));
            collectKeys(it.value(), keys);
        }
    } else if (json.is_array()) {
        for (const Json& element : json)
            collectKeys(element, keys);
    }
}

void documents(QSet<QString>& keys) {
    ConversionJob job;
    job.sources = {source()};
    job.recipe = recipe();
    LibraryItem item;
    item.id = QUuid::createUuid();
    item.fileName = QStringLiteral("Tone-0B7A5D2C.mp3");
    item.title = QStringLiteral("Tone");
    item.bytes = 1000;
    item.loudness = LoudnessReading{-16, -1.5};
    EditorDraft draft;
    draft.sources = {source(), source()};
    draft.selectedIDs = {draft.sources.first().id};
    draft.recipe = recipe();
    SavedPreset preset;
    preset.name = QStringLiteral("Podcast");
    preset.recipe = recipe();
    preset.favorite = true;
    WaveformCache waveform;
    waveform.levels = {{0.1f, 0.5f, 1}};
    OutputPromotion promotion;
    promotion.item = item;
    promotion.temporaryName = QStringLiteral("work.mp3");
    // 64 characters is the length of a SHA-256 digest in hexadecimal. It matches no real file;
    // this record is just decoded and encoded. The records that must match a file come from
    // journal().
    promotion.sha256 = QString(64, QLatin1Char('a'));
    promotion.fromLibrary = false;

    // The order must follow the switch in DocumentsFuzzer, because the index becomes the selector
    // byte. The draft at index 4, for example, is written to the file "4" with a leading byte 4
    // and is decoded there by case 4.
    const QList<QByteArray> encoded = {encodeDocument(QueueSnapshot{{job}, {item}}),
                                       encodeDocument(QList<ConversionJob>{job}),
                                       encodeDocument(QList<LibraryItem>{item}),
                                       encodeDocument(QList<SavedPreset>{preset}),
                                       encodeDocument(draft),
                                       encodeDocument(waveform),
                                       encodeDocument(promotion),
                                       encodeDocument(recipe())};
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        seed(QStringLiteral("documents"), QString::number(i), char(i) + encoded[i]);
        // Parsing the encoded text back takes the keys as they are really stored, so the
        // dictionary follows the types without a list kept by hand.
        collectKeys(parseJson(encoded[i]), keys);
    }

    // Starts from the full draft and drops the split, the extra ranges and the extra tracks, then
    // adds a crossfade. The extra format stays.
    EditorDraft merge = draft;
    merge.merge = true;
    merge.recipe.splitSeconds.reset();
    merge.recipe.extraRanges.clear();
    merge.recipe.extraTracks.reset();
    merge.recipe.crossfadeSeconds = 1;
    EditorDraft plain;
    plain.sources = {source()};
    // These seeds have no selector byte, as the fan-out program decodes its whole input as one
    // draft.
    seed(QStringLiteral("fanout"), QStringLiteral("split"), encodeDocument(draft));
    seed(QStringLiteral("fanout"), QStringLiteral("merge"), encodeDocument(merge));
    seed(QStringLiteral("fanout"), QStringLiteral("plain"), encodeDocument(plain));
}

// The digest and the size come from the same bytes that JournalFuzzer lays down as its work file.
// A record made from other content would no longer match that file, and the seeds would stop
// reaching a successful recovery.
void journal(const QString& scratch) {
    const QString work = scratch + QStringLiteral("/work");
    QFile file(work);
    if (!file.open(QIODevice::WriteOnly) || file.write(JournalFixture::workContent) < 0)
        throw std::runtime_error("Cannot write the work file");
    // The digest below is taken by path, so the content has to be flushed to disk first.
    file.close();
    for (const bool fromLibrary : {false, true}) {
        OutputPromotion record;
        record.item.id = QUuid::createUuid();
        record.item.fileName = QStringLiteral("Song-0B7A5D2C.mp3");
        record.item.title = QStringLiteral("Song");
        record.item.bytes = JournalFixture::workContent.size();
        record.temporaryName = JournalFixture::workName;
        record.sha256 = OutputJournal::digest(work);
        record.fromLibrary = fromLibrary;
        // JournalFuzzer reads the lowest bit of the first byte: 1 puts the work file in the
        // library, 0 in the temporary folder. Writing fromLibrary there makes the record and the
        // file's place agree in both seeds.
        seed(QStringLiteral("journal"),
             fromLibrary ? QStringLiteral("library") : QStringLiteral("temporary"),
             char(fromLibrary) + encodeDocument(record));
    }
}

void media(const QString& scratch) {
    const MediaFixtures fixtures(scratch);
    const std::vector<float> samples = TestSignal::sweep(4410, 2, 44'100);
    // The program's first byte picks the extension: mp3, m4a, wav, aiff, opus, ogg, flac, mp4.
    const QList<std::tuple<char, QString, MediaFixtures::Format>> files = {
        {0, QStringLiteral("a.mp3"), MediaFixtures::Format::mp3},
        {1, QStringLiteral("a.m4a"), MediaFixtures::Format::m4a},
        {2, QStringLiteral("a.wav"), MediaFixtures::Format::wav},
        {3, QStringLiteral("a.aiff"), MediaFixtures::Format::aiff},
        {4, QStringLiteral("a.opus"), MediaFixtures::Format::opus},
        {5, QStringLiteral("a.ogg"), MediaFixtures::Format::vorbis},
        {6, QStringLiteral("a.flac"), MediaFixtures::Format::flac},
        {11, QStringLiteral("a.aac"), MediaFixtures::Format::adts}};
    // The index goes in front of the file as one raw byte, which MediaFuzzer strips before writing
    // the rest to disk. The ADTS file has 11 because "aac" stands at that position in its
    // extension list.
    for (const auto& [index, name, format] : files)
        seed(QStringLiteral("media"), name,
             index + readAll(fixtures.write(name, format, samples, 44'100, 2)));
    // Byte 0 selects mp3. This seed carries an embedded picture, so the artwork reader has one to
    // find from the start.
    seed(QStringLiteral("media"), QStringLiteral("cover.mp3"),
         char(0) + readAll(fixtures.mp3WithCover(QStringLiteral("cover.mp3"), samples, 44'100, 2)));
    // Byte 7 selects mp4, the position after flac.
    seed(QStringLiteral("media"), QStringLiteral("movie.mp4"),
         char(7) + readAll(fixtures.movie(QStringLiteral("movie.mp4"), samples, 44'100)));
}

// No byte is put in front here, since CoverFuzzer takes its whole input as the picture. A format
// that Qt cannot write throws, so a missing image plugin does not quietly leave a seed out.
void covers(const QString& scratch) {
    QImage picture(40, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (const char* format : {"PNG", "JPEG", "BMP"}) {
        const QString path = scratch + QStringLiteral("/cover.") + QLatin1String(format);
        if (!picture.save(path, format))
            throw std::runtime_error(std::string("Cannot write a ") + format + " picture");
        seed(QStringLiteral("cover"), QLatin1String(format), readAll(path));
    }
}

// The inbox program reads a manifest, then names and contents, each ended by a backslash and
// another character; the count of files is its last byte.
QByteArray field(QByteArray text) {
    return text.replace('\\', "\\\\") + "\\\n";
}

void inbox(const QString& scratch) {
    const QByteArray wav = readAll(
        MediaFixtures(scratch).write(QStringLiteral("inbox.wav"), MediaFixtures::Format::wav,
                                     TestSignal::ramp(2205, 1), 44'100, 1));
    // InboxFuzzer takes the number of files from the end of the input, as the value modulo 4, so
    // the last byte must equal the number of name and content pairs: here 1.
    seed(QStringLiteral("inbox"), QStringLiteral("one"),
         field(R"(["a.wav"])") + field("a.wav") + field(wav) + '\x01');
    // The manifest asks for a file above the share folder and for the link that InboxFuzzer places
    // there. The count is 0, so the seed brings no files of its own. The zero is a char, which
    // appends one byte; as a string literal it would append nothing.
    seed(QStringLiteral("inbox"), QStringLiteral("escape"),
         field(R"(["../outside/secret.wav","link.wav"])") + '\x00');
    // Pairs a real WAV with a file that is not audio, so one share holds both. Name and content
    // alternate in the order the reading loop takes them.
    seed(QStringLiteral("inbox"), QStringLiteral("two"),
         field(R"(["b.wav","c.txt"])") + field("b.wav") + field(wav) + field("c.txt") +
             field("text") + '\x02');
}

// Each request alone, and as the socket carries it: the line a launch writes, its go-ahead once
// the owner has taken it, and the byte that says how the socket program sends them (0: in one
// write, 0x40: cut in the middle).
void requests() {
    const QList<std::pair<QString, QJsonObject>> requests{
        {QStringLiteral("extract"),
         {{QStringLiteral("intent"), QStringLiteral("extract")},
          {QStringLiteral("file"), QStringLiteral("file:///nonexistent/Tone.wav")}}},
        {QStringLiteral("apply"),
         {{QStringLiteral("intent"), QStringLiteral("apply-profile")},
          {QStringLiteral("profile"), QStringLiteral("Podcast")},
          {QStringLiteral("file"), QStringLiteral("/nonexistent/Tone.wav")}}},
        {QStringLiteral("open"),
         {{QStringLiteral("open"), QJsonArray{QStringLiteral("/tmp/a.wav")}}}},
    };
    for (const auto& [name, request] : requests) {
        // Compact output has no line breaks, which matters because the newline added below marks
        // the end of the request.
        const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact);
        // RequestFuzzer parses its whole input as JSON, so this seed is the bare object without
        // the newline, go-ahead or mode byte.
        seed(QStringLiteral("request"), name, line);
        const QByteArray connection = line + "\ngo\n";
        seed(QStringLiteral("socket"), name, connection + '\x00');
        seed(QStringLiteral("socket"), name + QStringLiteral("-cut"), connection + '\x40');
    }
}

void names() {
    // FuzzedDataProvider takes its booleans from the end of the data, so the last letter decides
    // which check NamesFuzzer runs. The "a" of m4a is 0x61, odd, and leads to the share copy; the
    // "v" of wav in the seed below is 0x76, even, and leads to the ZIP entries. A new ending can
    // switch the check.
    seed(QStringLiteral("names"), QStringLiteral("share"), "\x01Interview final.m4a");
    // Three library names of one archive, the first byte of each a flag, so the nul is data.
    static constexpr char zip[] = "\x00Song-0B7A5D2C.mp3\\\n\x01Song-0B7A5D2C.mp3\\\n\x01"
                                  "Caf\xC3\xA9-12345678.wav";
    // The size is passed because the data begins with a nul, at which a plain C string would end;
    // the 1 taken off is the literal's own terminator. The literal is split before "Caf" because
    // C, a and f are hexadecimal digits and would be read as part of the \x01 escape. The repeated
    // Song name makes the archive resolve a duplicate.
    seed(QStringLiteral("names"), QStringLiteral("zip"), QByteArray(zip, sizeof zip - 1));
}

void dictionary(const QSet<QString>& keys) {
    // Writes one quoted entry per line, the form libFuzzer reads. The quotes belong to that form,
    // so the token it inserts is the bare key. QSet has no fixed order, so the lines may be
    // arranged differently from run to run.
    QByteArray text;
    for (const QString& key : keys)
        text += '"' + key.toUtf8() + "\"\n";
    QFile file(output + QStringLiteral("/json.dict"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("Cannot write the dictionary");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    output = QString::fromLocal8Bit(argv[1]);
    // A failed writer stops the run with status 1, and seeds already written stay in the folder.
    // The scratch folder is inside the try, so it is removed on success and on error alike.
    try {
        QTemporaryDir scratch;
        QSet<QString> keys;
        // Has to run before dictionary(), since it fills the set of keys.
        documents(keys);
        journal(scratch.path());
        media(scratch.path());
        covers(scratch.path());
        inbox(scratch.path());
        requests();
        names();
        // Runs last for a second reason: it does not create the output folder itself but relies on
        // seed() having done so.
        dictionary(keys);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
