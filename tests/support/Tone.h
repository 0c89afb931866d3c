#pragma once

#include <QtGlobal>

#include <vector>

// Interleaved sine frames; channel c has amplitude / (c + 1), so a swapped or mixed channel shows.
std::vector<float> makeTone(qint64 frames, int channels, double rate, double frequency,
                            float amplitude);

// Root mean square of one channel of interleaved samples.
double channelRms(const std::vector<float>& samples, int channels, int channel);
