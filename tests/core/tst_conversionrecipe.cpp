/*
 * Checks three things about ConversionRecipe: the JSON it is written as, how resolved() folds one
 * source's adjustment into it, and which values validated() refuses. The resolving tests build
 * recipes with a map from source key to SourceAdjustment and compare whole recipes. The validation
 * test is a table: each row holds an edit to a default recipe, a track duration in seconds, and
 * the error and message expected, both empty when the recipe should pass.
 */
#include "AudioError.h"
#include "ConversionRecipe.h"
#include "Localization.h"
#include "MediaSource.h"

#include <QTest>

#include <functional>
#include <limits>

namespace {

using Edit = std::function<void(ConversionRecipe&)>;

// NaN compares false with everything, so a check written as "below the minimum or above the
// maximum" would let it through. That is why many of the numeric settings have a NaN row.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
// Passes every lower bound, which matters most for settings where the rows show only a minimum,
// such as splitSeconds and the fades.
const double infinity = std::numeric_limits<double>::infinity();

const QUuid sourceID = QUuid::fromString(u"0F8A4C2E-6B1D-4E7A-9C3F-2D5B8E1A7C40");
const QUuid otherID = QUuid::fromString(u"A1B2C3D4-E5F6-4789-8ABC-DEF012345678");

// The one spelling resolved() finds a source under: upper case, no braces. QUuid::toString gives
// lower case with braces by default, so both steps are needed.
QString key(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

MediaSource source() {
    MediaSource source;
    source.id = sourceID;
    return source;
}

// Every one of the ten per-source settings differs from the default recipe's.
SourceAdjustment adjustment() {
    // The values are positional and must follow the order SourceAdjustment declares. A value equal
    // to the recipe's default would hide a setting that resolved() forgot to carry over.
    return SourceAdjustment{
        AudioRange{1'000'000, 2'000'000}, true, 1, -3, 0.5, 1.5, OutputFormat::wav, 320, 48000, 1};
}

// The name and loudness target lie outside the per-source settings. Setting them lets the tests
// notice if resolving loses or resets the rest of the recipe.
ConversionRecipe withAdjustments(const QMap<QString, SourceAdjustment>& adjustments) {
    ConversionRecipe recipe;
    recipe.name = QStringLiteral("Mix");
    recipe.targetLUFS = -16;
    recipe.sourceAdjustments = adjustments;
    return recipe;
}

} // namespace

class TestConversionRecipe : public QObject {
    Q_OBJECT

private slots:
    void defaultRecipe();
    void resolvedUnchanged_data();
    void resolvedUnchanged();
    void resolvedWithAdjustment();
    void validated_data();
    void validated();
};

void TestConversionRecipe::defaultRecipe() {
    const ConversionRecipe recipe;
    const QByteArray written = encodeDocument(recipe);
    const Json json = Json::parse(written.toStdString());
    // Settings that are unset by default, such as range, targetLUFS and maxBytes, are left out of
    // the document rather than written as null, so a new field that is always written changes this
    // count.
    QCOMPARE(json.size(), std::size_t(21));
    const Json expected = Json::parse(
        R"({"version":1,"format":"mp3","bitrate":192,"vbr":false,"sampleRate":0.0,"channels":0,)"
        R"("bitDepth":16,"removeSelection":false,"gainDB":0.0,"fadeIn":0.0,"fadeOut":0.0,)"
        R"("peakNormalize":false,"preserveTags":true,"tags":{"title":"","artist":"","album":"",)"
        R"("year":"","genre":"","track":""},"name":"","fastExtract":false,"trackIndex":0,)"
        R"("gapSeconds":0.0,"crossfadeSeconds":0.0,"extraRanges":[],"extraFormats":[]})");
    // Comparing the dumps is stricter than comparing values: 0.0 and 0 are equal as numbers but
    // print differently, so a field that changes from real to whole number fails here.
    QCOMPARE(QByteArray::fromStdString(json.dump()), QByteArray::fromStdString(expected.dump()));
    QVERIFY(decodeDocument<ConversionRecipe>(written) == recipe);

    // The assertion is that nothing is thrown. A default recipe has no range, so even a NaN or
    // negative duration gives it nothing to refuse.
    for (const double duration : {0.0, 1.0, 3600.0, notANumber, infinity, -1.0})
        recipe.validated(duration);
}

void TestConversionRecipe::resolvedUnchanged_data() {
    QTest::addColumn<ConversionRecipe>("recipe");

    QTest::addRow("default recipe") << ConversionRecipe{};
    QTest::addRow("empty map") << withAdjustments({});
    QTest::addRow("another source only") << withAdjustments({{key(otherID), adjustment()}});
    // Keys are matched as exact text. The same identifier in lower case, or with braces in the
    // next row, counts as another source.
    QTest::addRow("lower-case key") << withAdjustments({{key(sourceID).toLower(), adjustment()}});
    QTest::addRow("key with braces")
        << withAdjustments({{sourceID.toString().toUpper(), adjustment()}});
    // The helper always stores a map, even an empty one, so the case with no map at all has to be
    // made by hand.
    ConversionRecipe absent = withAdjustments({});
    absent.sourceAdjustments.reset();
    QTest::addRow("absent map") << absent;
}

void TestConversionRecipe::resolvedUnchanged() {
    QFETCH(ConversionRecipe, recipe);
    // When no key matches, the recipe comes back whole, its map included. The map is dropped only
    // when an adjustment is applied.
    QVERIFY(recipe.resolved(source()) == recipe);
}

void TestConversionRecipe::resolvedWithAdjustment() {
    // The other source's entry holds only defaults, so picking the wrong one would show up in the
    // settings compared below.
    const ConversionRecipe recipe =
        withAdjustments({{key(otherID), SourceAdjustment{}}, {key(sourceID), adjustment()}});
    const ConversionRecipe resolved = recipe.resolved(source());

    QVERIFY(SourceAdjustment::fromRecipe(resolved) == adjustment());
    QVERIFY(!resolved.sourceAdjustments);
    // The other twenty fields are the recipe's.
    ConversionRecipe expected = recipe;
    expected.sourceAdjustments.reset();
    const SourceAdjustment applied = adjustment();
    expected.range = applied.range;
    expected.removeSelection = applied.removeSelection;
    expected.trackIndex = applied.trackIndex;
    expected.gainDB = applied.gainDB;
    expected.fadeIn = applied.fadeIn;
    expected.fadeOut = applied.fadeOut;
    expected.format = applied.format;
    expected.bitrate = applied.bitrate;
    expected.sampleRate = applied.sampleRate;
    expected.channels = applied.channels;
    QVERIFY(resolved == expected);
    // Resolving again changes nothing, since the map is gone and no adjustment can be applied
    // twice.
    QVERIFY(resolved.resolved(source()) == resolved);
}

void TestConversionRecipe::validated_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");

    // Empty error and message mean that validated() must not throw. The name goes through "%s" so
    // that a percent sign in it would not be read as a format.
    const auto pass = [](const char* name, const Edit& edit, double duration = 10) {
        QTest::addRow("%s", name) << edit << duration << QString() << QString();
    };
    const auto range = [](const char* name, const Edit& edit, double duration = 10) {
        QTest::addRow("%s", name) << edit << duration << QStringLiteral("invalidRange")
                                  << L(QStringLiteral("error.invalidRange"));
    };
    // A refused setting's message names it, or the two that cannot go together.
    const auto settings = [](const char* name, const Edit& edit, const QString& message) {
        QTest::addRow("%s", name) << edit << 10.0 << QStringLiteral("invalidSettings") << message;
    };
    // The label is a localization key, looked up first and then put into the message, so these
    // rows also pin which label each setting is reported under.
    const auto named = [](const char* label) {
        return L(QStringLiteral("error.setting")).arg(L(QString::fromLatin1(label)));
    };
    // The order matters: first fills %1 and second %2. Passing both to one arg() call keeps a
    // percent mark in the first label from being replaced by the second.
    const auto together = [](const char* first, const char* second) {
        return L(QStringLiteral("error.settings.together"))
            .arg(L(QString::fromLatin1(first)), L(QString::fromLatin1(second)));
    };
    const QString lossless =
        L(QStringLiteral("error.size.lossless")).arg(L(QStringLiteral("size.target")));

    // Ranges are in microseconds and durations in seconds, so a 10 second track ends at
    // 10,000,000. An end 10 past that is still accepted and one 20 past it is refused, which
    // leaves a little room for rounding.
    pass("range within the track", [](auto& r) { r.range = AudioRange{0, 10'000'010}; });
    range("range past the track", [](auto& r) { r.range = AudioRange{0, 10'000'020}; });
    range("empty range", [](auto& r) { r.range = AudioRange{5, 5}; });
    range("range with a bad start", [](auto& r) { r.range = AudioRange::fromSeconds(-2, 1); });
    // No end can be shown to lie within a NaN duration, so any range is refused. Without a range,
    // as in the next row, the duration plays no part.
    range(
        "range on a NaN duration",
        [](auto& r) {
            r.range = AudioRange{0, 1};
        },
        notANumber);
    pass(
        "NaN duration without a range", [](auto&) {}, notANumber);
    // Ends a second past the track and has an odd bitrate as well. The range error must win, so
    // the order of the checks is part of what callers see.
    range("range checked before settings", [](auto& r) {
        r.range = AudioRange{0, 11'000'000};
        r.bitrate = 100;
    });

    pass("sampleRate 44100", [](auto& r) { r.sampleRate = 44100; });
    pass("sampleRate 48000", [](auto& r) { r.sampleRate = 48000; });
    // Negative zero equals the default 0, so it must pass as the default does. The other -0 rows
    // guard the same rule against a check that looks at the sign.
    pass("sampleRate -0", [](auto& r) { r.sampleRate = -0.0; });
    // The encoder can write this rate, but a recipe may not ask for it.
    settings(
        "sampleRate 22050", [](auto& r) { r.sampleRate = 22050; }, named("sample.rate"));
    settings(
        "sampleRate 44100.5", [](auto& r) { r.sampleRate = 44100.5; }, named("sample.rate"));
    settings(
        "sampleRate NaN", [](auto& r) { r.sampleRate = notANumber; }, named("sample.rate"));

    pass("channels 2", [](auto& r) { r.channels = 2; });
    settings(
        "channels 3", [](auto& r) { r.channels = 3; }, named("channels"));
    settings(
        "channels -1", [](auto& r) { r.channels = -1; }, named("channels"));

    pass("bitDepth 24", [](auto& r) { r.bitDepth = 24; });
    settings(
        "bitDepth 8", [](auto& r) { r.bitDepth = 8; }, named("bit.depth"));
    settings(
        "bitDepth 32", [](auto& r) { r.bitDepth = 32; }, named("bit.depth"));

    pass("bitrate 64", [](auto& r) { r.bitrate = 64; });
    // The bitrate is checked whatever the format: 320 passes for wav and 160 fails for it below,
    // though wav is not a compressed format.
    pass("bitrate 320 for wav", [](auto& r) {
        r.bitrate = 320;
        r.format = OutputFormat::wav;
    });
    // 160 lies between the accepted 64 and 320, so the bitrates are a fixed set and not a span.
    settings(
        "bitrate 160", [](auto& r) { r.bitrate = 160; }, named("bitrate"));
    settings(
        "bitrate 160 for wav",
        [](auto& r) {
            r.bitrate = 160;
            r.format = OutputFormat::wav;
        },
        named("bitrate"));
    settings(
        "bitrate 0", [](auto& r) { r.bitrate = 0; }, named("bitrate"));

    // Both ends of the gain, -24 and 12, are allowed; a hundredth beyond either is refused.
    pass("gainDB 12", [](auto& r) { r.gainDB = 12; });
    pass("gainDB -24", [](auto& r) { r.gainDB = -24; });
    settings(
        "gainDB 12.01", [](auto& r) { r.gainDB = 12.01; }, named("gain"));
    settings(
        "gainDB -24.01", [](auto& r) { r.gainDB = -24.01; }, named("gain"));
    settings(
        "gainDB NaN", [](auto& r) { r.gainDB = notANumber; }, named("gain"));
    settings(
        "gainDB infinity", [](auto& r) { r.gainDB = infinity; }, named("gain"));

    pass("fadeIn 0", [](auto& r) { r.fadeIn = 0; });
    // Far longer than the 10 second track, so fades are not measured against the duration here.
    pass("fadeIn 10000", [](auto& r) { r.fadeIn = 10'000; });
    pass("fadeOut -0", [](auto& r) { r.fadeOut = -0.0; });
    settings(
        "fadeIn -0.5", [](auto& r) { r.fadeIn = -0.5; }, named("fade.in"));
    settings(
        "fadeIn infinity", [](auto& r) { r.fadeIn = infinity; }, named("fade.in"));
    settings(
        "fadeOut -0.5", [](auto& r) { r.fadeOut = -0.5; }, named("fade.out"));
    settings(
        "fadeOut NaN", [](auto& r) { r.fadeOut = notANumber; }, named("fade.out"));

    pass("gapSeconds 60", [](auto& r) { r.gapSeconds = 60; });
    pass("gapSeconds -0", [](auto& r) { r.gapSeconds = -0.0; });
    settings(
        "gapSeconds 60.5", [](auto& r) { r.gapSeconds = 60.5; }, named("gap.seconds"));
    settings(
        "gapSeconds -0.1", [](auto& r) { r.gapSeconds = -0.1; }, named("gap.seconds"));
    settings(
        "gapSeconds NaN", [](auto& r) { r.gapSeconds = notANumber; }, named("gap.seconds"));

    pass("crossfadeSeconds 2", [](auto& r) { r.crossfadeSeconds = 2; });
    pass("crossfadeSeconds -0", [](auto& r) { r.crossfadeSeconds = -0.0; });
    settings(
        "crossfadeSeconds 2.1", [](auto& r) { r.crossfadeSeconds = 2.1; },
        named("crossfade.seconds"));
    // A crossfade of -0 counts as none, so it does not clash with the gap.
    pass("gap beside a crossfade of -0", [](auto& r) {
        r.gapSeconds = 1;
        r.crossfadeSeconds = -0.0;
    });
    // Each value is fine alone, so only the pair can cause this error, and the message names both.
    settings(
        "gap beside a crossfade",
        [](auto& r) {
            r.gapSeconds = 0.5;
            r.crossfadeSeconds = 0.5;
        },
        together("gap.seconds", "crossfade.seconds"));
    settings(
        "crossfadeSeconds infinity", [](auto& r) { r.crossfadeSeconds = infinity; },
        named("crossfade.seconds"));

    // The target runs from -30 to -10, both included.
    pass("targetLUFS -10", [](auto& r) { r.targetLUFS = -10; });
    pass("targetLUFS -30", [](auto& r) { r.targetLUFS = -30; });
    pass("targetLUFS with gainDB -0", [](auto& r) {
        r.targetLUFS = -16;
        r.gainDB = -0.0;
    });
    settings(
        "targetLUFS -9.9", [](auto& r) { r.targetLUFS = -9.9; }, named("normalize.target"));
    settings(
        "targetLUFS -30.1", [](auto& r) { r.targetLUFS = -30.1; }, named("normalize.target"));
    settings(
        "targetLUFS NaN", [](auto& r) { r.targetLUFS = notANumber; }, named("normalize.target"));
    // A loudness target decides the level itself, so it excludes a manual gain and, in the next
    // row, peak normalizing.
    settings(
        "targetLUFS with gainDB 1",
        [](auto& r) {
            r.targetLUFS = -16;
            r.gainDB = 1;
        },
        together("normalize.lufs", "gain"));
    settings(
        "targetLUFS with peakNormalize",
        [](auto& r) {
            r.targetLUFS = -16;
            r.peakNormalize = true;
        },
        together("normalize.lufs", "normalize.peak"));
    pass("peakNormalize alone", [](auto& r) { r.peakNormalize = true; });

    pass("maxBytes 1 for mp3", [](auto& r) { r.maxBytes = 1; });
    pass("maxBytes for m4a", [](auto& r) {
        r.maxBytes = 5'000'000;
        r.format = OutputFormat::m4a;
    });
    settings(
        "maxBytes 0", [](auto& r) { r.maxBytes = 0; }, named("size.mb"));
    // The lowest qint64 has no positive counterpart, so a check that negated it would overflow.
    settings(
        "maxBytes negative", [](auto& r) { r.maxBytes = std::numeric_limits<qint64>::min(); },
        named("size.mb"));
    // The size is valid, but the format is lossless, so the message is about the format and not
    // the size setting. The same size passes for m4a above.
    settings(
        "maxBytes for wav",
        [](auto& r) {
            r.maxBytes = 5'000'000;
            r.format = OutputFormat::wav;
        },
        lossless);
    settings(
        "maxBytes for aiff",
        [](auto& r) {
            r.maxBytes = 5'000'000;
            r.format = OutputFormat::aiff;
        },
        lossless);

    pass("splitSeconds 0.1", [](auto& r) { r.splitSeconds = 0.1; });
    settings(
        "splitSeconds 0.09", [](auto& r) { r.splitSeconds = 0.09; }, named("split.seconds"));
    settings(
        "splitSeconds infinity", [](auto& r) { r.splitSeconds = infinity; },
        named("split.seconds"));
    settings(
        "splitSeconds NaN", [](auto& r) { r.splitSeconds = notANumber; }, named("split.seconds"));

    // None of these is refused, not even a track index of -5 or an extra range of -1 to -1.
    // Callers cannot rely on validated() for them.
    pass("fields the check does not read", [](auto& r) {
        r.version = 7;
        r.vbr = true;
        r.trackIndex = -5;
        r.fastExtract = true;
        r.format = OutputFormat::aiff;
        r.extraTracks = QList<qint64>{-1, 99};
        r.extraRanges = {AudioRange{-1, -1}};
        r.sourceAdjustments = {{QStringLiteral("x"), SourceAdjustment{}}};
        r.tagEdits = {{QStringLiteral("composer"), TagEdit{}}};
    });
}

void TestConversionRecipe::validated() {
    QFETCH(Edit, edit);
    QFETCH(double, duration);
    QFETCH(QString, error);
    QFETCH(QString, message);

    ConversionRecipe recipe;
    edit(recipe);
    // Both stay empty when nothing is thrown, which is what the passing rows expect. A refusal
    // that fails to happen therefore shows up as an empty error name.
    QString thrown;
    QString shown;
    try {
        recipe.validated(duration);
    } catch (const AudioError& failure) {
        thrown = failure.rawValue();
        shown = failure.errorDescription();
        // what() must carry the same text as UTF-8, for code that catches only std::exception.
        QCOMPARE(QString::fromUtf8(failure.what()), shown);
    }
    QCOMPARE(thrown, error);
    QCOMPARE(shown, message);
}

QTEST_GUILESS_MAIN(TestConversionRecipe)
#include "tst_conversionrecipe.moc"
