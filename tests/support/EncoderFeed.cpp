/*
 * Drives an AudioEncoder for tests, by feeding it long audio in pieces or by using it again after
 * finish().
 */
#include "EncoderFeed.h"

#include "AudioError.h"
#include "TestFiles.h"
#include "Tone.h"

#include <QTest>

#include <algorithm>
#include <span>

void writeInChunks(AudioEncoder& encoder, const std::vector<float>& samples, int channels) {
    constexpr std::size_t chunkFrames = 4096;
    const std::span<const float> all(samples);
    const std::size_t chunk = chunkFrames * std::size_t(channels);
    // The step is a whole number of frames, so no frame is split. In mono, 10,000 samples go out
    // as 4,096, 4,096 and 1,808.
    for (std::size_t at = 0; at < all.size(); at += chunk)
        encoder.write(all.subspan(at, std::min(all.size() - at, chunk)));
}

void verifyFinishIsFinal(AudioEncoder& encoder, const QString& path) {
    encoder.write(makeTone(4096, 1, 44100, 440, 0.5f));
    encoder.finish();
    const QByteArray written = TestFiles::read(path);
    encoder.finish();
    QCOMPARE(TestFiles::read(path), written);
    // Only AudioError is caught here; any other exception passes to the caller.
    try {
        encoder.write(makeTone(4096, 1, 44100, 440, 0.5f));
        QFAIL("write after finish succeeded");
    } catch (const AudioError& error) {
        QCOMPARE(error.code(), AudioError::Code::encode);
    }
}
