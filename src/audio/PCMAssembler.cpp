/*
 * Shapes each source's samples and joins the sources without knowing in advance which block is a
 * source's last. The calls run beginSource(), addBlock() for its blocks and endSource() for each
 * source in plan order, then finish() once. Where a crossfade is planned, the last stretch of a
 * source is held in m_pending, passes to m_tail at endSource() and is mixed with the next source's
 * opening, gathered in m_head. Output goes through write(), whose frame count drives progress and
 * the final length check.
 */
#include "PCMAssembler.h"

#include "AudioError.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 silenceBlockFrames = 4096;
constexpr double progressCeiling = 0.94;

} // namespace

// The plan is kept by reference, so it must outlive the assembler.
PCMAssembler::PCMAssembler(const AssemblyPlan& plan, double rate, int channels, float masterGain,
                           bool limitSamples, Consume consume, ProgressCallback progress)
    : m_plan(plan), m_rate(rate), m_channels(channels), m_masterGain(masterGain),
      m_limitSamples(limitSamples), m_consume(std::move(consume)), m_progress(std::move(progress)),
      m_crossSamples(plan.crossFrames * channels) {}

void PCMAssembler::beginSource(int index) {
    m_source = index;
    const ConversionRecipe& clip = m_plan.clips[index];
    // Decibels become a factor: -6 dB gives about 0.501, times the master gain.
    m_sourceGain = m_masterGain * float(std::pow(10.0, clip.gainDB / 20.0));
    // No fade is longer than half of the source's kept length.
    const double half = double(m_plan.lengths[index]) / m_rate * 0.5;
    // A 3 s fade on a 4 s source is cut to 2 s, so fade-in and fade-out never overlap.
    m_inCap = std::min(half, clip.fadeIn);
    m_outCap = std::min(half, clip.fadeOut);
    m_sourceFrame = 0;
    m_pending.clear();
    m_pendingStart = 0;
    m_head.clear();
    m_needsCross = index > 0 && m_plan.crossFrames >= 1;
    m_crossDone = false;
}

void PCMAssembler::addBlock(std::vector<float>& block) {
    process(block);
    m_sourceFrame += qint64(block.size()) / m_channels;
    if (m_needsCross && !m_crossDone) {
        m_head.insert(m_head.end(), block.begin(), block.end());
        // Until the opening covers the whole crossfade, nothing of this source can be written.
        if (qint64(m_head.size()) < m_crossSamples)
            return;
        mixCrossfade(block);
    }
    holdBack(block);
    reportProgress();
}

void PCMAssembler::process(std::span<float> block) {
    const qint64 length = m_plan.lengths[m_source];
    const bool fades = m_inCap > 0 || m_outCap > 0;
    const std::size_t frames = block.size() / std::size_t(m_channels);
    for (std::size_t f = 0; f < frames; ++f) {
        float factor = 1;
        if (fades) {
            const qint64 t = m_sourceFrame + qint64(f);
            double fade = 1;
            if (m_inCap > 0)
                fade = std::min(fade, (double(t) / m_rate) / m_inCap);
            if (m_outCap > 0)
                fade = std::min(fade, (double(length - t) / m_rate) / m_outCap);
            // Frames past the planned length make the fade-out negative, and zero keeps them from
            // coming back with inverted sign.
            factor = fade >= 0 ? float(fade) : 0.0f;
        }
        for (int c = 0; c < m_channels; ++c) {
            float& sample = block[f * std::size_t(m_channels) + std::size_t(c)];
            if (!std::isfinite(sample))
                throw AudioError(AudioError::Code::corrupt);
            float y = (m_sourceGain * sample) * factor;
            if (m_limitSamples)
                y = std::clamp(y, -1.0f, 1.0f);
            sample = y;
        }
    }
}

void PCMAssembler::mixCrossfade(std::vector<float>& block) {
    // The previous source must have left a full crossfade; a shorter tail would be indexed past
    // its end.
    if (qint64(m_tail.size()) != m_crossSamples)
        throw AudioError(AudioError::Code::validation);
    const float span = float(std::max<qint64>(m_plan.crossFrames - 1, 1));
    for (qint64 k = 0; k < m_crossSamples; ++k) {
        // The integer division gives all channels of a frame one weight; with 5 crossfade frames
        // the weights run 0, 0.25, 0.5, 0.75, 1.
        const float w = float(k / m_channels) / span;
        m_tail[k] = m_head[k] * w + m_tail[k] * (1 - w);
    }
    write(m_tail);
    m_tail.clear();
    // What the opening held beyond the crossfade goes on as an ordinary block, possibly an empty
    // one.
    block.assign(m_head.begin() + m_crossSamples, m_head.end());
    m_head.clear();
    m_crossDone = true;
}

void PCMAssembler::holdBack(std::span<const float> block) {
    const bool last = m_source == int(m_plan.lengths.size()) - 1;
    const std::size_t keep = last ? 0 : std::size_t(m_crossSamples);
    if (keep == 0 && m_pending.size() == m_pendingStart) {
        write(block); // nothing held: skip the copy
        return;
    }
    m_pending.insert(m_pending.end(), block.begin(), block.end());
    const std::size_t live = m_pending.size() - m_pendingStart;
    // With 100 samples to keep and 250 live, the first 150 are written.
    if (live > keep) {
        write(std::span(m_pending).subspan(m_pendingStart, live - keep));
        m_pendingStart += live - keep;
    }
    // Drop the written prefix once it outweighs what is held, so each sample moves O(1) times.
    if (m_pendingStart > keep) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_pendingStart));
        m_pendingStart = 0;
    }
}

void PCMAssembler::write(std::span<const float> samples) {
    if (samples.empty())
        return;
    m_consume(samples);
    m_written += qint64(samples.size()) / m_channels;
}

void PCMAssembler::reportProgress() {
    if (m_written - m_lastProgress <= qint64(std::trunc(m_rate * 0.25)))
        return;
    // With half of the planned frames written, the fraction is 0.47.
    const double fraction =
        std::min(double(m_written) / double(m_plan.totalFrames) * progressCeiling, progressCeiling);
    m_progress(PipelineProgress{JobState::converting, fraction});
    m_lastProgress = m_written;
}

void PCMAssembler::endSource() {
    // A source shorter than the crossfade never reached mixCrossfade(), so its samples are still
    // in m_head.
    if (m_needsCross && !m_crossDone)
        throw AudioError(AudioError::Code::validation);
    m_tail.assign(m_pending.begin() + std::ptrdiff_t(m_pendingStart), m_pending.end());
    const bool last = m_source == int(m_plan.lengths.size()) - 1;
    if (last || m_plan.gapFrames < 1)
        return;
    const std::vector<float> silence(std::size_t(std::min(m_plan.gapFrames, silenceBlockFrames)) *
                                         std::size_t(m_channels),
                                     0.0f);
    for (qint64 left = m_plan.gapFrames; left > 0;) {
        const qint64 frames = std::min(left, silenceBlockFrames);
        write(std::span(silence).first(std::size_t(frames * m_channels)));
        left -= frames;
    }
}

double PCMAssembler::finish() {
    write(m_tail);
    m_tail.clear();
    // At 48,000 Hz the total may be off by 1,440 frames; the floor of 2 serves very low rates.
    const qint64 tolerance = std::max<qint64>(qint64(std::trunc(m_rate * 0.03)), 2);
    if (std::llabs(m_written - m_plan.totalFrames) > tolerance)
        throw AudioError(AudioError::Code::validation);
    return double(m_written) / m_rate;
}
