// A convert request of any shape (sources with their tracks, a recipe with ranges, splits, extra
// tracks and formats, templates, a merge) gives its jobs, never more than the limit, or a clean
// error.
#include "AudioError.h"
#include "EditorDraft.h"
#include "FuzzSupport.h"
#include "JobFanOut.h"
#include "JsonCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EditorDraft request;
    try {
        request = decodeDocument<EditorDraft>(
            QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const JsonError&) {
        return 0;
    }
    QList<ConversionJob> jobs;
    try {
        jobs = JobFanOut::jobs(request.sources, request.recipe, request.merge, 0);
    } catch (const AudioError&) {
        return 0;
    }
    FuzzSupport::require(!jobs.isEmpty(), "a request that is not refused gives a job");
    FuzzSupport::require(jobs.size() <= JobFanOut::maximumOutputs,
                         "never more jobs than the limit");
    for (const ConversionJob& job : jobs) {
        FuzzSupport::require(!job.sources.isEmpty(), "every job has its sources");
        FuzzSupport::require(!job.recipe.extraTracks, "every job has its one track settled");
    }
    return 0;
}
