#pragma once

#include "PipelineProgress.h"

#include <cstddef>
#include <functional>
#include <span>

// Lets a producer of sample blocks (a decoder, the PCM assembly) run on a thread of its own
// while the calling thread consumes what it emits. Blocks and progress reports reach the caller
// in the order they were emitted, through a queue of a few blocks, so memory stays flat and the
// caller sees exactly the calls a direct run would make. The first failure in that order ends
// both sides and is rethrown on the calling thread; a failing consumer stops the producer at its
// next emission.
class BlockRelay {
public:
    using Consume = std::function<void(std::span<const float>)>;
    using Produce = std::function<double(const Consume& consume, const ProgressCallback& progress)>;

    // Returns what `produce` returned. When `threaded` is false everything runs on the calling
    // thread, with `consume` and `progress` handed straight to `produce`.
    static double run(bool threaded, const Produce& produce, const Consume& consume,
                      const ProgressCallback& progress);

    // Blocks waiting in the queue at most.
    static constexpr std::size_t capacity = 8;
};
