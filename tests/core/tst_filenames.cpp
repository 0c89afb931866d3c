/*
 * Checks how free text becomes a file name: replacing characters, trimming, cutting to a byte
 * limit, splitting off the extension and filling in a name template. The tables for safeName() and
 * the cut functions fix the order of these steps and the rule that a visible character is kept
 * whole or dropped whole. The render tests then show that a filled template ends up under the same
 * rules, including the fallback name "Audio".
 */
#include "CutCases.h"
#include "FileNames.h"
#include "MediaSource.h"
#include "OutputNaming.h"

#include <QtTest>

namespace {

QString repeated(const QString& piece, int count) {
    return piece.repeated(count);
}

// Tags left out stay empty, which the render rows use to see what empty placeholders produce.
MediaSource sourceNamed(const QString& originalName, const QString& title = {},
                        const QString& artist = {}) {
    MediaSource source;
    source.originalName = originalName;
    source.tags.title = title;
    source.tags.artist = artist;
    return source;
}

} // namespace

class FileNamesTest : public QObject {
    Q_OBJECT

private slots:
    // Together the rows fix an order: forbidden characters become underscores, the ends are
    // trimmed, the text is cut to 180 bytes of UTF-8, and only then is an unusable result replaced
    // by "Audio".
    void safeName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("separators") << "a/b:c"
                                    << "a_b_c";
        QTest::newRow("runs not merged") << "a//b"
                                         << "a__b";
        QTest::newRow("backslash") << "a\\b"
                                   << "a_b";
        QTest::newRow("nul") << QString("a") + QChar(0) + "b"
                             << "a_b";
        QTest::newRow("line break") << "a\nb"
                                    << "a_b";
        QTest::newRow("tab inside") << "a\tb"
                                    << "a_b";
        // Replacement comes before trimming. The tab is already an underscore when the ends are
        // trimmed, so it stays visible.
        QTest::newRow("leading tab stays") << "\tab"
                                           << "_ab";
        QTest::newRow("next line, Cc") << QString::fromUtf16(u"\u0085ab") << "_ab";
        QTest::newRow("zero-width space inside") << QString::fromUtf16(u"a\u200Bb") << "a_b";
        QTest::newRow("zero-width space at ends")
            << QString::fromUtf16(u"\u200Bab\u200B") << "_ab_";
        // This character takes two UTF-16 units but must give one underscore, so the text can't be
        // replaced unit by unit.
        QTest::newRow("Cf beyond the BMP is one scalar")
            << QString::fromUtf16(u"a\U000E0001b") << "a_b";
        // Half of a surrogate pair has no valid UTF-8 form and could not be stored unchanged.
        QTest::newRow("lone surrogate") << QString::fromUtf16(u"a") + QChar(0xD800) + "b"
                                        << "a_b";
        QTest::newRow("emoji kept")
            << QString::fromUtf16(u"🎵 Song") << QString::fromUtf16(u"🎵 Song");
        QTest::newRow("separators trimmed")
            << QString::fromUtf16(u" \u00A0\u3000\u2028name\u2029 ") << "name";
        QTest::newRow("inner spaces kept") << "  Live  Set "
                                           << "Live  Set";
        // Replacing gives " _a ", and trimming then leaves "_a".
        QTest::newRow("trimmed after replacing") << " /a "
                                                 << "_a";
        QTest::newRow("empty") << ""
                               << "Audio";
        QTest::newRow("spaces only") << "   "
                                     << "Audio";
        // One dot and two dots name the current and the parent directory, so neither can be a file
        // name. Three dots have no such meaning and are kept.
        QTest::newRow("dot") << "."
                             << "Audio";
        QTest::newRow("two dots") << ".."
                                  << "Audio";
        QTest::newRow("padded two dots") << " .. "
                                         << "Audio";
        QTest::newRow("three dots") << "..."
                                    << "...";
        QTest::newRow("200 ASCII letters") << repeated("a", 200) << repeated("a", 180);
        QTest::newRow("180 ASCII letters") << repeated("a", 180) << repeated("a", 180);
        // The limit counts bytes, not characters: 90 letters of 2 bytes make 180. In the next two
        // rows, 60 of 3 bytes and 45 of 4 bytes reach the same total.
        QTest::newRow("100 two-byte letters") << repeated(QString::fromUtf16(u"\u00E9"), 100)
                                              << repeated(QString::fromUtf16(u"\u00E9"), 90);
        QTest::newRow("61 three-byte characters") << repeated(QString::fromUtf16(u"\u20AC"), 61)
                                                  << repeated(QString::fromUtf16(u"\u20AC"), 60);
        QTest::newRow("46 four-byte characters")
            << repeated(QString::fromUtf16(u"😀"), 46) << repeated(QString::fromUtf16(u"😀"), 45);
        // The plain "e" would fit as byte 180, but its accent needs 2 more, which makes 182.
        // Letter and accent go together, leaving 179 bytes.
        QTest::newRow("cluster never split")
            << repeated("a", 179) + QString::fromUtf16(u"e\u0301") << repeated("a", 179);
        // One letter with 100 accents is a single character of 201 bytes. It can't be split, so
        // nothing remains and the fallback applies.
        QTest::newRow("cut leaves nothing")
            << QString::fromUtf16(u"e") + repeated(QString::fromUtf16(u"\u0301"), 100) << "Audio";
        // The cut itself can produce "..", so the check for unusable names has to come after it.
        QTest::newRow("cut leaves two dots")
            << QString::fromUtf16(u"..e") + repeated(QString::fromUtf16(u"\u0301"), 100) << "Audio";
    }
    void safeName() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::safeName(text), expected);
        QVERIFY(::safeName(text).toUtf8().size() <= 180);
    }

    // The library name is written to disk and stored in the documents: both must be the same
    // valid UTF-8, whatever text comes before the emoji the cut falls in.
    void cutKeepsCharactersWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        // The cases are built for the same limit of 180 that is passed to the cut below.
        for (const CutCase& cut : cutCases(180))
            QTest::newRow(cut.name.constData()) << cut.text << cut.kept;
    }
    void cutKeepsCharactersWhole() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        const QString cut = ::cutToUtf8Bytes(text, 180);
        QCOMPARE(cut, kept);
        const QString name = ::safeName(text);
        QVERIFY(name.toUtf8().size() <= 180);
        // A name with half a surrogate pair would come back changed from this round trip, and the
        // file on disk would no longer match the stored name.
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
    }

    // Tags are cut by characters: a cut must not split an accent, a flag or a joined emoji.
    void firstCharactersCountsWholeCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        QTest::newRow("year of a date") << "2025-06-01" << 4 << "2025";
        QTest::newRow("shorter than the limit") << "99" << 4 << "99";
        QTest::newRow("accent stays with its letter")
            << QString::fromUtf16(u"e\u0301e\u0301") << 1 << QString::fromUtf16(u"e\u0301");
        // Four code points form two flags, so a limit of 1 keeps the first two.
        QTest::newRow("flags pair up")
            << QString::fromUtf16(u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7") << 1
            << QString::fromUtf16(u"\U0001F1E9\U0001F1EA");
        // Two emoji tied by a zero-width joiner count as one character; the "x" after them is the
        // second and is dropped.
        QTest::newRow("joined emoji") << QString::fromUtf16(u"\U0001F469\u200D\U0001F4BBx") << 1
                                      << QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB");
    }
    void firstCharactersCountsWholeCharacters() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, kept);
        QCOMPARE(::firstCharacters(text, limit), kept);
    }

    void nameAndExtension_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("extension");

        QTest::newRow("final extension only") << "Interview.final.wav"
                                              << "Interview.final"
                                              << "wav";
        QTest::newRow("case kept") << "Clip.MOV"
                                   << "Clip"
                                   << "MOV";
        // A dot at the very start doesn't begin an extension, so the whole name is the stem.
        QTest::newRow("leading dot") << ".hidden"
                                     << ".hidden"
                                     << "";
        QTest::newRow("leading dot and extension") << ".hidden.mp3"
                                                   << ".hidden"
                                                   << "mp3";
        QTest::newRow("no dot") << "Recording"
                                << "Recording"
                                << "";
        // The dot is in neither part, so stem and extension alone don't tell "Take." from "Take".
        QTest::newRow("trailing dot") << "Take."
                                      << "Take"
                                      << "";
        QTest::newRow("last path component") << "Music/Live.v2/Set.flac"
                                             << "Set"
                                             << "flac";
        QTest::newRow("dot in folder only") << "Live.v2/Set"
                                            << "Set"
                                            << "";
        // The slash at the end is ignored, and "Album.d" is split like a file name.
        QTest::newRow("trailing slash") << "Music/Album.d/"
                                        << "Album"
                                        << "d";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void nameAndExtension() {
        QFETCH(QString, fileName);
        QFETCH(QString, stem);
        QFETCH(QString, extension);
        QCOMPARE(::nameWithoutExtension(fileName), stem);
        QCOMPARE(::pathExtension(fileName), extension);
    }

    void render_data() {
        QTest::addColumn<QString>("nameTemplate");
        QTest::addColumn<QString>("originalName");
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("part");
        QTest::addColumn<QString>("expected");

        // Index and part are padded with zeros to three digits: 1 gives 001 and 12 gives 012. The
        // name loses its last extension only.
        QTest::newRow("name, index, part") << "{name}-{index}-{part}"
                                           << "Live Set.final.wav" << OutputFormat::mp3 << qint64(1)
                                           << qint64(12) << "Live Set.final-001-012";
        QTest::newRow("format mp3")
            << "{format}"
            << "a.wav" << OutputFormat::mp3 << qint64(1) << qint64(1) << "mp3";
        QTest::newRow("format aiff")
            << "{format}"
            << "a.wav" << OutputFormat::aiff << qint64(1) << qint64(1) << "aiff";
        // Three digits are a minimum, so a longer number is not cut.
        QTest::newRow("long index in full")
            << "{index}"
            << "a.wav" << OutputFormat::wav << qint64(1234) << qint64(1) << "1234";
        QTest::newRow("repeated placeholder")
            << "{name}{name}"
            << "x.m4a" << OutputFormat::m4a << qint64(1) << qint64(1) << "xx";
        // Placeholders are matched by exact case; others stay in the text as they are.
        QTest::newRow("other letter case unchanged")
            << "{Name} {INDEX}"
            << "a.wav" << OutputFormat::mp3 << qint64(1) << qint64(1) << "{Name} {INDEX}";
        QTest::newRow("leading-dot name")
            << "{name}"
            << ".hidden" << OutputFormat::mp3 << qint64(1) << qint64(1) << ".hidden";
        QTest::newRow("empty template")
            << ""
            << "a.wav" << OutputFormat::mp3 << qint64(1) << qint64(1) << "Audio";
        QTest::newRow("spaces only")
            << "   "
            << "a.wav" << OutputFormat::mp3 << qint64(1) << qint64(1) << "Audio";
        // The slash of the template is replaced as well, so a template can't put its output in a
        // subfolder.
        QTest::newRow("slash in template")
            << "a/{part}"
            << "a.wav" << OutputFormat::mp3 << qint64(1) << qint64(7) << "a_007";
        // Both tags are empty here, so nothing is left after filling and the fallback name is
        // used.
        QTest::newRow("empty values")
            << "{title}{artist}"
            << "a.wav" << OutputFormat::mp3 << qint64(1) << qint64(1) << "Audio";
    }
    void render() {
        QFETCH(QString, nameTemplate);
        QFETCH(QString, originalName);
        QFETCH(OutputFormat, format);
        QFETCH(qint64, index);
        QFETCH(qint64, part);
        QFETCH(QString, expected);
        QCOMPARE(OutputNaming::render(nameTemplate, sourceNamed(originalName), format, index, part),
                 expected);
    }

    // Characters that come in through tags are replaced like those of the template: "Ada: Live"
    // becomes "Ada_ Live" and "Night/Day" becomes "Night_Day".
    void renderFillsTagsAndSanitisesThem() {
        const MediaSource source = sourceNamed("Set.wav", "Night/Day", "Ada: Live");
        QCOMPARE(OutputNaming::render("{artist} - {title}", source, OutputFormat::mp3, 1, 1),
                 QString("Ada_ Live - Night_Day"));
    }
};

QTEST_GUILESS_MAIN(FileNamesTest)
#include "tst_filenames.moc"
