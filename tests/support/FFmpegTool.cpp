/*
 * Runs the command-line tools as child processes, with one shared helper that waits for the end
 * and turns each kind of failure into an exception.
 */
#include "FFmpegTool.h"

#include <QProcess>

#include <stdexcept>

namespace {

QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false when the program could not start or is still running after 60
    // seconds. The exit code means something only after a normal exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ") + process.errorString() +
                                  QLatin1Char('\n') +
                                  QString::fromLocal8Bit(process.readAllStandardError()))
                                     .toStdString());
    return process.readAllStandardOutput();
}

} // namespace

QByteArray FFmpegTool::ffmpeg(const QStringList& arguments) {
    // With -y an existing output file is overwritten without a question that nobody would answer.
    return run(QStringLiteral("ffmpeg"),
               QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                   arguments);
}

QByteArray FFmpegTool::ffprobe(const QStringList& arguments) {
    return run(QStringLiteral("ffprobe"),
               QStringList{QStringLiteral("-v"), QStringLiteral("error")} + arguments);
}
