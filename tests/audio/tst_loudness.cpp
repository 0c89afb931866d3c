#include "LoudnessMeter.h"
#include "NormalisationGain.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

class LoudnessTest : public QObject {
    Q_OBJECT

private slots:
    void gainRules_data();
    void gainRules();
    void sineReadsItsKnownLoudness();
    void silenceGivesAnEmptyReading();
};

void LoudnessTest::gainRules_data() {
    QTest::addColumn<double>("target"); // NaN: no target
    QTest::addColumn<bool>("peakNormalize");
    QTest::addColumn<double>("lufs");     // NaN: not measured
    QTest::addColumn<double>("truePeak"); // linear; 0: none measured
    QTest::addColumn<float>("samplePeak");
    QTest::addColumn<double>("expected");

    const double none = std::nan("");
    QTest::newRow("target below ceiling") << -16.0 << false << -20.0 << 0.5 << 0.5f << 1.584893;
    QTest::newRow("ceiling wins") << -16.0 << false << -30.0 << 0.9 << 0.9f << 0.990;
    QTest::newRow("40 dB cap") << -10.0 << false << -60.0 << 0.001 << 0.001f << 100.0;
    QTest::newRow("no true peak only lowers") << -16.0 << false << -10.0 << 0.0 << 0.0f << 0.501187;
    QTest::newRow("no true peak never lifts") << -16.0 << false << -20.0 << 0.0 << 0.0f << 1.0;
    QTest::newRow("peak 0.5") << none << true << -20.0 << 0.5 << 0.5f << 1.7825;
    QTest::newRow("peak capped") << none << true << -20.0 << 0.001 << 0.001f << 100.0;
    QTest::newRow("peak below floor") << none << true << none << 0.0 << 0.0000005f << 1.0;
    QTest::newRow("unmeasurable loudness, no peak rule")
        << -16.0 << false << none << 0.0 << 0.5f << 1.0;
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
    for (int second = 0; second < 50; ++second) {
        for (std::size_t frame = 0; frame < block.size() / 2; ++frame) {
            const double t = double(second * 4800 + frame) / rate;
            block[2 * frame] = block[2 * frame + 1] =
                float(0.1 * std::sin(2 * std::numbers::pi * 997 * t));
        }
        meter.add(block);
    }
    const LoudnessReading reading = meter.reading();
    QVERIFY(reading.integratedLUFS);
    QVERIFY(reading.truePeakDB);
    QCOMPARE_LE(std::fabs(*reading.integratedLUFS - -20.0), 0.1);
    QCOMPARE_LE(std::fabs(*reading.truePeakDB - -20.0), 0.5);
}

void LoudnessTest::silenceGivesAnEmptyReading() {
    LoudnessMeter meter(44100, 1);
    meter.add(std::vector<float>(44100 * 3, 0.0f));
    const LoudnessReading reading = meter.reading();
    QVERIFY(!reading.integratedLUFS);
    QVERIFY(!reading.truePeakDB);
    QCOMPARE(encodeDocument(reading), QByteArray("{}"));
}

QTEST_GUILESS_MAIN(LoudnessTest)
#include "tst_loudness.moc"
