// Every stored document type from any bytes: a decoded value encodes, decodes again and encodes
// to the same bytes, and the recipes it holds are resolved, validated and named without a crash.
#include "AudioError.h"
#include "ConversionJob.h"
#include "EditorDraft.h"
#include "FuzzSupport.h"
#include "JsonCodec.h"
#include "LibraryItem.h"
#include "OutputNaming.h"
#include "OutputPromotion.h"
#include "QueueSnapshot.h"
#include "SavedPreset.h"
#include "WaveformCache.h"

namespace {

// An AudioError from any of the three steps is an accepted refusal and skips the rest. The
// duration checked is that of the given source, so a default MediaSource tests the recipe against
// its default duration.
void exercise(const ConversionRecipe& recipe, const MediaSource& source) {
    try {
        const ConversionRecipe resolved = recipe.resolved(source);
        resolved.validated(source.duration);
        const QString name = OutputNaming::render(resolved.nameTemplate.value_or(resolved.name),
                                                  source, resolved.format, 1, 1);
        FuzzSupport::require(!name.isEmpty(), "an output name is never empty");
    } catch (const AudioError&) {
    }
}

void exercise(const EditorDraft& draft) {
    // The loop below would never touch the recipe of a draft without sources, so it is tried here
    // with a default source.
    if (draft.sources.isEmpty())
        exercise(draft.recipe, MediaSource());
    for (const MediaSource& source : draft.sources)
        exercise(draft.recipe, source);
}

void exercise(const QList<SavedPreset>& presets) {
    for (const SavedPreset& preset : presets)
        exercise(preset.recipe, MediaSource());
}

void exercise(const QList<ConversionJob>& jobs) {
    for (const ConversionJob& job : jobs)
        exercise(job.recipe, MediaSource());
}

void exercise(const QueueSnapshot& snapshot) {
    exercise(snapshot.jobs);
}

// Types without an overload of their own, such as WaveformCache and OutputPromotion, land here and
// do nothing. An overload for a new type must stand above roundTrip: one declared below it, in
// this unnamed namespace, is not found and this empty one is taken silently.
template <typename T> void exercise(const T&) {}

template <typename T> void roundTrip(QByteArrayView bytes) {
    T value;
    try {
        value = decodeDocument<T>(bytes);
    } catch (const JsonError&) {
        return;
    }
    const QByteArray encoded = encodeDocument(value);
    // This decode stands outside the try on purpose: a JsonError from our own encoding escapes and
    // stops the run. The comparison is between two encodings, not with the input, which may spell
    // the same value with other spacing or key order.
    const QByteArray again = encodeDocument(decodeDocument<T>(encoded));
    FuzzSupport::require(encoded == again, "a decoded document encodes to the same bytes twice");
    exercise(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArrayView document(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    // The first byte picks the type and the rest is the document, so 13 gives 13 % 8 = 5, a
    // WaveformCache. SeedWriter numbers its seeds in this order, so both must change together.
    switch (data[0] % 8) {
    case 0:
        roundTrip<QueueSnapshot>(document);
        break;
    case 1:
        roundTrip<QList<ConversionJob>>(document);
        break;
    case 2:
        roundTrip<QList<LibraryItem>>(document);
        break;
    case 3:
        roundTrip<QList<SavedPreset>>(document);
        break;
    case 4:
        roundTrip<EditorDraft>(document);
        break;
    case 5:
        roundTrip<WaveformCache>(document);
        break;
    case 6:
        roundTrip<OutputPromotion>(document);
        break;
    default:
        roundTrip<ConversionRecipe>(document);
        break;
    }
    return 0;
}
