#pragma once

#include "AudioEncoder.h"

#include <vector>

// Hands interleaved samples to an encoder in pieces of 4,096 frames, as a conversion does.
void writeInChunks(AudioEncoder& encoder, const std::vector<float>& samples, int channels);
