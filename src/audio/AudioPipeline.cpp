/*
 * Carries a job from its sources to a file in the library. convertNow() settles rate, channels and
 * metadata, then tries bitrates from high to low until a file fits the size target. In each
 * attempt write() produces a work file through render() or fast extraction, tags it if it is M4A,
 * validates it and measures it if asked; promote() then moves it into the library. processPCM() is
 * the shared path of decoded audio, used once to meter and once to encode when normalising.
 * Failures travel as exceptions, while an empty optional means only that the file was too big.
 */
#include "AudioPipeline.h"

#include "AssemblyPlan.h"
#include "AudioError.h"
#include "BlockRelay.h"
#include "CancellationError.h"
#include "ConcurrentCall.h"
#include "FastExtraction.h"
#include "FileNames.h"
#include "HeldReports.h"
#include "LameEncoder.h"
#include "M4ATagWriter.h"
#include "NativeEncoder.h"
#include "NormalisationGain.h"
#include "OutputMeasurement.h"
#include "OutputNaming.h"
#include "OutputValidator.h"
#include "PCMAssembler.h"
#include "PCMStream.h"
#include "SplitLoudnessMeter.h"
#include "StreamedOutputCheck.h"
#include "UuidText.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>

namespace {

// The settled rate must equal one of these exactly; nothing is rounded to the nearest, so a 96,000
// Hz track left at its own rate is refused for MP3.
constexpr std::array<double, 9> mp3Rates{8000,  11025, 12000, 16000, 22050,
                                         24000, 32000, 44100, 48000};
// Kept in descending order: the first attempt that fits wins, so this order is what makes it the
// highest bitrate that fits.
constexpr std::array<qint64, 6> sizeLadder{320, 256, 192, 128, 96, 64};

[[noreturn]] void fail(AudioError::Code code) {
    throw AudioError(code);
}

// Without a size target there is one attempt at the recipe's own bitrate. With one, the recipe's
// bitrate is a ceiling: 200 gives 192, 128, 96 and 64, and anything below 64 leaves no candidate
// and fails at once.
QList<qint64> bitrateCandidates(const ConversionRecipe& recipe) {
    if (!recipe.maxBytes)
        return {recipe.bitrate};
    QList<qint64> candidates;
    for (const qint64 bitrate : sizeLadder) {
        if (bitrate <= recipe.bitrate)
            candidates.append(bitrate);
    }
    if (candidates.isEmpty())
        fail(AudioError::Code::impossibleSize);
    return candidates;
}

// Each attempt ahead of its turn takes about two cores: its decoding and assembly, and its
// encoder. A machine without two spare cores runs the attempts one after another.
qsizetype attemptsAhead(bool threaded) {
    // Eight threads allow three attempts ahead, four allow one, and two or three allow none. The
    // max() keeps a single thread from giving -1.
    return threaded ? std::max(0, QThread::idealThreadCount() / 2 - 1) : 0;
}

} // namespace

// The values one conversion settles before its first attempt.
struct AudioPipeline::Settled {
    // The three references point into the caller's job, which must outlive this struct and each
    // attempt thread that reads it.
    const ConversionJob& job;
    const MediaSource& first;
    const AudioTrackInfo& selected;
    ResolvedMetadata metadata;
    double rate;
    int channels;
};

// What an attempt's file proved to be: validated, within the size target, measured.
struct AudioPipeline::Written {
    MediaSource verified;
    // Empty when no normalising was asked for.
    std::optional<LoudnessReading> reading;
};

// An attempt started ahead of its turn on a thread of its own. Its reports wait for its turn;
// dropped without one, it is stopped and its work file deleted.
class AudioPipeline::AttemptAhead {
public:
    // The thread's lambda captures `this`, so an object must stay at its address; the queue
    // therefore holds pointers. The format is read for the file name before the recipe is moved
    // from, which relies on m_file being declared ahead of m_recipe.
    AttemptAhead(const AudioPipeline& pipeline, const Settled& settled, ConversionRecipe recipe,
                 const std::stop_token& stop)
        : m_file{pipeline.m_workspace, pipeline.temporaryFor(settled.job, recipe.format)},
          m_recipe(std::move(recipe)),
          m_call(
              [this, &pipeline, &settled](const std::stop_token& token) {
                  // Closes the reports on return and on throw alike. As it is destroyed last,
                  // m_failed is already set when the reports of a failed attempt close.
                  const Closing closing{m_reports};
                  const ProgressCallback hold = [this](const PipelineProgress& report) {
                      m_reports.hold(report);
                  };
                  try {
                      return pipeline.write(settled, m_recipe, m_file.path, hold, token);
                  } catch (...) {
                      // Set for failedAhead(), which the converting thread may call while this one
                      // still runs. The exception goes on into the call, where get() hands it
                      // over.
                      m_failed = true;
                      throw;
                  }
              },
              stop) {}

    const QString& temporary() const { return m_file.path; }
    // Failed before its turn, perhaps for want of what the attempts before it held then (disk
    // space above all): it cannot stand for the attempt in its turn.
    bool failedAhead() const { return m_failed; }

    // Its turn: the held reports, then the rest as they come, then its outcome.
    std::optional<Written> follow(const ProgressCallback& progress) {
        // The order matters. If `progress` throws, discard is still set and the file is deleted
        // once the thread has ended. After the reports the file passes to attempt(), and that must
        // happen before get(), which can throw the attempt's own error.
        m_reports.follow(progress);
        m_file.discard = false;
        return m_call.get();
    }

private:
    struct Closing {
        HeldReports& reports;
        ~Closing() { reports.close(); }
    };
    // Deletes the work file of an attempt that never got its turn. Errors of the removal are
    // swallowed because a destructor must not let them out.
    struct WorkFile {
        const Workspace& workspace;
        QString path;
        bool discard = true;
        ~WorkFile() {
            if (!discard)
                return;
            try {
                workspace.fileSystem().remove(path);
            } catch (const PlatformError&) {
                // Stopped before it wrote anything.
            }
        }
    };

    // Declared in this order so the thread has ended before the file is deleted.
    WorkFile m_file;
    ConversionRecipe m_recipe;
    HeldReports m_reports;
    // Atomic because the attempt's thread writes it and the converting thread reads it.
    std::atomic<bool> m_failed = false;
    ConcurrentCall<std::optional<Written>> m_call;
};

AudioPipeline::AudioPipeline(Workspace workspace, MetadataResolver resolveMetadata, Threads threads)
    : m_workspace(std::move(workspace)), m_resolveMetadata(std::move(resolveMetadata)),
      m_threaded(threads == Threads::several) {}

// Job, callback and token are moved into the lambda, since the work can start after this call has
// returned. The pipeline itself is held by pointer and has to stay alive until the task is done.
QCoro::Task<LibraryItem> AudioPipeline::convert(ConversionJob job, ProgressCallback progress,
                                                std::stop_token stop) {
    // Not a coroutine itself, so the lambda is no co_await temporary (docs/coroutine-lambdas.md).
    return m_executor.run([this, job = std::move(job), progress = std::move(progress),
                           stop = std::move(stop)] { return convertNow(job, progress, stop); });
}

LibraryItem AudioPipeline::convertNow(const ConversionJob& job, const ProgressCallback& progress,
                                      const std::stop_token& stop) const {
    if (job.sources.isEmpty())
        fail(AudioError::Code::missingSource);
    const MediaSource& first = job.sources.first();
    const ConversionRecipe& recipe = job.recipe;
    // Stays empty for formats that are not lossy; the resolver is not called for them.
    ResolvedMetadata metadata;
    if (isLossy(recipe.format))
        metadata = m_resolveMetadata(first, recipe);

    // Resolved only to pick the track and check the first source early. The attempts get the
    // unresolved recipe, because AssemblyPlan resolves it again for each source.
    const ConversionRecipe firstRecipe = recipe.resolved(first);
    if (firstRecipe.trackIndex < 0 || firstRecipe.trackIndex >= first.tracks.size())
        fail(AudioError::Code::noAudio);
    const AudioTrackInfo& selected = first.tracks[firstRecipe.trackIndex];
    firstRecipe.validated(selected.duration);

    // A rate of 0 means that of the first source's selected track, which then holds for all
    // sources of the job.
    const double rate = recipe.sampleRate != 0 ? recipe.sampleRate : selected.sampleRate;
    if (recipe.format == OutputFormat::mp3 &&
        std::find(mp3Rates.begin(), mp3Rates.end(), rate) == mp3Rates.end())
        fail(AudioError::Code::unsupported);
    // Here too 0 means as in the track, so a six-channel track needs an explicit 1 or 2 in the
    // recipe.
    const qint64 channels = recipe.channels != 0 ? recipe.channels : selected.channels;
    if (channels != 1 && channels != 2)
        fail(AudioError::Code::unsupported);

    const Settled settled{job, first, selected, std::move(metadata), rate, int(channels)};
    const QList<qint64> candidates = bitrateCandidates(recipe);
    // Under a size target variable bitrate is switched off, so that the candidate bitrate governs
    // the size of the file.
    const auto recipeOf = [&](qsizetype candidate) {
        ConversionRecipe attemptRecipe = recipe;
        attemptRecipe.bitrate = candidates[candidate];
        attemptRecipe.vbr = recipe.maxBytes ? false : recipe.vbr;
        return attemptRecipe;
    };
    const qsizetype spare = attemptsAhead(m_threaded);
    // Only an attempt's size decides whether the next one is needed, so the next ones start on
    // spare cores; the first in the ladder's order that fits is kept, the others dropped.
    std::deque<std::unique_ptr<AttemptAhead>> ahead;
    for (qsizetype candidate = 0; candidate < candidates.size(); ++candidate) {
        throwIfCancelled(stop);
        const ConversionRecipe attemptRecipe = recipeOf(candidate);
        std::unique_ptr<AttemptAhead> started;
        // The queue holds the attempts that follow the current one, without gaps and in ladder
        // order, so its front belongs to this candidate.
        if (!ahead.empty()) {
            started = std::move(ahead.front());
            ahead.pop_front();
            if (started->failedAhead())
                started.reset(); // runs again here, as it would have one after another
        }
        // With three spare places, candidate 0 starts 1, 2 and 3; candidate 1 then takes its own
        // from the front and starts 4. Near the end of the ladder the second condition stops the
        // filling.
        while (qsizetype(ahead.size()) < spare &&
               candidate + 1 + qsizetype(ahead.size()) < candidates.size()) {
            const qsizetype next = candidate + 1 + qsizetype(ahead.size());
            ahead.push_back(std::make_unique<AttemptAhead>(*this, settled, recipeOf(next), stop));
        }
        std::optional<LibraryItem> item;
        if (started) {
            // Wrapped in a lambda so that following runs inside attempt()'s try block and gets the
            // same cleanup as an attempt written here.
            const auto follow = [&] { return started->follow(progress); };
            item = attempt(settled, attemptRecipe, started->temporary(), follow, progress);
        } else {
            const QString temporary = temporaryFor(job, attemptRecipe.format);
            const auto writeHere = [&] {
                return write(settled, attemptRecipe, temporary, progress, stop);
            };
            item = attempt(settled, attemptRecipe, temporary, writeHere, progress);
        }
        // Returning destroys the queue, which stops the attempts still ahead and deletes their
        // work files.
        if (item)
            return *item;
    }
    // Reached when even the lowest candidate came out over the target.
    fail(AudioError::Code::impossibleSize);
}

// The job id alone would not do: several attempts of one job can exist side by side, so each name
// gets a new UUID as well.
QString AudioPipeline::temporaryFor(const ConversionJob& job, OutputFormat format) const {
    return m_workspace.temporary() + QLatin1Char('/') + uuidText(job.id) + QLatin1Char('-') +
           uuidText(QUuid::createUuid()) + QLatin1Char('.') + rawValue(format);
}

std::optional<LibraryItem> AudioPipeline::attempt(
    const Settled& settled, const ConversionRecipe& recipe, const QString& temporary,
    const std::function<std::optional<Written>()>& write, const ProgressCallback& progress) const {
    try {
        // Runs the encoding here or waits for the one started ahead, depending on the callable.
        const std::optional<Written> written = write();
        // Nothing to clean up: write() has already deleted a file that was too big.
        if (!written)
            return std::nullopt;
        return promote(settled, recipe, temporary, *written, progress);
    } catch (...) {
        // Once its record exists the work file belongs to the journal's recovery.
        const QString record =
            m_workspace.journal() + QLatin1Char('/') + uuidText(settled.job.id) + ".json";
        if (!QFile::exists(record)) {
            try {
                m_workspace.fileSystem().remove(temporary);
            } catch (const PlatformError&) {
                // The attempt may have failed before the file was created.
            }
        }
        // The original error goes on, cancellation included; a PlatformError from the cleanup does
        // not replace it.
        throw;
    }
}

std::optional<AudioPipeline::Written> AudioPipeline::write(const Settled& settled,
                                                           const ConversionRecipe& recipe,
                                                           const QString& temporary,
                                                           const ProgressCallback& progress,
                                                           const std::stop_token& stop) const {
    progress(PipelineProgress{JobState::converting, 0});
    const ConversionJob& job = settled.job;
    double duration = 0;
    std::unique_ptr<StreamedOutputCheck> streamed;
    // Extraction works on one source only and bypasses render(), so no gain, limiter or streamed
    // check is involved.
    if (recipe.fastExtract) {
        if (job.sources.size() != 1)
            fail(AudioError::Code::invalidSettings);
        duration = FastExtraction::passthrough(settled.first, recipe, m_workspace, temporary, stop);
    } else {
        duration = render(job.sources, recipe, settled.rate, settled.channels, temporary,
                          settled.metadata, streamed, progress, stop);
    }
    // Has to come before the inspection, so that the validated file and its size include tags and
    // cover. MP3 gets its tags from the encoder instead.
    if (recipe.format == OutputFormat::m4a)
        M4ATagWriter::writeM4ATags(temporary, settled.metadata, stop);

    progress(PipelineProgress{JobState::validating, 0.95});
    // Extraction ignores a rate set in the recipe: a 48,000 Hz track is expected at 48,000 even if
    // the recipe says 44,100.
    const double expectedRate = recipe.sampleRate == 0 || recipe.fastExtract
                                    ? settled.selected.sampleRate
                                    : recipe.sampleRate;
    const MediaSource verified = OutputValidator::inspect(temporary, recipe.format, duration,
                                                          expectedRate, settled.channels);
    // A file of exactly the permitted size fits.
    const bool tooBig = recipe.maxBytes && verified.bytes > *recipe.maxBytes;
    // A normalised output is never a fast extraction, so the rate validation expects is the
    // output rate the measurement asks for.
    const bool measure = (recipe.targetLUFS || recipe.peakNormalize) && !tooBig;
    // Decodes an oversized file too, only without measuring it. A broken file thus raises its
    // error instead of passing for one that is merely too big and leading on to the next bitrate.
    const std::optional<LoudnessReading> reading =
        decodeOutput(temporary, verified, recipe.format, duration, expectedRate, settled.channels,
                     measure, streamed.get(), stop);
    if (tooBig) {
        m_workspace.fileSystem().remove(temporary);
        return std::nullopt;
    }
    return Written{verified, reading};
}

LibraryItem AudioPipeline::promote(const Settled& settled, const ConversionRecipe& recipe,
                                   const QString& temporary, const Written& written,
                                   const ProgressCallback& progress) const {
    const ConversionJob& job = settled.job;
    const MediaSource& verified = written.verified;
    const QString title = OutputNaming::title(recipe.name, settled.first);
    const QString name = libraryFileName(title, job.id, recipe.format);
    // The name is built from title and job id. If it is already taken the conversion fails here,
    // before the journal or the library is touched.
    if (QFile::exists(m_workspace.library() + QLatin1Char('/') + name))
        fail(AudioError::Code::validation);

    LibraryItem item;
    item.id = job.id;
    item.fileName = name;
    item.title = title;
    item.format = recipe.format;
    // Duration, size, rate and channels come from the inspected file, not from the recipe, so the
    // library shows what was really written.
    item.duration = verified.duration;
    item.bytes = verified.bytes;
    item.sampleRate = verified.tracks.first().sampleRate;
    item.channels = verified.tracks.first().channels;
    item.createdAt = ReferenceDate::now();
    item.exported = false;
    item.loudness = written.reading;
    m_workspace.promoteValidated(item, temporary);
    // Reported only after the promotion, so whoever hears `ready` can expect the file in the
    // library.
    progress(PipelineProgress{JobState::ready, 1.0});
    return item;
}

double AudioPipeline::render(const QList<MediaSource>& sources, const ConversionRecipe& recipe,
                             double rate, int channels, const QString& destination,
                             const ResolvedMetadata& metadata,
                             std::unique_ptr<StreamedOutputCheck>& streamed,
                             const ProgressCallback& progress, const std::stop_token& stop) const {
    // A gain of 1 leaves the samples as they are, for jobs without normalising.
    float gain = 1;
    if (recipe.peakNormalize || recipe.targetLUFS) {
        SplitLoudnessMeter meter(rate, channels, m_threaded);
        float peak = 0;
        // A full pass over the assembled audio, with gain 1 and no limiting, so the meter hears
        // the level before any correction. Normalising therefore decodes the sources twice.
        processPCM(
            sources, recipe, rate, channels, 1, false,
            [&](std::span<const float> block) {
                meter.add(block);
                for (const float sample : block)
                    peak = std::max(peak, std::fabs(sample));
            },
            [&](const PipelineProgress& report) {
                // The pass reports like a conversion; the state is replaced so the user sees
                // analysis, with the fraction unchanged.
                progress(PipelineProgress{JobState::analyzing, report.fraction});
            },
            stop);
        gain = normalisationGain(recipe.targetLUFS, recipe.peakNormalize, meter.reading(), peak);
    }
    std::unique_ptr<AudioEncoder> encoder;
    if (recipe.format == OutputFormat::mp3) {
        // Kept under its own type at first because the streamed check takes the LAME encoder
        // itself, not the general interface.
        auto lame = std::make_unique<LameEncoder>(destination, rate, channels, recipe,
                                                  metadata.tags, metadata.cover);
        // Only MP3 pays: the decode of the other formats is a small share of their encode, and
        // an M4A file's index is written last, so it cannot be read before.
        if (m_threaded)
            streamed = std::make_unique<StreamedOutputCheck>(
                *lame, destination, rate, channels, recipe.peakNormalize || recipe.targetLUFS);
        // Moving the pointer leaves the encoder at its address, so the reference given to the
        // check still holds during the encode.
        encoder = std::move(lame);
    } else {
        encoder = std::make_unique<NativeEncoder>(destination, rate, channels, recipe);
    }
    // The pass that is written out: it applies the gain and limits the samples, and its length in
    // seconds is what validation later expects.
    const double seconds = processPCM(
        sources, recipe, rate, channels, gain, true,
        [&](std::span<const float> block) { encoder->write(block); }, progress, stop);
    // Must run before returning, since tagging and validation open the finished file.
    encoder->finish();
    return seconds;
}

double AudioPipeline::processPCM(const QList<MediaSource>& sources, const ConversionRecipe& recipe,
                                 double rate, int channels, float masterGain, bool limitSamples,
                                 const std::function<void(std::span<const float>)>& consume,
                                 const ProgressCallback& progress,
                                 const std::stop_token& stop) const {
    // Decoding and assembly run on the relay's thread, the consumer (meter or encoder) and the
    // progress reports on this one.
    const auto assemble = [&](const BlockRelay::Consume& deliver, const ProgressCallback& report) {
        // Made once per pass, so a normalising job plans and checks the free space twice, each
        // time before a stream is opened.
        const AssemblyPlan plan = AssemblyPlan::make(sources, recipe, rate, channels);
        m_workspace.checkSpace(plan.estimate);
        PCMAssembler assembler(plan, rate, channels, masterGain, limitSamples, deliver, report);
        // The assembler is told where each source begins and ends; finish() follows after the last
        // one and returns the length in seconds.
        for (int i = 0; i < sources.size(); ++i) {
            assembler.beginSource(i);
            const QString url = m_workspace.sourceURL(sources[i]);
            // Each stretch has a stream of its own, so a clip with its middle removed opens the
            // same file twice, in time order.
            for (const AudioRange& stretch : plan.stretches[i]) {
                const auto stream = makeStream(url, sources[i], stretch, rate, channels,
                                               plan.clips[i].trackIndex, stop);
                // An empty result ends the stretch. The stop request is looked at for each block,
                // so cancelling need not wait for the end of a long source.
                while (auto block = stream->next()) {
                    throwIfCancelled(stop);
                    assembler.addBlock(*block);
                }
            }
            assembler.endSource();
        }
        return assembler.finish();
    };
    return BlockRelay::run(m_threaded, assemble, consume, progress);
}

std::optional<LoudnessReading>
AudioPipeline::decodeOutput(const QString& file, const MediaSource& verified, OutputFormat format,
                            double duration, double rate, int channels, bool measure,
                            StreamedOutputCheck* streamed, const std::stop_token& stop) const {
    if (streamed) {
        // As the decode of the finished file would, at its first block.
        throwIfCancelled(stop);
        // Without a frame count the code falls through to the full decode below. A count of 0 is
        // still a value and goes to the length check.
        if (const std::optional<qint64> frames = streamed->decodedFrames(verified)) {
            OutputValidator::checkLength(*frames, format, duration, rate);
            return measure ? std::optional(streamed->reading()) : std::nullopt;
        }
    }
    // The decode is still needed as validation; its samples just go nowhere.
    if (!measure) {
        OutputValidator::decode(file, verified, format, duration, rate, channels, stop);
        return std::nullopt;
    }
    OutputMeasurement measurement(rate, channels, m_threaded);
    const auto feed = [&](std::span<const float> block) { measurement.add(block); };
    // Fits the validator to the relay's shape. Its 0.0 is a dummy length that is not used, and no
    // progress is reported from here.
    const auto validate = [&](const BlockRelay::Consume& deliver, const ProgressCallback&) {
        OutputValidator::decode(file, verified, format, duration, rate, channels, stop, deliver);
        return 0.0;
    };
    // Validation's decode feeds the measurement.
    BlockRelay::run(m_threaded, validate, feed, [](const PipelineProgress&) {});
    // Read only after the relay has returned, when the whole file has been fed in.
    return measurement.reading();
}
