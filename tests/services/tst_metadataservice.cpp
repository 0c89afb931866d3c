/*
 * Runs MetadataService on real files to check which tags and cover an output gets, and how a
 * chosen picture becomes a cover file. The resolve tests pair a source with a recipe and compare
 * the tags or the cover bytes; the import tests write a picture, import it and examine the JPEG
 * left in the source folder. Sources with artwork are made by putting a hand-built tag before a
 * plain MP3 that is generated once at the start. One workspace serves the whole run, so imported
 * covers are cleared before each test.
 */
#include "AudioError.h"
#include "AwaitTask.h"
#include "FaultyFileSystem.h"
#include "MediaFixtures.h"
#include "MetadataService.h"
#include "OrientedPicture.h"
#include "PlatformError.h"
#include "TestFiles.h"
#include "TestSignal.h"
#include "UuidText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

namespace {

using Code = AudioError::Code;

// The writer works on a buffer over the byte array, so the complete encoded file is in memory when
// write returns and can be padded, cut or patched before it reaches the disk.
QByteArray encoded(const QImage& image, const char* format, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A flat colour makes a small JPEG whatever its dimensions, so tests about picture size do not run
// into the limit on bytes.
QImage filled(int width, int height, QColor color = Qt::darkCyan) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Noise around mid grey; `binary` sets every channel to 0 or 255, and `colour` draws each
// channel on its own. The JPEG sizes grow with the amplitude.
QImage noise(int amplitude, bool binary, bool colour) {
    // 512 pixels is the longest side an import keeps, so the noise is not scaled down; scaling
    // would smooth it and make the JPEG smaller.
    QImage image(512, 512, QImage::Format_RGB32);
    // The fixed seed repeats the random sequence on each run, which keeps the JPEG sizes on the
    // same side of the limit.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // An amplitude of 20 draws a number from 0 to 40, which gives a channel between 108
            // and 148. With `binary` the amplitude is not used, so callers pass 0.
            const auto channel = [&] {
                return binary ? int(random.bounded(2)) * 255
                              : 128 + int(random.bounded(2 * amplitude + 1)) - amplitude;
            };
            const int grey = channel();
            line[x] = colour ? qRgb(grey, channel(), channel()) : qRgb(grey, grey, grey);
        }
    }
    return image;
}

// The JPEG with its frame header claiming another size.
QByteArray withFrameSize(QByteArray jpeg, int width, int height) {
    // FF C0 marks a baseline frame header. Two marker bytes, two length bytes and one precision
    // byte come before the height, hence offset 5, and the width follows at 7. The picture data is
    // untouched, so the header claims a size the data does not have.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    qToBigEndian(quint16(height), jpeg.data() + frame + 5);
    qToBigEndian(quint16(width), jpeg.data() + frame + 7);
    return jpeg;
}

// libjpeg scales the first luminance quantiser with the quality: 6 at 80, 13 at 60, 20 at 40.
int luminanceQuantiser(const QByteArray& jpeg) {
    // The marker takes two bytes, the length two and the table number one, so the first value
    // stands at offset 5. Its base is 16: at quality 40 the scale is 5000 / 40 = 125, and (16 *
    // 125 + 50) / 100 gives 20; at 80 the scale is 40, which gives 6.
    const qsizetype table = jpeg.indexOf("\xFF\xDB");
    return table < 0 ? -1 : quint8(jpeg.at(table + 5));
}

// ID3v2.3 stores frame sizes as plain 32-bit numbers, so 300 becomes 00 00 01 2C, unlike the tag
// size in id3WithPictures.
QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// An ID3v2.3 tag holding one APIC frame per picture, in order.
QByteArray id3WithPictures(const QList<QByteArray>& pictures) {
    QByteArray frames;
    for (const QByteArray& picture : pictures) {
        // The 14 bytes are the text encoding, the ten letters of the MIME type with their zero,
        // the picture type 3 for a front cover and an empty description. The length is given
        // because the text holds zeros. The type says JPEG even when a test passes a GIF, so the
        // service has to judge by the data.
        const QByteArray body = QByteArray("\0image/jpeg\0\x03\0", 14) + picture;
        // A frame is its name, the size of its body, two flag bytes and the body; the size leaves
        // out the ten bytes before the body.
        frames += "APIC" + bigEndian32(quint32(body.size())) + QByteArray(2, '\0') + body;
    }
    QByteArray size(4, '\0');
    // The tag size uses only seven bits of each byte, lowest group last: 300 is 2 * 128 + 44 and
    // becomes 00 00 02 2C. A plain number would give a wrong length for any tag of 128 bytes or
    // more.
    for (int i = 0; i < 4; ++i)
        size[3 - i] = char((frames.size() >> (7 * i)) & 0x7F);
    return QByteArray("ID3\x03\0\0", 6) + size + frames;
}

} // namespace

// QtTest runs all tests on one object, so the directory, the workspace and the plain MP3 are
// shared, and files written by one test are still there for the next unless init removes them.
class MetadataServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The members are initialised in the order they are declared, and those below take their paths
    // from m_dir, so it has to stay first.
    MediaFixtures m_fixtures{m_dir.path()};
    Workspace m_workspace{m_dir.filePath(QStringLiteral("workspace"))};
    QString m_sources = m_workspace.sources();
    QString m_plainMp3; // audio frames only, for sources whose tag the test writes itself

    // For pictures the user would pick from elsewhere; inSources is for files that a source or a
    // recipe names relative to the source folder.
    QString inDir(const QString& name) const { return m_dir.filePath(name); }
    QString inSources(const QString& name) const { return QDir(m_sources).filePath(name); }

    // An MP3 in the source folder whose tag holds these pictures.
    MediaSource mp3WithPictures(const QString& name, const QList<QByteArray>& pictures) const {
        // The tag has to come before the audio frames. A file of the same name is replaced, which
        // lets data rows reuse one name.
        TestFiles::write(inSources(name), id3WithPictures(pictures) + TestFiles::read(m_plainMp3));
        MediaSource source;
        source.relativePath = name;
        return source;
    }

    ResolvedMetadata resolve(const MediaSource& source, const ConversionRecipe& recipe) const {
        // Runs on the calling thread, so an exception arrives directly without awaiting a task.
        return MetadataService(m_workspace).resolveNow(source, recipe);
    }

    // Only an AudioError is caught, so a PlatformError escapes and fails the test instead of
    // passing for the expected code. A failed check in here returns from this helper, not from the
    // test that called it.
    void expectCode(const std::function<void()>& work, Code code) {
        try {
            work();
            QFAIL("no error");
        } catch (const AudioError& error) {
            QCOMPARE(error.code(), code);
        }
    }

    // Matches the names that imports give their files, so tests can count what an import left
    // behind, and init can clear it.
    QStringList coverFiles() const {
        return QDir(m_sources).entryList({QStringLiteral("cover-*")}, QDir::Files);
    }

private slots:
    void initTestCase() {
        // Creates the workspace folders that the tests write into, so it has to come before them.
        m_workspace.prepare();
        // 13230 samples at 44100 per second last 0.3 seconds. The options keep ffmpeg from adding
        // an ID3v2 tag or a Xing frame, so a tag put in front is the only one at the start of the
        // file.
        m_plainMp3 = m_fixtures.write(QStringLiteral("plain.mp3"), MediaFixtures::Format::mp3,
                                      TestSignal::sweep(13230, 1, 44100), 44100, 1,
                                      {"-id3v2_version", "0", "-write_xing", "0"});
    }

    // Some tests expect exactly one cover file, or none, so leftovers of an earlier row would make
    // them fail.
    void init() {
        for (const QString& name : coverFiles())
            QFile::remove(inSources(name));
    }

    void resolvesTags_data() {
        QTest::addColumn<QString>("sourceTitle");
        QTest::addColumn<ConversionRecipe>("recipe");
        QTest::addColumn<MusicTags>("expected");

        const MusicTags source{"Source title", "Source artist", "Source album",
                               "1999",         "Rock",          "3/9"};
        // Each recipe removes the cover, because these sources have no file behind them and a
        // search for artwork would end in an error.
        const auto recipe = [](std::function<void(ConversionRecipe&)> change) {
            ConversionRecipe r;
            r.removeCover = true;
            change(r);
            return r;
        };
        const auto edit = [](TagEdit::Mode mode, const QString& value = QString()) {
            return TagEdit{mode, value};
        };
        // Expects the source tags with only the title changed, so each row also checks that the
        // other five are left alone.
        const auto withTitle = [&](const QString& title) {
            MusicTags tags = source;
            tags.title = title;
            return tags;
        };

        // The rows follow the order of precedence: a recipe tag replaces the source tag, and an
        // edit is applied on top of both.
        QTest::newRow("source tags kept") << source.title << recipe([](auto&) {}) << source;
        QTest::newRow("recipe tags over source tags")
            << source.title << recipe([](auto& r) { r.tags.title = "Recipe title"; })
            << withTitle("Recipe title");
        // Keeping means leaving what has been worked out so far, which is the recipe's title and
        // not the source's.
        QTest::newRow("keep edit leaves the recipe title") << source.title << recipe([&](auto& r) {
            r.tags.title = "Recipe title";
            r.tagEdits = QMap<QString, TagEdit>{{"title", edit(TagEdit::Mode::keep)}};
        }) << withTitle("Recipe title");
        QTest::newRow("clear edit empties") << source.title << recipe([&](auto& r) {
            r.tags.title = "Recipe title";
            r.tagEdits = QMap<QString, TagEdit>{{"title", edit(TagEdit::Mode::clear)}};
        }) << withTitle("");
        QTest::newRow("apply edit with an empty value empties")
            << source.title << recipe([&](auto& r) {
                   r.tags.title = "Recipe title";
                   r.tagEdits = QMap<QString, TagEdit>{{"title", edit(TagEdit::Mode::apply)}};
               })
            << withTitle("");
        // No tag is called "comment", so that edit changes nothing and raises no error.
        QTest::newRow("apply edit sets, other names ignored")
            << source.title << recipe([&](auto& r) {
                   r.tagEdits =
                       QMap<QString, TagEdit>{{"title", edit(TagEdit::Mode::apply, "Edited")},
                                              {"comment", edit(TagEdit::Mode::clear)}};
               })
            << withTitle("Edited");
        // Without the source tags, only the genre from the recipe is left; the others become empty
        // instead of falling back to the source.
        QTest::newRow("source tags dropped") << source.title << recipe([](auto& r) {
            r.preserveTags = false;
            r.tags.genre = "Jazz";
        }) << MusicTags{"", "", "", "", "Jazz", ""};
        // The limit counts UTF-8 bytes, not characters: 2047 letters of two bytes are 4094, and
        // "ab" makes 4096, which is still allowed.
        QTest::newRow("exactly 4096 bytes")
            << source.title
            << recipe([](auto& r) { r.tags.album = QString(2047, QChar(0xE9)) + "ab"; }) << [&] {
                   MusicTags tags = source;
                   tags.album = QString(2047, QChar(0xE9)) + "ab";
                   return tags;
               }();
        // The source title takes 5000 bytes, but the edit empties it before the length is checked.
        // Checking the source tags first would refuse this job for a text it never uses.
        QTest::newRow("an edit avoids an oversized source title")
            << QString(2500, QChar(0xE9)) << recipe([&](auto& r) {
                   r.tagEdits = QMap<QString, TagEdit>{{"title", edit(TagEdit::Mode::clear)}};
               })
            << withTitle("");
    }
    void resolvesTags() {
        QFETCH(QString, sourceTitle);
        QFETCH(ConversionRecipe, recipe);
        QFETCH(MusicTags, expected);
        MediaSource source;
        source.tags = {sourceTitle, "Source artist", "Source album", "1999", "Rock", "3/9"};
        const ResolvedMetadata resolved = resolve(source, recipe);
        QCOMPARE(resolved.tags, expected);
        QVERIFY(!resolved.cover);
    }

    void refusesTagsOver4096Bytes_data() {
        QTest::addColumn<QString>("recipeArtist");
        QTest::addColumn<QString>("sourceTitle");
        // A two-byte character that would end one byte past the limit.
        QTest::newRow("recipe tag") << QString(4095, QLatin1Char('a')) + QChar(0xE9) << QString();
        // 2500 letters of two bytes make 5000 bytes. A source tag over the limit is refused like
        // one from the recipe, and is not shortened.
        QTest::newRow("source tag") << QString() << QString(2500, QChar(0xE9));
    }
    void refusesTagsOver4096Bytes() {
        QFETCH(QString, recipeArtist);
        QFETCH(QString, sourceTitle);
        MediaSource source;
        source.tags.title = sourceTitle;
        ConversionRecipe recipe;
        recipe.tags.artist = recipeArtist;
        // The cover would fail otherwise: it is not looked at.
        recipe.coverFile = QStringLiteral("missing.jpg");
        expectCode([&] { resolve(source, recipe); }, Code::metadata);
    }

    void coverFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("error"); // -1: the file's bytes are the cover; 0: a platform error
        // 131072 bytes is the largest cover taken. The content is a run of one letter and no
        // picture, so a chosen file is passed on as it is, without being decoded.
        QTest::newRow("largest") << "cover-A.jpg" << 131072 << -1;
        QTest::newRow("one byte too many") << "cover-B.jpg" << 131073 << int(Code::metadata);
        // A size of 0 means that no file is written. A valid name without a file is a platform
        // error, whereas a bad name is a metadata error.
        QTest::newRow("gone") << "cover-C.jpg" << 0 << 0;
        QTest::newRow("empty name") << "" << 0 << int(Code::metadata);
        QTest::newRow("dot") << "." << 0 << int(Code::metadata);
        QTest::newRow("dot dot") << ".." << 0 << int(Code::metadata);
        // This file does exist, so the refusal comes from the folder in its name and not from a
        // failed read.
        QTest::newRow("with a folder") << "sub/x.jpg" << 10 << int(Code::metadata);
        QTest::newRow("outside") << "../plain.mp3" << 0 << int(Code::metadata);
    }
    void coverFile() {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(int, error);
        QDir(m_sources).mkpath(QStringLiteral("sub"));
        const QByteArray bytes(size, 'c');
        if (size > 0)
            TestFiles::write(inSources(name), bytes);
        ConversionRecipe recipe;
        recipe.coverFile = name;
        // The source carries good artwork, so an error shows that a bad cover file is not quietly
        // replaced by the embedded picture.
        const MediaSource source =
            mp3WithPictures(QStringLiteral("art.mp3"), {encoded(filled(8, 8), "jpeg")});
        if (error == -1)
            QCOMPARE(resolve(source, recipe).cover, std::optional<QByteArray>(bytes));
        else if (error == 0)
            QVERIFY_THROWS_EXCEPTION(PlatformError, resolve(source, recipe));
        else
            expectCode([&] { resolve(source, recipe); }, Code(error));
    }

    // Both a chosen file and embedded artwork are at hand, and the result still has no cover.
    void removeCoverWinsOverEverything() {
        TestFiles::write(inSources(QStringLiteral("picked.jpg")), encoded(filled(8, 8), "jpeg"));
        ConversionRecipe recipe;
        recipe.coverFile = QStringLiteral("picked.jpg");
        recipe.removeCover = true;
        const MediaSource source =
            mp3WithPictures(QStringLiteral("art.mp3"), {encoded(filled(8, 8), "jpeg")});
        QVERIFY(!resolve(source, recipe).cover);
    }

    void embeddedArtwork_data() {
        QTest::addColumn<QList<QByteArray>>("pictures");
        QTest::addColumn<QByteArray>("expected"); // empty: no cover

        // Small enough to be carried as it is, so the expected cover is the same bytes and not a
        // new encoding.
        const QByteArray small = encoded(noise(20, false, true), "jpeg", 50);
        QTest::newRow("first picture")
            << QList<QByteArray>{small, encoded(filled(8, 8), "jpeg")} << small;
        QTest::newRow("pictures without data passed over")
            << QList<QByteArray>{QByteArray(), small} << small;
        QTest::newRow("no picture") << QList<QByteArray>{} << QByteArray();
        // At 200000 bytes the picture is too large to carry, and it cannot be decoded to be
        // shrunk. Bad artwork in a source costs only the cover, not the whole job.
        QTest::newRow("oversized and unreadable")
            << QList<QByteArray>{QByteArray(200000, 'x')} << QByteArray();
    }
    void embeddedArtwork() {
        QFETCH(QList<QByteArray>, pictures);
        QFETCH(QByteArray, expected);
        const MediaSource source = mp3WithPictures(QStringLiteral("art.mp3"), pictures);
        const std::optional<QByteArray> cover = resolve(source, ConversionRecipe()).cover;
        // A missing cover and an empty one compare alike here, which lets the data rows express
        // "no cover" as an empty array.
        QCOMPARE(cover.value_or(QByteArray()), expected);
    }

    void embeddedArtworkOnlyWithTheSourceTags() {
        MediaSource source =
            mp3WithPictures(QStringLiteral("art.mp3"), {encoded(filled(8, 8), "jpeg")});
        ConversionRecipe recipe;
        recipe.preserveTags = false;
        // Artwork counts as part of the source's tags, so dropping those drops the picture too.
        QVERIFY(!resolve(source, recipe).cover);

        // Opus sources are not looked into at all.
        source.isOpus = true;
        source.relativePath = QStringLiteral("missing.opus");
        // The file does not exist, so any attempt to open it would throw; returning without a
        // cover proves it was not read.
        QVERIFY(!resolve(source, ConversionRecipe()).cover);

        source.isOpus = false;
        // The same missing file without the Opus flag does throw, so the flag was what kept it
        // from being opened.
        QVERIFY_THROWS_EXCEPTION(PlatformError, resolve(source, ConversionRecipe()));
    }

    void artworkTheOutputCannotCarryIsConverted_data() {
        QTest::addColumn<bool>("gif");
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<bool>("unchanged");
        // A picture is converted when it is too large or when the output cannot hold its kind. A
        // GIF shows that the second depends on the format: M4A needs a JPEG, while MP3 takes the
        // GIF unchanged.
        QTest::newRow("large PNG into M4A") << false << OutputFormat::m4a << false;
        QTest::newRow("large PNG into MP3") << false << OutputFormat::mp3 << false;
        QTest::newRow("GIF into M4A") << true << OutputFormat::m4a << false;
        QTest::newRow("GIF into MP3") << true << OutputFormat::mp3 << true;
    }
    void artworkTheOutputCannotCarryIsConverted() {
        QFETCH(bool, gif);
        QFETCH(OutputFormat, format);
        QFETCH(bool, unchanged);
        MediaSource source;
        QByteArray picture;
        if (gif) {
            // ffmpeg makes the GIF because Qt can read that format but not write it.
            const QString path = m_fixtures.ffmpeg(
                {"-f", "lavfi", "-i", "color=c=blue:s=40x30", "-frames:v", "1", "small.gif"});
            picture = TestFiles::read(path);
            source = mp3WithPictures(QStringLiteral("art.mp3"), {picture});
        } else {
            // An M4A whose covr item holds a PNG too large to carry as it is.
            const QString path = inDir(QStringLiteral("large.png"));
            TestFiles::write(path, encoded(noise(0, true, true).copy(0, 0, 300, 300), "png"));
            picture = TestFiles::read(path);
            // A PNG under the limit would be carried unchanged, and the row would then test
            // nothing, so the size is confirmed first.
            QVERIFY(picture.size() > ResolvedMetadata::maxCoverBytes);
            // Copying the video stream keeps the PNG bytes as they are, and the attached_pic mark
            // is what makes ffmpeg store them as cover art instead of a video track.
            m_fixtures.ffmpeg({"-f", "lavfi", "-i", "sine=duration=0.3", "-i", path, "-map", "0",
                               "-map", "1", "-c:a", "aac", "-c:v", "copy", "-disposition:v",
                               "attached_pic", inSources(QStringLiteral("art.m4a"))});
            source.relativePath = QStringLiteral("art.m4a");
        }
        ConversionRecipe recipe;
        recipe.format = format;
        const std::optional<QByteArray> cover = resolve(source, recipe).cover;
        QVERIFY(cover);
        if (unchanged) {
            QCOMPARE(*cover, picture);
            return;
        }
        // FF D8 FF opens a JPEG file, so the PNG or GIF was really encoded anew.
        QVERIFY(cover->startsWith("\xFF\xD8\xFF"));
        QVERIFY(cover->size() <= ResolvedMetadata::maxCoverBytes);
        // Both pictures are below 512 pixels a side, so the conversion changes the encoding and
        // not the dimensions.
        QCOMPARE(QImage::fromData(*cover).size(), QImage::fromData(picture).size());
    }

    void importsAPicture_data() {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QSize>("size");
        // The longer side is brought to 512: 512 / 4000 is 0.128, and 3000 * 0.128 gives 384.
        QTest::newRow("landscape photo") << encoded(filled(4000, 3000), "jpeg") << QSize(512, 384);
        QTest::newRow("small picture is not enlarged")
            << encoded(filled(100, 50), "png") << QSize(100, 50);
        // Scaling 2000 down to 512 would make the width 0.256, which is no pixel at all, so a side
        // never goes below 1.
        QTest::newRow("tall strip keeps a pixel")
            << encoded(filled(1, 2000), "png") << QSize(1, 512);
        // 16384 is the largest side accepted. Only the header claims it, which avoids building a
        // picture of that size in the test.
        QTest::newRow("largest sides")
            << withFrameSize(encoded(filled(16, 16), "jpeg"), 16384, 16384) << QSize(512, 512);
        QByteArray padded = encoded(filled(64, 64), "jpeg");
        // Fills the file up to exactly 10000000 bytes, the largest accepted. The zeros follow the
        // end of the image, so the picture still decodes.
        padded += QByteArray(10000000 - padded.size(), '\0');
        QTest::newRow("largest file") << padded << QSize(64, 64);
    }
    void importsAPicture() {
        QFETCH(QByteArray, picture);
        QFETCH(QSize, size);
        // The file has no extension, so its type has to be recognised from the content.
        const QString path = inDir(QStringLiteral("picked"));
        TestFiles::write(path, picture);
        const QString name = MetadataService(m_workspace).importCoverNow(QUrl::fromLocalFile(path));
        QVERIFY(QRegularExpression(
                    QStringLiteral("^cover-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.jpg$"))
                    .match(name)
                    .hasMatch());
        // Exactly one cover file may exist, and it has to be the one whose name was returned.
        QCOMPARE(coverFiles(), QStringList{name});
        const QByteArray jpeg = TestFiles::read(inSources(name));
        QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
        QVERIFY(jpeg.size() <= ResolvedMetadata::maxCoverBytes);
        QCOMPARE(QImage::fromData(jpeg, "jpeg").size(), size);
    }

    void importedCoverIsUprightAndPixelsOnly_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("red"); // where the stored left edge stands, upright
        QTest::addColumn<QPoint>("white");
        // 6 turns the stored picture a quarter clockwise, 8 a quarter the other way.
        const QSize portrait(300, 400);
        // A quarter turn clockwise brings the stored left edge to the top and makes 400 by 300
        // into 300 by 400, so red is looked for near y = 10. With orientation 8 the left edge ends
        // at the bottom, near y = 390.
        QTest::newRow("JPEG, 6") << QByteArray("jpeg") << 6 << portrait << QPoint(150, 10)
                                 << QPoint(150, 390);
        QTest::newRow("JPEG, 8") << QByteArray("jpeg") << 8 << portrait << QPoint(150, 390)
                                 << QPoint(150, 10);
        QTest::newRow("PNG, 6") << QByteArray("png") << 6 << portrait << QPoint(150, 10)
                                << QPoint(150, 390);
        QTest::newRow("PNG, 8") << QByteArray("png") << 8 << portrait << QPoint(150, 390)
                                << QPoint(150, 10);
        // No orientation EXIF knows: the picture stays as stored.
        QTest::newRow("PNG, 9") << QByteArray("png") << 9 << QSize(400, 300) << QPoint(10, 150)
                                << QPoint(390, 150);
    }
    void importedCoverIsUprightAndPixelsOnly() {
        QFETCH(QByteArray, type);
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, red);
        QFETCH(QPoint, white);
        // Stored landscape with red on the left.
        QImage stored = filled(400, 300, Qt::white);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 100; ++x)
                stored.setPixel(x, y, qRgb(255, 0, 0));
        // Gives the stored picture a long text, so the check at the end has something that could
        // have been carried over.
        stored.setText(QStringLiteral("Comment"), QString(20000, QLatin1Char('z')));
        const QString path = inDir(QStringLiteral("rotated.") + QString::fromLatin1(type));
        TestFiles::write(path,
                         withOrientation(encoded(stored, type.constData()), quint16(orientation)));

        const QString name = MetadataService(m_workspace).importCoverNow(QUrl::fromLocalFile(path));
        const QByteArray jpeg = TestFiles::read(inSources(name));
        const QImage cover = QImage::fromData(jpeg, "jpeg");
        QCOMPARE(cover.size(), size);
        // White also has a high red value, so the low green is what tells the two apart. Ranges
        // are used because JPEG does not keep colours exactly.
        QVERIFY(qRed(cover.pixel(red)) > 200 && qGreen(cover.pixel(red)) < 60);
        QVERIFY(qGreen(cover.pixel(white)) > 200);
        // FF FE is the marker of a JPEG comment. It cannot turn up by chance in the compressed
        // data, where an FF byte is followed by a zero or a restart marker.
        QVERIFY(!jpeg.contains("\xFF\xFE")); // no comment carried over
    }

    // The name does not depend on the content, so importing the same picture again cannot
    // overwrite a cover that another recipe may still use.
    void twoImportsGiveTwoFiles() {
        const QString path = inDir(QStringLiteral("twice.png"));
        TestFiles::write(path, encoded(filled(20, 20), "png"));
        MetadataService service(m_workspace);
        const QString first = service.importCoverNow(QUrl::fromLocalFile(path));
        const QString second = service.importCoverNow(QUrl::fromLocalFile(path));
        QVERIFY(first != second);
        QCOMPARE(coverFiles().size(), 2);
    }

    void qualityLadder_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("quantiser"); // 0: refused
        // Each row needs a lower quality than the one before to fit the byte limit. The import
        // tries 0.8, 0.6 and 0.4 in turn and keeps the first that fits, so a quantiser of 13 means
        // 0.8 was too large.
        QTest::newRow("0.8") << noise(20, false, true) << 6;
        QTest::newRow("0.6") << noise(80, false, true) << 13;
        QTest::newRow("0.4") << noise(0, true, false) << 20;
        QTest::newRow("too large even at 0.4") << noise(0, true, true) << 0;
    }
    void qualityLadder() {
        QFETCH(QImage, image);
        QFETCH(int, quantiser);
        const QString path = inDir(QStringLiteral("noise.png"));
        // PNG loses nothing, so the import gets the very noise that was generated and the
        // resulting sizes stay predictable.
        TestFiles::write(path, encoded(image, "png"));
        MetadataService service(m_workspace);
        if (quantiser == 0) {
            expectCode([&] { service.importCoverNow(QUrl::fromLocalFile(path)); }, Code::metadata);
            // A refused picture must not leave its last oversized attempt in the source folder.
            QVERIFY(coverFiles().isEmpty());
            return;
        }
        const QString name = service.importCoverNow(QUrl::fromLocalFile(path));
        // The service does not report the quality it chose, but the JPEG's own table reveals it.
        QCOMPARE(luminanceQuantiser(TestFiles::read(inSources(name))), quantiser);
    }

    void refusesPictures_data() {
        QTest::addColumn<QByteArray>("picture");
        const QByteArray jpeg = encoded(filled(64, 64), "jpeg");
        // One byte more than the largest file that importsAPicture accepts; the picture itself is
        // good, so only the length can be the reason.
        QByteArray oversized = jpeg + QByteArray(10000001 - jpeg.size(), '\0');
        QTest::newRow("one byte over the file limit") << oversized;
        // 16385 is one more than the largest side accepted, and each side is tested alone while
        // the other stays at 16.
        QTest::newRow("too wide") << withFrameSize(jpeg, 16385, 16);
        QTest::newRow("too tall") << withFrameSize(jpeg, 16, 16385);
        QTest::newRow("no width") << withFrameSize(jpeg, 0, 16);
        QTest::newRow("not an image") << QByteArray("just some text\n");
        // The first 120 bytes still begin like a JPEG, so recognising the start of a file is not
        // enough to accept it.
        QTest::newRow("truncated JPEG") << jpeg.left(120);
        QTest::newRow("empty") << QByteArray();
    }
    void refusesPictures() {
        QFETCH(QByteArray, picture);
        const QString path = inDir(QStringLiteral("bad.jpg"));
        TestFiles::write(path, picture);
        expectCode([&] { MetadataService(m_workspace).importCoverNow(QUrl::fromLocalFile(path)); },
                   Code::metadata);
        QVERIFY(coverFiles().isEmpty());
    }

    void refusesWhatIsNoPictureFile() {
        MetadataService service(m_workspace);
        expectCode(
            [&] { service.importCoverNow(QUrl(QStringLiteral("https://example.com/a.jpg"))); },
            Code::metadata);
        // A folder is a local path that exists, yet it is refused as no picture. A missing file,
        // below, is a platform error instead, so the two causes can be told apart.
        expectCode([&] { service.importCoverNow(QUrl::fromLocalFile(m_sources)); }, Code::metadata);
        QVERIFY_THROWS_EXCEPTION(PlatformError, service.importCoverNow(QUrl::fromLocalFile(
                                                    inDir(QStringLiteral("missing.png")))));
    }

    void aFullDiskLeavesNoFile() {
        const QString path = inDir(QStringLiteral("full.png"));
        TestFiles::write(path, encoded(filled(20, 20), "png"));
        // Fails write operations with ENOSPC and lets the others through, so the import gets as
        // far as storing its result.
        const auto fullDisk = std::make_shared<FaultyFileSystem>(
            [](int, FileSystem::Operation operation, const QString&) {
                return operation == FileSystem::Operation::write ? ENOSPC : 0;
            });
        // The faulty workspace has the same root, so comparing the whole folder also catches a
        // partial or temporary file with a name that coverFiles would not match.
        const QStringList before = TestFiles::entries(m_sources);
        QVERIFY_THROWS_EXCEPTION(
            PlatformError, MetadataService(Workspace(m_workspace.root(), std::nullopt, fullDisk))
                               .importCoverNow(QUrl::fromLocalFile(path)));
        QCOMPARE(TestFiles::entries(m_sources), before);
    }

    void runsOnItsOwnExecutor() {
        const QString path = inDir(QStringLiteral("async.png"));
        TestFiles::write(path, encoded(filled(20, 20), "png"));
        MetadataService service(m_workspace);
        // Goes through the asynchronous calls, where the other tests use the direct ones; both
        // have to give the same results and errors.
        const QString name = awaitTask(service.importCover(QUrl::fromLocalFile(path)));
        QCOMPARE(coverFiles(), QStringList{name});

        ConversionRecipe recipe;
        recipe.coverFile = name;
        // The source is empty and names no file, which works because the chosen cover makes
        // looking for embedded artwork unnecessary.
        const ResolvedMetadata resolved = awaitTask(service.resolve(MediaSource(), recipe));
        QCOMPARE(resolved.cover, std::optional<QByteArray>(TestFiles::read(inSources(name))));

        // Errors reach the awaiting caller as they were thrown.
        recipe.coverFile = QStringLiteral("a/b.jpg");
        expectCode([&] { awaitTask(service.resolve(MediaSource(), recipe)); }, Code::metadata);
    }
};

QTEST_GUILESS_MAIN(MetadataServiceTest)
#include "tst_metadataservice.moc"
