/*
 * Times a callable by the steady clock and the process's processor clock, and reduces repeated
 * timings to a best or a median. Processor time adds up all threads, so it can exceed wall time.
 */
#include "Timing.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

Timing Timing::measure(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processorSeconds();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processorSeconds() - cpuStart};
}

// Each minimum is taken by itself, so the two may come from different runs. A default Timing is
// infinite and loses to any measurement.
Timing Timing::best(const Timing& a, const Timing& b) {
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

// Needs at least one value. It sorts its own copy, so the caller's order stays.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
