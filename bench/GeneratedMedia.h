#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Benchmark inputs made with the ffmpeg tool: pink noise in one channel and a 330 Hz tone in the
// other, stereo at 44.1 kHz, encoded as each input asks.
namespace GeneratedMedia {

struct Wanted {
    QString label;
    double seconds = 0;
    QStringList codec; // the ffmpeg options that choose the encoder
    QString name;      // file name, extension included
};

struct Input {
    QString label;
    QString path;
    double seconds = 0;
};

// Encodes every input at once into the folder; throws std::runtime_error with ffmpeg's message.
std::vector<Input> make(const QString& folder, const std::vector<Wanted>& wanted);

} // namespace GeneratedMedia
