#include "SplitLoudnessMeter.h"

#include "AudioError.h"
#include "BoundedQueue.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

constexpr std::size_t queuedBlocks = 8;

} // namespace

// The true peak of one channel, metered on its own thread.
class SplitLoudnessMeter::Channel {
public:
    explicit Channel(double rate)
        : m_meter(rate, 1, LoudnessMeter::Measures::truePeak), m_thread([this] { meter(); }) {}
    ~Channel() { finish(); }

    void add(std::vector<float> samples) { m_queue.push(std::move(samples)); }

    // Waits until every queued block is metered.
    void finish() {
        m_queue.close();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool failed() const { return m_failed; }
    double truePeak() const { return m_meter.truePeak(); }

private:
    void meter() {
        while (auto block = m_queue.take()) {
            if (m_failed)
                continue;
            try {
                m_meter.add(*block);
            } catch (const AudioError&) {
                m_failed = true;
            }
        }
    }

    LoudnessMeter m_meter;
    BoundedQueue<std::vector<float>> m_queue{queuedBlocks};
    std::atomic<bool> m_failed = false;
    std::jthread m_thread; // last: starts once the rest exists
};

SplitLoudnessMeter::SplitLoudnessMeter(double rate, int channels, bool split)
    : m_meter(rate, channels,
              split ? LoudnessMeter::Measures::loudness : LoudnessMeter::Measures::everything) {
    if (!split)
        return;
    for (int channel = 0; channel < channels; ++channel)
        m_channels.push_back(std::make_unique<Channel>(rate));
}

SplitLoudnessMeter::~SplitLoudnessMeter() = default;

void SplitLoudnessMeter::add(std::span<const float> samples) {
    const std::size_t count = m_channels.size();
    for (std::size_t channel = 0; channel < count; ++channel) {
        std::vector<float> own(samples.size() / count);
        for (std::size_t i = 0; i < own.size(); ++i)
            own[i] = samples[i * count + channel];
        m_channels[channel]->add(std::move(own));
    }
    m_meter.add(samples);
    throwIfAnyFailed();
}

LoudnessReading SplitLoudnessMeter::reading() {
    double peak = m_meter.truePeak();
    for (const auto& channel : m_channels) {
        channel->finish();
        peak = std::max(peak, channel->truePeak());
    }
    throwIfAnyFailed();
    return LoudnessMeter::readingOf(m_meter.integratedLoudness(), peak);
}

void SplitLoudnessMeter::throwIfAnyFailed() const {
    if (std::any_of(m_channels.begin(), m_channels.end(),
                    [](const auto& channel) { return channel->failed(); }))
        throw AudioError(AudioError::Code::corrupt);
}
