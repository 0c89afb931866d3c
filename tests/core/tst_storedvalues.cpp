/*
 * Pins down how the stored value types are written, read, compared and checked. Sample documents
 * are built from one another, from a range or a tag set up to a whole queue snapshot, and the
 * tests derive variants by editing the parsed JSON. Good and bad documents go by type name through
 * a table of functions that decode and encode again, so one test body serves each type. The
 * remaining tests work on the values directly: equality of recipes, range arithmetic at its
 * limits, and the raw texts of the enumerations.
 */
#include "AudioError.h"
#include "EditorDraft.h"
#include "JobState.h"
#include "JsonCodec.h"
#include "QueueSnapshot.h"
#include "SavedPreset.h"

#include <QTest>

#include <functional>
#include <limits>

namespace {

using Codec = QByteArray (*)(QByteArrayView);

// Decoding and encoding in one step gives each type the same signature, so a plain function
// pointer fits the table below. A JsonError from either half reaches the caller.
template <typename T> QByteArray reencode(QByteArrayView bytes) {
    return encodeDocument(decodeDocument<T>(bytes));
}

// Every stored type, and the top-level arrays of the stored documents.
const QHash<QString, Codec> codecs{
    {"AudioRange", &reencode<AudioRange>},
    {"MusicTags", &reencode<MusicTags>},
    {"TagEdit", &reencode<TagEdit>},
    {"SourceAdjustment", &reencode<SourceAdjustment>},
    {"AudioTrackInfo", &reencode<AudioTrackInfo>},
    {"MediaSource", &reencode<MediaSource>},
    {"ConversionRecipe", &reencode<ConversionRecipe>},
    {"ConversionJob", &reencode<ConversionJob>},
    {"LibraryItem", &reencode<LibraryItem>},
    {"LoudnessReading", &reencode<LoudnessReading>},
    {"SavedPreset", &reencode<SavedPreset>},
    {"QueueSnapshot", &reencode<QueueSnapshot>},
    {"EditorDraft", &reencode<EditorDraft>},
    {"presets", &reencode<QList<SavedPreset>>},
    {"jobs", &reencode<QList<ConversionJob>>},
    {"library", &reencode<QList<LibraryItem>>},
};

// The IDs are in upper case, the form the encoder writes, so the documents come back unchanged.
// They must stay above the documents that join them in, because globals of one source file are
// initialized in order of definition.
const QByteArray sourceID = "0F8A4C2E-6B1D-4E7A-9C3F-2D5B8E1A7C40";
const QByteArray jobID = "A1B2C3D4-E5F6-4789-8ABC-DEF012345678";
const QByteArray itemID = "11111111-2222-4333-8444-555555555555";
const QByteArray presetID = "FFFFFFFF-0000-4000-A000-0123456789AB";

// Range bounds are whole microseconds: 1500000 is 1.5 s and 3000000 is 3 s.
const QByteArray rangeDoc = R"({"start":1500000,"end":3000000})";
const QByteArray tagsDoc =
    R"({"title":"Title","artist":"Artist","album":"Album","year":"1999","genre":"Jazz","track":"3/12"})";
const QByteArray adjustmentDoc =
    R"({"range":{"start":0,"end":2000000},"removeSelection":true,"trackIndex":1,"gainDB":-3.5,)"
    R"("fadeIn":0.5,"fadeOut":1.25,"format":"wav","bitrate":320,"sampleRate":48000.0,"channels":1})";
const QByteArray trackDoc =
    R"({"id":0,"codec":"aac","language":"eng","sampleRate":44100.0,"channels":2,"duration":12.5})";
// The source ID appears twice, as the UUID and inside the relative path, so replacing it in the
// text changes both.
const QByteArray sourceDoc = R"({"id":")" + sourceID + R"(","relativePath":")" + sourceID +
                             R"(.m4a","originalName":"Song.m4a","duration":12.5,"bytes":204800,)"
                             R"("tracks":[)" +
                             trackDoc + R"(],"tags":)" + tagsDoc +
                             R"(,"isOpus":false,"importToken":"share-1/Song.m4a"})";
// The optional members are filled in because the equality rows edit them without checking: they
// dereference range, tagEdits and sourceAdjustments and swap the first two extraFormats. Dropping
// one of these here would break those rows.
const QByteArray recipeDoc =
    R"({"version":1,"format":"m4a","bitrate":256,"vbr":true,"sampleRate":48000.0,"channels":2,)"
    R"("bitDepth":24,"range":{"start":1000000,"end":5000000},"removeSelection":true,"gainDB":-2.5,)"
    R"("fadeIn":1.5,"fadeOut":2.0,"peakNormalize":true,"targetLUFS":-16.0,"maxBytes":5000000,)"
    R"("preserveTags":false,"tags":)" +
    tagsDoc +
    R"(,"name":"Mix","fastExtract":true,"trackIndex":1,"gapSeconds":0.5,"crossfadeSeconds":1.0,)"
    R"("splitSeconds":30.0,"extraRanges":[{"start":0,"end":1000}],"extraFormats":["wav","aiff"],)"
    R"("extraTracks":[0,2],"sourceAdjustments":{")" +
    sourceID + R"(":)" + adjustmentDoc +
    R"(},"tagEdits":{"title":{"mode":"apply","value":"New"},"genre":{"mode":"clear","value":""}},)"
    R"("coverFile":"cover.jpg","removeCover":false,"nameTemplate":"{name}-{format}"})";
// The fraction .125 is an exact binary value, so the date can pass through a double and be written
// with the same digits.
const QByteArray jobDoc = R"({"id":")" + jobID + R"(","sources":[)" + sourceDoc + R"(],"recipe":)" +
                          recipeDoc + R"(,"state":"failed","outputID":")" + itemID +
                          R"(","errorCode":"encode","createdAt":760000000.125})";
const QByteArray loudnessDoc = R"({"integratedLUFS":-14.25,"truePeakDB":-0.5})";
const QByteArray itemDoc =
    R"({"id":")" + itemID +
    R"(","fileName":"Song.mp3","title":"Song","format":"mp3","duration":12.5,)"
    R"("bytes":300000,"sampleRate":44100.0,"channels":2,)"
    R"("createdAt":760000000.125,"exported":true,"loudness":)" +
    loudnessDoc + "}";
const QByteArray presetDoc = R"({"id":")" + presetID + R"(","name":"Podcast","recipe":)" +
                             recipeDoc + R"(,"favorite":true})";
const QByteArray snapshotDoc = R"({"jobs":[)" + jobDoc + R"(],"library":[)" + itemDoc + "]}";
const QByteArray draftDoc = R"({"sources":[)" + sourceDoc + R"(],"selectedIDs":[")" + sourceID +
                            R"("],"recipe":)" + recipeDoc + R"(,"merge":true})";

// The same JSON with members in one fixed order, so documents compare as text.
QByteArray canonical(const QByteArray& bytes) {
    // Only the order of members is evened out. Lists keep their order, so documents with swapped
    // elements still differ.
    return QByteArray::fromStdString(Json::parse(bytes.toStdString()).dump());
}

// Applies one change to a parsed copy and writes it out again, leaving the sample itself
// untouched. Each variant thus differs from a valid document only by its edit, which ties a test
// result to that edit.
QByteArray edited(const QByteArray& bytes, const std::function<void(Json&)>& edit) {
    Json json = Json::parse(bytes.toStdString());
    edit(json);
    return QByteArray::fromStdString(json.dump());
}

} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data, which builds its rows. The
// two must be renamed together, or the test runs without its data.
class TestStoredValues : public QObject {
    Q_OBJECT

private slots:
    void jsonForms_data();
    void jsonForms();
    void badDocuments_data();
    void badDocuments();
    void nonFiniteNumbersAreNotEncoded_data();
    void nonFiniteNumbersAreNotEncoded();
    void equality_data();
    void equality();
    void rangeFromSeconds_data();
    void rangeFromSeconds();
    void rangeValidate_data();
    void rangeValidate();
    void rangeDuration_data();
    void rangeDuration();
    void enumerationRawValues();
    void unknownRawValues_data();
    void unknownRawValues();
};

void TestStoredValues::jsonForms_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    // These documents are already in the form the encoder should give back, so each serves as
    // input and as expected output. The names must be keys of the codec table.
    const QList<std::pair<const char*, QByteArray>> forms{
        {"AudioRange", rangeDoc},
        {"MusicTags", tagsDoc},
        {"TagEdit", R"({"mode":"keep","value":""})"},
        {"SourceAdjustment", adjustmentDoc},
        {"AudioTrackInfo", trackDoc},
        {"MediaSource", sourceDoc},
        {"ConversionRecipe", recipeDoc},
        {"ConversionJob", jobDoc},
        {"LibraryItem", itemDoc},
        {"LoudnessReading", loudnessDoc},
        {"SavedPreset", presetDoc},
        {"QueueSnapshot", snapshotDoc},
        {"EditorDraft", draftDoc},
        {"presets", "[" + presetDoc + "]"},
        {"jobs", "[" + jobDoc + "," + jobDoc + "]"},
        {"library", "[" + itemDoc + "]"},
    };
    for (const auto& [type, document] : forms)
        QTest::addRow("%s", type) << type << document << document;

    // Without a value, an optional member is left out when written, not set to null.
    const QByteArray bareJob = edited(jobDoc, [](Json& job) {
        job.erase("outputID");
        job.erase("errorCode");
    });
    QTest::addRow("job without optionals") << "ConversionJob" << bareJob << bareJob;
    // Explicit nulls are accepted for optional members but do not survive: the output is the same
    // as if the members had been missing.
    QTest::addRow("null optionals read as absent") << "ConversionJob"
                                                   << edited(jobDoc,
                                                             [](Json& job) {
                                                                 job["outputID"] = nullptr;
                                                                 job["errorCode"] = nullptr;
                                                             })
                                                   << bareJob;
    QTest::addRow("empty loudness reading")
        << "LoudnessReading" << QByteArray("{}") << QByteArray("{}");
    QTest::addRow("null optional numbers")
        << "LoudnessReading" << QByteArray(R"({"integratedLUFS":null,"truePeakDB":null})")
        << QByteArray("{}");
    // An empty list or map is a value of its own and must be written as [] or {}. Leaving it out
    // would turn it into an absent one, which the equality test treats as different.
    const QByteArray emptyCollections = edited(recipeDoc, [](Json& recipe) {
        recipe["extraTracks"] = Json::array();
        recipe["sourceAdjustments"] = Json::object();
        recipe["tagEdits"] = Json::object();
    });
    QTest::addRow("empty optional collections kept")
        << "ConversionRecipe" << emptyCollections << emptyCollections;
    // Extra members at three depths (the job, its recipe and the tags of its first source) neither
    // fail the decoding nor reach the output.
    QTest::addRow("unknown members ignored") << "ConversionJob" << edited(jobDoc, [](Json& job) {
        job["comment"] = "x";
        job["recipe"]["future"] = Json::array({1, 2});
        job["sources"][0]["tags"]["composer"] = "Someone";
    }) << jobDoc;
    // Only the job and output IDs are lowered. The source ID is left alone, since it is also part
    // of relativePath, which is a path and not a UUID.
    QByteArray lowerCase = jobDoc;
    lowerCase.replace(jobID, jobID.toLower()).replace(itemID, itemID.toLower());
    QTest::addRow("lower-case UUIDs written upper case") << "ConversionJob" << lowerCase << jobDoc;
    // One addition is an exact repeat and the other differs only in case. Both must fold into the
    // single ID already there, so duplicates are judged by UUID and not by spelling.
    QTest::addRow("duplicate selectedIDs read as one")
        << "EditorDraft"
        << edited(draftDoc,
                  [](Json& draft) {
                      draft["selectedIDs"].push_back(sourceID.toStdString());
                      draft["selectedIDs"].push_back(sourceID.toLower().toStdString());
                  })
        << draftDoc;
    // A float is accepted for an integer if its fraction is zero: 3e6 becomes 3000000. The input
    // also has its members in the other order, which must not matter.
    QTest::addRow("integer written with a zero fraction")
        << "AudioRange" << QByteArray(R"({"end":3e6,"start":1500000.0})")
        << QByteArray(R"({"start":1500000,"end":3000000})");
    // These are -2^63 and 2^63 - 1. A detour through double would round the upper one to 2^63 and
    // lose the exact value.
    QTest::addRow("integers at the ends of their range")
        << "AudioRange" << QByteArray(R"({"start":-9223372036854775808,"end":9223372036854775807})")
        << QByteArray(R"({"start":-9223372036854775808,"end":9223372036854775807})");
    // The value ends in a NUL character, so a conversion that stops at the first zero byte would
    // drop it.
    QTest::addRow("texts beyond ASCII")
        << "TagEdit" << QByteArray(R"({"mode":"apply","value":"Café \"Ø\" 音\n\u0000"})")
        << QByteArray(R"({"mode":"apply","value":"Café \"Ø\" 音\n\u0000"})");
}

void TestStoredValues::jsonForms() {
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);

    // A type name missing from the table would give a null function pointer and crash here, so new
    // rows need an entry there first.
    const QByteArray written = codecs.value(type)(input);
    QCOMPARE(canonical(written), canonical(output));
    // Compact: strings aside, no white space at all.
    QByteArray outsideStrings = written;
    // With escaped quotes removed, each quote left opens or closes a string. A test text must not
    // end in a backslash, because its closing quote would then be taken for an escaped one.
    outsideStrings.replace(QByteArray("\\\""), "");
    bool inString = false;
    for (const char c : outsideStrings) {
        // A quote flips the state and is not tested itself. The cast matters because isspace is
        // undefined for negative char values, which bytes beyond ASCII can have.
        if (c == '"')
            inString = !inString;
        else if (!inString)
            QVERIFY2(!std::isspace(static_cast<unsigned char>(c)), written.constData());
    }
}

void TestStoredValues::badDocuments_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("document");

    // Each row names a codec and a document that it must refuse.
    const auto add = [](const char* name, const char* type, const QByteArray& document) {
        QTest::addRow("%s", name) << type << document;
    };
    const auto withSource = [](const std::function<void(Json&)>& edit) {
        return edited(sourceDoc, edit);
    };
    const auto withRecipe = [](const std::function<void(Json&)>& edit) {
        return edited(recipeDoc, edit);
    };
    // The pointer is captured by value and used before edited() returns.
    const auto withID = [](const char* id) {
        return edited(itemDoc, [id](Json& item) { item["id"] = id; });
    };

    add("empty input", "AudioRange", "");
    // The closing brace is missing, as in a file cut short.
    add("malformed JSON", "AudioRange", R"({"start":1,"end":2)");
    add("trailing garbage", "AudioRange", R"({"start":1,"end":2}x)");
    add("bare number", "AudioRange", "5");
    add("array for an object", "AudioRange", "[1,2]");
    add("object for an array", "presets", presetDoc);
    add("missing member", "AudioRange", R"({"start":1})");
    add("null required member", "AudioRange", R"({"start":null,"end":2})");
    add("fraction in an integer", "AudioRange", R"({"start":1.5,"end":2})");
    add("huge float in an integer", "AudioRange", R"({"start":1e300,"end":2})");
    // 2^63 is exact as a double but one more than the largest int64. Comparing with that maximum
    // converted to double would let it through, since the maximum rounds up to 2^63 too.
    add("float of 2^63 in an integer", "AudioRange", R"({"start":9223372036854775808.0,"end":2})");
    // This still fits an unsigned 64-bit integer, and a plain cast would wrap it to -2^63.
    add("integer past int64", "AudioRange", R"({"start":9223372036854775808,"end":2})");
    // As a double this rounds to -2^63, a valid int64, so a check made on the rounded value would
    // accept it.
    add("integer below int64", "AudioRange", R"({"start":-9223372036854775809,"end":2})");
    // The largest double is about 1.8e308, so this can only become infinity or an error, and an
    // error is wanted.
    add("number beyond a double", "LoudnessReading", R"({"truePeakDB":1e400})");
    add("text where an integer belongs", "AudioRange", R"({"start":"1","end":2})");
    add("text where a number belongs", "LoudnessReading", R"({"truePeakDB":"-1.0"})");
    add("bool where a number belongs", "LoudnessReading", R"({"truePeakDB":true})");
    add("number where a text belongs", "TagEdit", R"({"mode":"keep","value":5})");
    // Bools are strict: neither 1 nor "false" is converted.
    add("number in a bool", "MediaSource", withSource([](Json& s) { s["isOpus"] = 1; }));
    add("text in a bool", "MediaSource", withSource([](Json& s) { s["isOpus"] = "false"; }));
    add("source without isOpus", "MediaSource", withSource([](Json& s) { s.erase("isOpus"); }));
    // The missing member is four levels down, and its error must still fail the whole snapshot.
    add("source without isOpus deep in a snapshot", "QueueSnapshot",
        edited(snapshotDoc, [](Json& s) { s["jobs"][0]["sources"][0].erase("isOpus"); }));
    // The first preset is valid and the second is not. The list fails as a whole instead of
    // returning the presets that could be read.
    add("recipe without fastExtract in a preset list", "presets",
        "[" + presetDoc + "," +
            edited(presetDoc, [](Json& p) { p["recipe"].erase("fastExtract"); }) + "]");
    add("null tags", "ConversionRecipe", withRecipe([](Json& r) { r["tags"] = nullptr; }));
    add("unknown enum text", "TagEdit", R"({"mode":"Apply","value":""})");
    add("unknown job state", "ConversionJob", edited(jobDoc, [](Json& j) { j["state"] = "done"; }));
    // "mp3" is a known format, so only "ogg" can cause the refusal.
    add("unknown extra format", "ConversionRecipe", withRecipe([](Json& r) {
            r["extraFormats"] = {"mp3", "ogg"};
        }));
    // Enumerations are stored as text, so an index is refused even where it would be in range.
    add("enum as its index", "LibraryItem", edited(itemDoc, [](Json& i) { i["format"] = 0; }));
    add("bad UUID", "LibraryItem", withID("not-a-uuid"));
    // QUuid itself also reads the braced form, so the dashed form without braces has to be
    // enforced separately.
    add("UUID with braces", "LibraryItem", withID("{11111111-2222-4333-8444-555555555555}"));
    add("UUID without dashes", "LibraryItem", withID("11111111222243338444555555555555"));
    // In a regular expression, $ also matches just before a final newline, so a check built on it
    // would miss this one.
    add("UUID with a trailing newline", "LibraryItem",
        withID("11111111-2222-4333-8444-555555555555\n"));
    add("UUID with a non-hex digit", "LibraryItem", withID("11111111-2222-4333-8444-55555555555G"));
    add("UUID one digit short", "LibraryItem", withID("11111111-2222-4333-8444-55555555555"));
    add("UUID as a number", "LibraryItem", edited(itemDoc, [](Json& i) { i["id"] = 5; }));
    add("bad UUID in selectedIDs", "EditorDraft",
        edited(draftDoc, [](Json& d) { d["selectedIDs"].push_back("x"); }));
    // Being optional excuses a missing or null member, not one of another kind.
    add("wrong kind in an optional member", "ConversionJob",
        edited(jobDoc, [](Json& j) { j["outputID"] = 5; }));
    // Null stands for absence only in an optional member. As a list element it is an error, even
    // beside a valid 1.
    add("null in a list", "ConversionRecipe", withRecipe([](Json& r) {
            r["extraTracks"] = {1, nullptr};
        }));
    add("fraction in a list of integers", "ConversionRecipe",
        withRecipe([](Json& r) { r["extraTracks"] = {1.5}; }));
    // Even an empty array does not pass for an empty map.
    add("array for a map", "ConversionRecipe",
        withRecipe([](Json& r) { r["tagEdits"] = Json::array(); }));
    add("map value missing a member", "ConversionRecipe",
        withRecipe([](Json& r) { r["tagEdits"]["title"].erase("value"); }));
}

void TestStoredValues::badDocuments() {
    QFETCH(QString, type);
    QFETCH(QByteArray, document);
    // The exception must be a JsonError: another type, or none, fails the row.
    QVERIFY_THROWS_EXCEPTION(JsonError, codecs.value(type)(document));
}

void TestStoredValues::nonFiniteNumbersAreNotEncoded_data() {
    // The rows hold functions instead of finished documents, so that the throwing call happens
    // inside the test and not while the rows are being built. The lambdas capture by value because
    // they run after this function has returned.
    QTest::addColumn<std::function<QByteArray()>>("encode");

    // JSON has no notation for these numbers. Writing null instead would make an optional number
    // read back as absent, so encoding has to fail.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addRow("library item duration NaN") << std::function([nan] {
        LibraryItem item;
        item.duration = nan;
        return encodeDocument(item);
    });
    // The bad number sits in the second item, behind a default one, and beside an ordinary -16, so
    // the check has to cover each element and each number.
    QTest::addRow("loudness in a library item") << std::function([inf] {
        LibraryItem item;
        item.loudness = LoudnessReading{-16, -inf};
        return encodeDocument(QList<LibraryItem>{LibraryItem{}, item});
    });
    QTest::addRow("job date") << std::function([inf] {
        ConversionJob job;
        job.createdAt = inf;
        return encodeDocument(QueueSnapshot{{job}, {}});
    });
    QTest::addRow("optional recipe number") << std::function([nan] {
        SavedPreset preset;
        preset.recipe.splitSeconds = nan;
        return encodeDocument(preset);
    });
    // The NaN is reached only through the draft, its recipe, the map and the adjustment. The rest
    // of the adjustment is taken over from the recipe.
    QTest::addRow("adjustment inside the recipe's map") << std::function([nan] {
        ConversionRecipe recipe;
        SourceAdjustment adjustment = SourceAdjustment::fromRecipe(recipe);
        adjustment.fadeIn = nan;
        recipe.sourceAdjustments = {{QString::fromLatin1(sourceID), adjustment}};
        return encodeDocument(EditorDraft{{}, {}, recipe, false});
    });
    QTest::addRow("track of a source") << std::function([inf] {
        MediaSource source;
        source.tracks = {AudioTrackInfo{0, "aac", {}, inf, 2, 1}};
        return encodeDocument(source);
    });
}

void TestStoredValues::nonFiniteNumbersAreNotEncoded() {
    QFETCH(std::function<QByteArray()>, encode);
    QVERIFY_THROWS_EXCEPTION(JsonError, encode());
}

void TestStoredValues::equality_data() {
    QTest::addColumn<ConversionRecipe>("a");
    QTest::addColumn<ConversionRecipe>("b");
    QTest::addColumn<bool>("equal");

    // The rows start from this one decoded recipe. The helper edits a copy, so a change made for
    // one row does not leak into the next.
    const ConversionRecipe base = decodeDocument<ConversionRecipe>(recipeDoc);
    const auto changed = [&base](const std::function<void(ConversionRecipe&)>& edit) {
        ConversionRecipe recipe = base;
        edit(recipe);
        return recipe;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();

    QTest::addRow("decoded twice") << base << decodeDocument<ConversionRecipe>(recipeDoc) << true;
    QTest::addRow("encoded and decoded again")
        << base << decodeDocument<ConversionRecipe>(encodeDocument(base)) << true;
    // Both sides get the same NaN and still differ, as floating-point comparison demands. A recipe
    // holding NaN is therefore not even equal to itself.
    QTest::addRow("NaN never equal") << changed([nan](auto& r) { r.gainDB = nan; })
                                     << changed([nan](auto& r) { r.gainDB = nan; }) << false;
    // The two zeros have different bits, so a bytewise comparison would get this wrong.
    QTest::addRow("0 equals -0") << changed([](auto& r) { r.gainDB = 0.0; })
                                 << changed([](auto& r) { r.gainDB = -0.0; }) << true;
    // One title has é as a single character, the other as e plus a combining accent. QString's own
    // == compares code units and would call them different, so texts need normalizing before they
    // are compared.
    QTest::addRow("canonically equivalent texts")
        << changed([](auto& r) { r.tags.title = QString::fromUtf8("Caf\u00e9"); })
        << changed([](auto& r) { r.tags.title = QString::fromUtf8("Cafe\u0301"); }) << true;
    // The same rule has to reach a text held in an optional.
    QTest::addRow("canonically equivalent optional texts")
        << changed([](auto& r) { r.nameTemplate = QString::fromUtf8("\u00c5{name}"); })
        << changed([](auto& r) { r.nameTemplate = QString::fromUtf8("A\u030a{name}"); }) << true;
    // The ligature U+FB01 turns into "fi" only under compatibility normalization, which must not
    // be used here.
    QTest::addRow("texts only compatible, not canonical")
        << changed([](auto& r) { r.name = QString::fromUtf8("\ufb01"); })
        << changed([](auto& r) { r.name = QStringLiteral("fi"); }) << false;
    QTest::addRow("texts differing in case")
        << changed([](auto& r) { r.name = QStringLiteral("mix"); }) << base << false;
    QTest::addRow("absent map differs from empty map")
        << changed([](auto& r) { r.tagEdits.reset(); })
        << changed([](auto& r) { r.tagEdits.emplace(); }) << false;
    // The key stays "title"; only its value changes, from "New" to "Other".
    QTest::addRow("map with another value")
        << changed([](auto& r) { (*r.tagEdits)[QStringLiteral("title")].value = "Other"; }) << base
        << false;
    // The base map holds title and genre, so this adds a third entry.
    QTest::addRow("map with another key")
        << changed([](auto& r) { r.tagEdits->insert(QStringLiteral("year"), TagEdit{}); }) << base
        << false;
    // The base has false here, and "not set" must not count as false.
    QTest::addRow("absent optional differs from present")
        << changed([](auto& r) { r.removeCover.reset(); }) << base << false;
    QTest::addRow("list order counts")
        << changed([](auto& r) { std::swap(r.extraFormats[0], r.extraFormats[1]); }) << base
        << false;
    // The smallest possible change, one microsecond, must be noticed.
    QTest::addRow("nested range") << changed([](auto& r) { r.range->end += 1; }) << base << false;
    QTest::addRow("nested adjustment")
        << changed([](auto& r) { r.sourceAdjustments->first().channels = 2; }) << base << false;
    QTest::addRow("absent list differs from empty")
        << changed([](auto& r) { r.extraTracks.reset(); })
        << changed([](auto& r) { r.extraTracks.emplace(); }) << false;
}

void TestStoredValues::equality() {
    QFETCH(ConversionRecipe, a);
    QFETCH(ConversionRecipe, b);
    QFETCH(bool, equal);
    // Comparing in both directions catches an operator that looks only at what its left side
    // holds.
    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
}

void TestStoredValues::rangeFromSeconds_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("microseconds");

    QTest::addRow("1.5 s") << 1.5 << qint64(1'500'000);
    // This is 2.5 microseconds. Rounding half to even would give 2 instead of 3.
    QTest::addRow("half rounds away from zero") << 0.0000025 << qint64(3);
    QTest::addRow("zero") << 0.0 << qint64(0);
    QTest::addRow("negative zero") << -0.0 << qint64(0);
    // 604800 s is seven days, the largest value accepted. The next row is one microsecond more and
    // gives -1, the mark for unusable seconds.
    QTest::addRow("one week") << 604'800.0 << qint64(604'800'000'000);
    QTest::addRow("past one week") << 604'800.000001 << qint64(-1);
    QTest::addRow("negative") << -0.001 << qint64(-1);
    // Comparisons with NaN are false, so a test that only asks whether the value is below zero or
    // above the limit would miss it.
    QTest::addRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(-1);
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << qint64(-1);
    QTest::addRow("-infinity") << -std::numeric_limits<double>::infinity() << qint64(-1);
    // Converting such a double to a 64-bit integer is undefined, so the limit has to be checked
    // before the conversion.
    QTest::addRow("huge") << 1e300 << qint64(-1);
}

void TestStoredValues::rangeFromSeconds() {
    QFETCH(double, seconds);
    QFETCH(qint64, microseconds);
    // The value is tried as either bound, with a good one beside it that must come out unharmed.
    // Rows such as one week as start and 1 s as end show that fromSeconds does not check the
    // order; validate does that.
    const AudioRange asStart = AudioRange::fromSeconds(seconds, 1);
    const AudioRange asEnd = AudioRange::fromSeconds(0, seconds);
    QCOMPARE(asStart.start, microseconds);
    QCOMPARE(asStart.end, qint64(1'000'000));
    QCOMPARE(asEnd.start, qint64(0));
    QCOMPARE(asEnd.end, microseconds);
}

void TestStoredValues::rangeValidate_data() {
    QTest::addColumn<AudioRange>("range");
    QTest::addColumn<double>("duration");
    QTest::addColumn<bool>("passes");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const qint64 lowest = std::numeric_limits<qint64>::min();
    const qint64 highest = std::numeric_limits<qint64>::max();
    QTest::addRow("whole track") << AudioRange{0, 10'000'000} << 10.0 << true;
    // An end slightly past the duration is tolerated: 10 microseconds pass and 20 do not, so the
    // limit lies between them.
    QTest::addRow("10 us past the end") << AudioRange{0, 10'000'010} << 10.0 << true;
    QTest::addRow("20 us past the end") << AudioRange{0, 10'000'020} << 10.0 << false;
    QTest::addRow("start equals end") << AudioRange{5, 5} << 10.0 << false;
    QTest::addRow("start after end") << AudioRange{6, 5} << 10.0 << false;
    QTest::addRow("start -1") << AudioRange{-1, 5} << 10.0 << false;
    QTest::addRow("bad seconds give -1") << AudioRange::fromSeconds(nan, 2) << 10.0 << false;
    // 700000 s is over one week, so the end becomes -1. The duration of 1e9 s is long enough that
    // it cannot be the cause of the refusal.
    QTest::addRow("bad end seconds") << AudioRange::fromSeconds(1, 700'000) << 1e9 << false;
    // "End beyond duration" is false for NaN, so the duration needs a check that NaN cannot slip
    // through.
    QTest::addRow("NaN duration") << AudioRange{0, 1} << nan << false;
    QTest::addRow("extreme bounds") << AudioRange{lowest, highest} << 1e300 << false;
    // The one-week limit belongs to fromSeconds. A range built directly may end at the largest
    // int64, about 9.2e12 s, if the duration is longer still.
    QTest::addRow("extreme end") << AudioRange{0, highest} << 1e300 << true;
}

void TestStoredValues::rangeValidate() {
    QFETCH(AudioRange, range);
    QFETCH(double, duration);
    QFETCH(bool, passes);
    if (passes) {
        // Returning normally is the whole check; an exception would escape from the test.
        range.validate(duration);
        return;
    }
    try {
        range.validate(duration);
        // Reached only if validate did not throw.
        QFAIL("the range passed");
    } catch (const AudioError& error) {
        QCOMPARE(error.code(), AudioError::Code::invalidRange);
    }
}

void TestStoredValues::rangeDuration_data() {
    QTest::addColumn<AudioRange>("range");
    QTest::addColumn<double>("seconds");

    const qint64 lowest = std::numeric_limits<qint64>::min();
    const qint64 highest = std::numeric_limits<qint64>::max();
    QTest::addRow("2.5 s") << AudioRange{1'000'000, 3'500'000} << 2.5;
    QTest::addRow("across zero") << AudioRange{-5, 5} << 0.00001;
    // A reversed range is not an error here: its duration is simply negative.
    QTest::addRow("reversed") << AudioRange{3'500'000, 1'000'000} << -2.5;
    // The difference is 2^64 - 1 microseconds, which a signed 64-bit subtraction cannot hold, so
    // the bounds must not be subtracted as qint64.
    QTest::addRow("whole int64 span") << AudioRange{lowest, highest} << 18'446'744'073'709.551615;
    QTest::addRow("whole int64 span reversed")
        << AudioRange{highest, lowest} << -18'446'744'073'709.551615;
    QTest::addRow("largest end") << AudioRange{0, highest} << 9'223'372'036'854.775807;
    // The difference is 2^63, just one more than qint64 can hold.
    QTest::addRow("-1 start to largest end") << AudioRange{-1, highest} << 9'223'372'036'854.775808;
}

void TestStoredValues::rangeDuration() {
    QFETCH(AudioRange, range);
    QFETCH(double, seconds);
    // QCOMPARE allows doubles a small relative error, so this catches overflow and wrong signs but
    // not the last digits of the largest values.
    QCOMPARE(range.duration(), seconds);
}

namespace {

// Lists the texts in the order of allCases and reads each one back. A text that gives another
// value, or none, gets a note added to it, so the caller's comparison fails and shows which one it
// was.
template <typename E> QStringList rawValues() {
    QStringList names;
    for (const E value : allCases<E>()) {
        names << rawValue(value);
        if (fromRawValue<E>(names.last()) != value)
            names.last() += QStringLiteral(" (does not read back)");
    }
    return names;
}

} // namespace

void TestStoredValues::enumerationRawValues() {
    // These lists fix both spelling and order. The texts are what stored documents contain, so
    // renaming one would make existing documents unreadable, as unknown enumeration texts are
    // refused.
    QCOMPARE(rawValues<OutputFormat>(), QStringList({"mp3", "m4a", "wav", "aiff"}));
    QCOMPARE(rawValues<JobState>(), QStringList({"queued", "analyzing", "converting", "validating",
                                                 "ready", "failed", "cancelled", "interrupted"}));
    QCOMPARE(rawValues<TagEdit::Mode>(), QStringList({"keep", "apply", "clear"}));
    QCOMPARE(rawValues<AudioError::Code>(),
             QStringList({"noAudio", "protectedMedia", "unsupported", "corrupt", "invalidRange",
                          "invalidSettings", "diskFull", "encode", "validation", "impossibleSize",
                          "cancelled", "missingSource", "metadata", "tooManyOutputs"}));
    QCOMPARE(fromRawValue<AudioError::Code>(u"encode"), AudioError::Code::encode);
    QCOMPARE(AudioError(AudioError::Code::tooManyOutputs).rawValue(),
             QStringLiteral("tooManyOutputs"));

    // The flags follow the order of the formats: mp3 and m4a are lossy, wav and aiff are not.
    QList<bool> lossy;
    for (const OutputFormat format : allCases<OutputFormat>())
        lossy << isLossy(format);
    QCOMPARE(lossy, QList<bool>({true, true, false, false}));
}

void TestStoredValues::unknownRawValues_data() {
    QTest::addColumn<QString>("text");
    // Near misses of real values: changed case, a space before or after, a prefix and no text at
    // all. The quotes in the row names make the spaces visible.
    for (const char* text : {"Encode", "ENCODE", "encode ", " encode", "", "MP3", "Queued",
                             "noaudio", "Keep", "error.encode"})
        QTest::addRow("\"%s\"", text) << QString::fromLatin1(text);
}

void TestStoredValues::unknownRawValues() {
    QFETCH(QString, text);
    // Each text is tried on four enumerations, so a new row must be invalid for each of them. The
    // result has to be an empty optional, neither an exception nor a default value.
    QCOMPARE(fromRawValue<AudioError::Code>(text), std::nullopt);
    QCOMPARE(fromRawValue<OutputFormat>(text), std::nullopt);
    QCOMPARE(fromRawValue<JobState>(text), std::nullopt);
    QCOMPARE(fromRawValue<TagEdit::Mode>(text), std::nullopt);
}

QTEST_GUILESS_MAIN(TestStoredValues)
#include "tst_storedvalues.moc"
