#pragma once

#include "PCMStream.h"

#include <memory>

namespace soundtouch {
class SoundTouch;
}

// Plays another stream faster or slower without changing its pitch (SoundTouch's time
// stretch), in the same rate and channel count.
class StretchedPCMStream : public PCMStream {
public:
    // tempo 2 gives half as many frames, 0.5 twice as many.
    StretchedPCMStream(std::unique_ptr<PCMStream> source, double tempo);
    ~StretchedPCMStream() override;

    double rate() const override { return m_source->rate(); }
    int channels() const override { return m_source->channels(); }
    std::optional<std::vector<float>> next() override;

private:
    std::unique_ptr<PCMStream> m_source;
    std::unique_ptr<soundtouch::SoundTouch> m_stretch;
    bool m_flushed = false;
};
