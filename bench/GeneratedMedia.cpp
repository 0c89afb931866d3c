/*
 * Runs one ffmpeg process per wanted input, all side by side, then collects them in the order
 * asked for. The first failure throws.
 */
#include "GeneratedMedia.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <stdexcept>

namespace GeneratedMedia {

namespace {

std::unique_ptr<QProcess> startEncode(const QString& folder, const Wanted& input) {
    const QString length = QString::number(input.seconds);
    auto process = std::make_unique<QProcess>();
    // The output is given as a bare file name, so this is what places it in the folder; make()
    // joins the two again for the path it returns.
    process->setWorkingDirectory(folder);
    // Without ffmpeg in the PATH the process does not start, and the wait in make() reports that
    // as a failure.
    process->start(
        QStandardPaths::findExecutable("ffmpeg"),
        QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=" + length, "-f",
                    "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=" + length,
                    "-filter_complex", "[0:a][1:a]join=inputs=2:channel_layout=stereo"} +
            input.codec + QStringList{input.name});
    return process;
}

} // namespace

std::vector<Input> make(const QString& folder, const std::vector<Wanted>& wanted) {
    std::vector<std::unique_ptr<QProcess>> encodes;
    for (const Wanted& input : wanted)
        encodes.push_back(startEncode(folder, input));
    std::vector<Input> inputs;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        QProcess& process = *encodes[i];
        // -1 lifts QProcess's default limit of 30 seconds, which a long encode could exceed.
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            throw std::runtime_error("ffmpeg could not make " + wanted[i].name.toStdString() +
                                     ": " + process.readAllStandardError().toStdString());
        inputs.push_back(
            {wanted[i].label, QDir(folder).filePath(wanted[i].name), wanted[i].seconds});
    }
    return inputs;
}

} // namespace GeneratedMedia
