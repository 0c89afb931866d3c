#include "SplitLoudnessMeter.h"

#include "AudioError.h"
#include "BoundedQueue.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

constexpr std::size_t queuedBlocks = 8;
// Threads sharing one channel's true peak, block by block.
constexpr std::size_t workersPerChannel = 2;
// libebur128's oversampling filter is a FIR whose output depends on its last 13 input samples
// (25 at 96 kHz and above); a meter fed these before a block meters the block exactly as one
// meter fed everything would.
constexpr std::size_t filterMemory = 32;

} // namespace

// A share of one channel's true peak, metered on its own thread. Each block comes with the
// samples before it (the lead), which refill the filter but are not counted: their peaks belong
// to the block another worker metered.
class SplitLoudnessMeter::PeakWorker {
public:
    explicit PeakWorker(double rate)
        : m_meter(rate, 1, LoudnessMeter::Measures::truePeak), m_thread([this] { meter(); }) {}
    ~PeakWorker() { finish(); }

    void add(std::vector<float> lead, std::vector<float> block) {
        m_queue.push({std::move(lead), std::move(block)});
    }

    // Waits until every queued block is metered.
    void finish() {
        m_queue.close();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool failed() const { return m_failed; }
    // Only after finish().
    double truePeak() const { return m_peak; }

private:
    struct Block {
        std::vector<float> lead;
        std::vector<float> samples;
    };

    void meter() {
        while (auto block = m_queue.take()) {
            if (m_failed)
                continue;
            try {
                m_meter.add(block->lead);
                m_meter.add(block->samples);
                m_peak = std::max(m_peak, m_meter.lastAddTruePeak());
            } catch (const AudioError&) {
                m_failed = true;
            }
        }
    }

    LoudnessMeter m_meter;
    BoundedQueue<Block> m_queue{queuedBlocks};
    double m_peak = 0;
    std::atomic<bool> m_failed = false;
    std::jthread m_thread; // last: starts once the rest exists
};

SplitLoudnessMeter::SplitLoudnessMeter(double rate, int channels, bool split)
    : m_meter(rate, channels,
              split ? LoudnessMeter::Measures::loudness : LoudnessMeter::Measures::everything) {
    if (!split)
        return;
    for (int channel = 0; channel < channels; ++channel) {
        m_leads.emplace_back(filterMemory, 0.0f); // a fresh filter remembers silence
        auto& workers = m_workers.emplace_back();
        for (std::size_t i = 0; i < workersPerChannel; ++i)
            workers.push_back(std::make_unique<PeakWorker>(rate));
    }
}

SplitLoudnessMeter::~SplitLoudnessMeter() = default;

void SplitLoudnessMeter::add(std::span<const float> samples) {
    const std::size_t count = m_workers.size();
    for (std::size_t channel = 0; channel < count; ++channel) {
        std::vector<float> own(samples.size() / count);
        for (std::size_t i = 0; i < own.size(); ++i)
            own[i] = samples[i * count + channel];

        std::vector<float>& lead = m_leads[channel];
        std::vector<float> nextLead(
            lead.begin() + std::ptrdiff_t(std::min(own.size(), lead.size())), lead.end());
        nextLead.insert(nextLead.end(),
                        own.end() - std::ptrdiff_t(std::min(own.size(), filterMemory)), own.end());
        m_workers[channel][m_turn]->add(std::exchange(lead, std::move(nextLead)), std::move(own));
    }
    if (count > 0)
        m_turn = (m_turn + 1) % workersPerChannel;
    m_meter.add(samples);
    throwIfAnyFailed();
}

LoudnessReading SplitLoudnessMeter::reading() {
    double peak = m_meter.truePeak();
    for (const auto& workers : m_workers) {
        for (const auto& worker : workers) {
            worker->finish();
            peak = std::max(peak, worker->truePeak());
        }
    }
    throwIfAnyFailed();
    return LoudnessMeter::readingOf(m_meter.integratedLoudness(), peak);
}

void SplitLoudnessMeter::throwIfAnyFailed() const {
    for (const auto& workers : m_workers) {
        if (std::any_of(workers.begin(), workers.end(),
                        [](const auto& worker) { return worker->failed(); }))
            throw AudioError(AudioError::Code::corrupt);
    }
}
