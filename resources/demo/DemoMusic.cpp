// Writes "Brevanta Demo.wav": six seconds of music synthesised here (a plucked melody over soft
// chords and a bass line), so the demo carries no third-party material. Run by the build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double beat = 0.375; // seconds: 160 beats a minute
constexpr int beatsPerChord = 4;

double frequency(int midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// A plucked string (Karplus-Strong): a burst of noise filtered around a delay line.
void pluck(std::vector<double>& out, double start, int note, double gain, std::mt19937& noise) {
    const auto period = static_cast<std::size_t>(std::lround(rate / frequency(note)));
    std::uniform_real_distribution<double> burst(-1.0, 1.0);
    std::vector<double> line(period);
    for (double& sample : line)
        sample = burst(noise);
    const auto first = static_cast<std::size_t>(start * rate);
    const std::size_t length = std::min<std::size_t>(rate * 3 / 2, out.size() - first);
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t at = i % period;
        const double next = line[(i + 1) % period];
        out[first + i] += gain * line[at];
        line[at] = 0.497 * (line[at] + next);
    }
}

// A soft chord tone that swells in and fades out over its span.
void pad(std::vector<double>& out, double start, double span, int note, double gain) {
    const auto first = static_cast<std::size_t>(start * rate);
    const auto length = static_cast<std::size_t>(span * rate);
    const double step = 2 * std::numbers::pi * frequency(note) / rate;
    for (std::size_t i = 0; i < length && first + i < out.size(); ++i) {
        const double t = double(i) / double(length);
        const double envelope = std::sin(std::numbers::pi * t);
        const double tone = std::sin(step * double(i)) + 0.3 * std::sin(2 * step * double(i));
        out[first + i] += gain * envelope * envelope * tone;
    }
}

void writeLittleEndian(std::ofstream& file, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        file.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: brevanta-demo-music OUTPUT.wav\n";
        return 2;
    }
    // C, G, A minor, F: root notes of the chords, with their triads.
    const int roots[] = {48, 43, 45, 41};
    const int triads[][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
    const int melody[] = {72, 76, 79, 76, 74, 71, 74, 79, 76, 72, 69, 72, 77, 76, 72, 72};
    const double length = beat * beatsPerChord * 4 + 0.5;
    std::vector<double> left(std::size_t(length * rate)), right(left.size());
    std::mt19937 noise(2026);

    for (int chord = 0; chord < 4; ++chord) {
        const double start = chord * beatsPerChord * beat;
        for (int tone : triads[chord]) {
            pad(left, start, beatsPerChord * beat + 0.3, tone, 0.045);
            pad(right, start, beatsPerChord * beat + 0.3, tone, 0.045);
        }
        for (int b = 0; b < beatsPerChord; b += 2) {
            pluck(left, start + b * beat, roots[chord], 0.35, noise);
            pluck(right, start + b * beat, roots[chord], 0.35, noise);
        }
    }
    for (int i = 0; i < 16; ++i) {
        // The melody leans left, its echo answers on the right.
        pluck(left, i * beat, melody[i], 0.3, noise);
        pluck(right, i * beat + 0.09, melody[i], 0.16, noise);
    }

    double peak = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    const double scale = 0.8 * 32767 / peak;
    const std::size_t fadeFrames = rate / 4;

    std::ofstream file(argv[1], std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(left.size() * 4);
    file.write("RIFF", 4);
    writeLittleEndian(file, 36 + dataBytes, 4);
    file.write("WAVEfmt ", 8);
    writeLittleEndian(file, 16, 4);
    writeLittleEndian(file, 1, 2); // PCM
    writeLittleEndian(file, 2, 2);
    writeLittleEndian(file, rate, 4);
    writeLittleEndian(file, rate * 4, 4);
    writeLittleEndian(file, 4, 2);
    writeLittleEndian(file, 16, 2);
    file.write("data", 4);
    writeLittleEndian(file, dataBytes, 4);
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double fade = std::min(1.0, double(left.size() - i) / double(fadeFrames));
        for (double sample : {left[i], right[i]})
            writeLittleEndian(file, static_cast<std::uint16_t>(std::lround(sample * scale * fade)),
                              2);
    }
    return file ? 0 : 1;
}
