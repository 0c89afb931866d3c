#pragma once

#include <functional>
#include <limits>
#include <vector>

// Wall-clock and processor time of one piece of work. Ratios use processor time (user and
// system), which holds steady when other programs load the machine.
struct Timing {
    double wall = std::numeric_limits<double>::infinity();
    double cpu = std::numeric_limits<double>::infinity();

    static Timing measure(const std::function<void()>& work);
    static Timing best(const Timing& a, const Timing& b);
};

// The middle value; the mean of the two middle ones for an even count.
double median(std::vector<double> values);
