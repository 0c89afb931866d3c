#pragma once

#include "AssemblyPlan.h"
#include "PipelineProgress.h"

#include <functional>
#include <span>
#include <vector>

// Joins the decoded blocks of a job's sources into one run of frames: per-source gain and
// fades, the common gain, clamping, crossfades or gaps between sources, throttled progress
// and the end check. Blocks are pushed in output order; finished runs go to `consume`.
class PCMAssembler {
public:
    using Consume = std::function<void(std::span<const float>)>;

    PCMAssembler(const AssemblyPlan& plan, double rate, int channels, float masterGain,
                 bool limitSamples, Consume consume, ProgressCallback progress);

    void beginSource(int index);
    // The block is processed in place; it must hold whole frames.
    void addBlock(std::vector<float>& block);
    void endSource();
    // Returns the seconds handed to `consume`.
    double finish();

private:
    void process(std::span<float> block);
    void mixCrossfade(std::vector<float>& block);
    void holdBack(std::span<const float> block);
    void write(std::span<const float> samples);
    void reportProgress();

    const AssemblyPlan& m_plan;
    double m_rate;
    int m_channels;
    float m_masterGain;
    bool m_limitSamples;
    Consume m_consume;
    ProgressCallback m_progress;
    qint64 m_crossSamples;

    qint64 m_written = 0;
    qint64 m_lastProgress = 0;
    std::vector<float> m_tail;

    int m_source = -1;
    float m_sourceGain = 1;
    double m_inCap = 0;
    double m_outCap = 0;
    qint64 m_sourceFrame = 0;
    std::vector<float> m_pending;
    std::size_t m_pendingStart = 0; // samples of m_pending already written
    std::vector<float> m_head;
    bool m_needsCross = false;
    bool m_crossDone = false;
};
