#include "BlockRelay.h"

#include "BoundedQueue.h"

#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Thrown into the producer once the consumer has given up; nobody sees it.
struct Abandoned {};

struct Item {
    std::vector<float> block;
    std::optional<PipelineProgress> report;
};

} // namespace

double BlockRelay::run(bool threaded, const Produce& produce, const Consume& consume,
                       const ProgressCallback& progress) {
    if (!threaded)
        return produce(consume, progress);

    BoundedQueue<Item> queue(capacity);
    // Written by the producer before it closes the queue, read after the last take().
    double result = 0;
    std::exception_ptr error;
    const auto push = [&](Item item) {
        if (!queue.push(std::move(item)))
            throw Abandoned();
    };
    const Consume deliverBlock = [&](std::span<const float> block) {
        push(Item{std::vector<float>(block.begin(), block.end()), std::nullopt});
    };
    const ProgressCallback deliverReport = [&](const PipelineProgress& report) {
        push(Item{{}, report});
    };
    {
        // Joined before the queue goes away, also when the consumer throws: it abandons the
        // queue first, so a producer waiting for room gives up.
        struct Producer {
            BoundedQueue<Item>& queue;
            std::jthread thread;
            ~Producer() {
                queue.abandon();
                thread.join();
            }
        } producer{queue, std::jthread([&] {
                       try {
                           result = produce(deliverBlock, deliverReport);
                       } catch (...) {
                           error = std::current_exception();
                       }
                       queue.close();
                   })};
        while (auto item = queue.take()) {
            if (item->report)
                progress(*item->report);
            else
                consume(item->block);
        }
    }
    if (error)
        std::rethrow_exception(error);
    return result;
}
