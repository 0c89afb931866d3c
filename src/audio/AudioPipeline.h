#pragma once

#include "ConversionJob.h"
#include "LibraryItem.h"
#include "PipelineProgress.h"
#include "ResolvedMetadata.h"
#include "SerialExecutor.h"
#include "Workspace.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

// Turns one job into one verified file in the library: settles rate and channels, runs one
// encoding attempt per size-target candidate (render or fast extraction), tags, validates,
// measures loudness when normalising, names the file and promotes it through the journal.
// With several threads and spare cores, a size target's next attempts run ahead of their
// turn; the file, the reports and the outcome stay those of the attempts one after another.
// An actor: conversions run one at a time on its own thread and are awaited by the caller.
class StreamedOutputCheck;

class AudioPipeline {
public:
    // Resolves the tags and cover of a lossy output; called on the pipeline's thread.
    using MetadataResolver =
        std::function<ResolvedMetadata(const MediaSource& source, const ConversionRecipe& recipe)>;

    // How a conversion uses the machine: decoding, metering, encoding and validation spread over
    // several threads, or everything on the pipeline's own thread. Both write the same bytes
    // and report the same values in the same order.
    enum class Threads { several, one };

    AudioPipeline(Workspace workspace, MetadataResolver resolveMetadata,
                  Threads threads = Threads::several);

    // Every report is handed to `progress` and the conversion goes on only once it returned.
    // Throws AudioError, PlatformError, or CancellationError once `stop` is requested.
    QCoro::Task<LibraryItem> convert(ConversionJob job, ProgressCallback progress,
                                     std::stop_token stop = {});

    // The same conversion on the calling thread.
    LibraryItem convertNow(const ConversionJob& job, const ProgressCallback& progress,
                           const std::stop_token& stop) const;

    const Workspace& workspace() const { return m_workspace; }

private:
    struct Settled;
    struct Written;
    class AttemptAhead;

    QString temporaryFor(const ConversionJob& job, OutputFormat format) const;
    // One attempt: its file written by `write`, then promoted unless it is over the size target
    // (nothing then). A failure deletes the work file unless the journal already holds it.
    std::optional<LibraryItem> attempt(const Settled& settled, const ConversionRecipe& recipe,
                                       const QString& temporary,
                                       const std::function<std::optional<Written>()>& write,
                                       const ProgressCallback& progress) const;
    // Encodes, validates and measures one attempt's file; nothing when it is over the size
    // target, after deleting it.
    std::optional<Written> write(const Settled& settled, const ConversionRecipe& recipe,
                                 const QString& temporary, const ProgressCallback& progress,
                                 const std::stop_token& stop) const;
    LibraryItem promote(const Settled& settled, const ConversionRecipe& recipe,
                        const QString& temporary, const Written& written,
                        const ProgressCallback& progress) const;
    // With several threads, an MP3 file's validation decode follows its encoder in `streamed`.
    double render(const QList<MediaSource>& sources, const ConversionRecipe& recipe, double rate,
                  int channels, const QString& destination, const ResolvedMetadata& metadata,
                  std::unique_ptr<StreamedOutputCheck>& streamed, const ProgressCallback& progress,
                  const std::stop_token& stop) const;
    double processPCM(const QList<MediaSource>& sources, const ConversionRecipe& recipe,
                      double rate, int channels, float masterGain, bool limitSamples,
                      const std::function<void(std::span<const float>)>& consume,
                      const ProgressCallback& progress, const std::stop_token& stop) const;
    std::optional<LoudnessReading> decodeOutput(const QString& file, const MediaSource& verified,
                                                OutputFormat format, double duration, double rate,
                                                int channels, bool measure,
                                                StreamedOutputCheck* streamed,
                                                const std::stop_token& stop) const;

    Workspace m_workspace;
    MetadataResolver m_resolveMetadata;
    bool m_threaded;
    SerialExecutor m_executor;
};
