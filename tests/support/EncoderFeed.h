#pragma once

#include "AudioEncoder.h"

#include <QString>

#include <vector>

// Hands interleaved samples to an encoder in pieces of 4,096 frames, as a conversion does.
void writeInChunks(AudioEncoder& encoder, const std::vector<float>& samples, int channels);

// Writes a little audio and finishes; then a second finish() must leave the file as it was and
// a later write() must fail with "encode". Failures are recorded on the running test.
void verifyFinishIsFinal(AudioEncoder& encoder, const QString& path);
