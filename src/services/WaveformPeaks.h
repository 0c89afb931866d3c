#pragma once

#include <QList>

#include <optional>
#include <span>

// The peak row of one track, filled as its frames arrive: a fixed number of bins over the
// track's expected length, each the largest finite sample magnitude of its slice over all
// channels, and the rule that spaces the reports of the part already final.
class WaveformPeaks {
public:
    static constexpr qint64 bins = 8192;

    // The track's duration in seconds and rate in Hz, as the probe recorded them.
    WaveformPeaks(double duration, double rate);

    // Takes the next chunk of interleaved whole frames. When a report is due, returns how many
    // leading bins are final (at least 1).
    std::optional<qsizetype> add(std::span<const float> samples, int channels);

    // Frames read between two reports: about a twentieth of the track, 1 to 10 seconds.
    qint64 threshold() const { return m_threshold; }
    const QList<float>& peaks() const { return m_peaks; }

    // The row at 512, 2,048 and 8,192 values, each value the largest of its slice of the row.
    QList<QList<float>> levels() const;

private:
    qint64 binOf(qint64 frame) const;

    QList<float> m_peaks;
    qint64 m_expected;
    qint64 m_threshold;
    qint64 m_frame = 0;
    qint64 m_reported = 0;
};
