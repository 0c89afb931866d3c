/*
 * Checks how loudness is measured and how a gain is derived from the measurement. The gain tests
 * build a LoudnessReading by hand and need no audio, while the others feed generated samples to a
 * meter in blocks and then ask for its reading. Absent values matter throughout: a reading holds
 * optionals, and the gain rules treat a missing loudness or true peak differently from a low one.
 * The last test compares two SplitLoudnessMeter objects given identical blocks and accepts no
 * rounding difference.
 */
#include "LoudnessMeter.h"
#include "NormalisationGain.h"
#include "SplitLoudnessMeter.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

class LoudnessTest : public QObject {
    Q_OBJECT

private slots:
    void gainRules_data();
    void gainRules();
    void sineReadsItsKnownLoudness();
    void silenceGivesAnEmptyReading();
    void splitMeterReadsTheSame_data();
    void splitMeterReadsTheSame();
};

void LoudnessTest::gainRules_data() {
    QTest::addColumn<double>("target"); // NaN: no target
    QTest::addColumn<bool>("peakNormalize");
    QTest::addColumn<double>("lufs");     // NaN: not measured
    QTest::addColumn<double>("truePeak"); // linear; 0: none measured
    QTest::addColumn<float>("samplePeak");
    QTest::addColumn<double>("expected");

    const double none = std::nan("");
    // Going from -20 to -16 LUFS takes +4 dB, and 10^(4/20) = 1.584893. The peak would reach 0.79,
    // below the ceiling of -1 dB, or 0.89125.
    QTest::newRow("target below ceiling") << -16.0 << false << -20.0 << 0.5 << 0.5f << 1.584893;
    // The target asks for +14 dB, a factor of 5.01, but the ceiling allows 0.89125 / 0.9 = 0.990,
    // so the result is even a slight cut.
    QTest::newRow("ceiling wins") << -16.0 << false << -30.0 << 0.9 << 0.9f << 0.990;
    // The target asks for +50 dB and the ceiling would allow a factor of 891; the cap holds it at
    // 40 dB, a factor of 100.
    QTest::newRow("40 dB cap") << -10.0 << false << -60.0 << 0.001 << 0.001f << 100.0;
    // Without a true peak the ceiling cannot be checked, so a cut of 6 dB goes through, while the
    // lift of 4 dB in the next row is dropped.
    QTest::newRow("no true peak only lowers") << -16.0 << false << -10.0 << 0.0 << 0.0f << 0.501187;
    QTest::newRow("no true peak never lifts") << -16.0 << false << -20.0 << 0.0 << 0.0f << 1.0;
    // 0.89125 / 0.5 = 1.7825: with no target, the peak itself is brought to the ceiling.
    QTest::newRow("peak 0.5") << none << true << -20.0 << 0.5 << 0.5f << 1.7825;
    QTest::newRow("peak capped") << none << true << -20.0 << 0.001 << 0.001f << 100.0;
    // A peak this small counts as silence and is left alone instead of being raised to the cap.
    QTest::newRow("peak below floor") << none << true << none << 0.0 << 0.0000005f << 1.0;
    QTest::newRow("unmeasurable loudness, no peak rule")
        << -16.0 << false << none << 0.0 << 0.5f << 1.0;
    // Only the sample peak is known here, so the peak rule works from that.
    QTest::newRow("unmeasurable loudness falls back to peak")
        << -16.0 << true << none << 0.0 << 0.5f << 1.7825;
    QTest::newRow("nothing asked") << none << false << -20.0 << 0.5 << 0.5f << 1.0;
}

void LoudnessTest::gainRules() {
    QFETCH(double, target);
    QFETCH(bool, peakNormalize);
    QFETCH(double, lufs);
    QFETCH(double, truePeak);
    QFETCH(float, samplePeak);
    QFETCH(double, expected);

    LoudnessReading reading;
    if (!std::isnan(lufs))
        reading.integratedLUFS = lufs;
    if (truePeak > 0)
        reading.truePeakDB = 20 * std::log10(truePeak);
    const auto targetLUFS = std::isnan(target) ? std::nullopt : std::optional<double>(target);

    QCOMPARE_LE(
        std::fabs(normalisationGain(targetLUFS, peakNormalize, reading, samplePeak) - expected),
        0.001);
}

void LoudnessTest::sineReadsItsKnownLoudness() {
    // A 997 Hz sine at -20 dBFS in both channels reads -20 LUFS (the reference calibration).
    constexpr int rate = 48000;
    LoudnessMeter meter(rate, 2);
    std::vector<float> block(2 * 4800);
    // One pass adds 4800 frames, a tenth of a second, so 50 passes give 5 s.
    for (int second = 0; second < 50; ++second) {
        for (std::size_t frame = 0; frame < block.size() / 2; ++frame) {
            // Time counts from the start of the whole signal, which keeps the sine continuous from
            // block to block: pass 1 starts at frame 4800, or 0.1 s.
            const double t = double(second * 4800 + frame) / rate;
            block[2 * frame] = block[2 * frame + 1] =
                float(0.1 * std::sin(2 * std::numbers::pi * 997 * t));
        }
        meter.add(block);
    }
    const LoudnessReading reading = meter.reading();
    QVERIFY(reading.integratedLUFS);
    QVERIFY(reading.truePeakDB);
    // Each channel has a mean square of 0.1² / 2 = 0.005. The two add up to 0.01, which is -20 dB.
    QCOMPARE_LE(std::fabs(*reading.integratedLUFS - -20.0), 0.1);
    QCOMPARE_LE(std::fabs(*reading.truePeakDB - -20.0), 0.5);
}

void LoudnessTest::silenceGivesAnEmptyReading() {
    LoudnessMeter meter(44100, 1);
    // Three seconds are far longer than a 400 ms gating block, so the reading is empty because of
    // the silence and not for want of audio.
    meter.add(std::vector<float>(44100 * 3, 0.0f));
    const LoudnessReading reading = meter.reading();
    QVERIFY(!reading.integratedLUFS);
    QVERIFY(!reading.truePeakDB);
    // Absent values are left out of the JSON rather than written as null.
    QCOMPARE(encodeDocument(reading), QByteArray("{}"));
}

void LoudnessTest::splitMeterReadsTheSame_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<int>>("blockFrames"); // repeated until the audio is used up
    QTest::newRow("44.1 kHz stereo, decoder-sized blocks") << 44100 << 2 << QList<int>{1152};
    QTest::newRow("48 kHz mono, blocks of 7 frames") << 48000 << 1 << QList<int>{7};
    QTest::newRow("96 kHz stereo, blocks around the filter's memory")
        << 96000 << 2 << QList<int>{3, 40, 1, 25, 24, 26};
    // A block of 0 frames must change nothing. A list needs at least one positive size, or the
    // loop that walks the samples would never end.
    QTest::newRow("44.1 kHz stereo, empty and uneven blocks")
        << 44100 << 2 << QList<int>{0, 4096, 13, 1, 12, 14};
}

// Threads that meter a channel's blocks in turn read exactly what one meter of everything reads,
// also where the loudest inter-sample peak straddles the blocks of two threads.
void LoudnessTest::splitMeterReadsTheSame() {
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QList<int>, blockFrames);
    // Noise with full-scale steps of alternating sign, whose true peaks lie between samples.
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    std::vector<float> samples(std::size_t(rate) * std::size_t(channels) * 2);
    // The first three of every 997 frames form the steps. In mono i % 2 flips the sign from frame
    // to frame; in stereo it is the channel, so left holds -0.95 and right 0.95. As 997 is prime,
    // the steps drift through the repeating blocks instead of keeping one place in them.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            (i / std::size_t(channels)) % 997 < 3 ? (i % 2 ? 0.95f : -0.95f) : noise(random);

    SplitLoudnessMeter one(rate, channels, false);
    SplitLoudnessMeter split(rate, channels, true);
    std::size_t at = 0;
    for (qsizetype block = 0; at < samples.size(); ++block) {
        // Multiplying by the channel count keeps whole frames together, and the minimum shortens
        // the last block to what is left.
        const std::size_t size =
            std::min(samples.size() - at,
                     std::size_t(blockFrames[block % blockFrames.size()]) * std::size_t(channels));
        // The span owns nothing. The vector is not resized after this and, being declared before
        // the meters, outlives them.
        const std::span<const float> part(samples.data() + at, size);
        one.add(part);
        split.add(part);
        at += size;
    }
    const LoudnessReading expected = one.reading();
    // Proves that the signal does what the test needs: its peak lies above the largest sample,
    // 0.95 or -0.45 dB, and so between samples. It also guards the dereference in the message
    // below.
    QVERIFY(expected.truePeakDB && *expected.truePeakDB > 20 * std::log10(0.95));
    const LoudnessReading got = split.reading();
    // Equality is exact, and 17 significant digits are enough to show a difference in the last bit
    // of a double.
    QVERIFY2(got == expected,
             qPrintable(QString::asprintf("true peak %.17g dB against %.17g dB",
                                          got.truePeakDB.value_or(NAN), *expected.truePeakDB)));
}

QTEST_GUILESS_MAIN(LoudnessTest)
#include "tst_loudness.moc"
