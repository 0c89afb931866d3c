// Exports a library of generated files (a few large, many small) as a ZIP archive and prints the
// export's time against copying the same bytes with cp in the same run, once as cp leaves them
// and once with the copies flushed to the disk as the export flushes its archive, and the
// export's peak memory.
//
//   brevanta-zip-bench [--megabytes N (1024)] [--dir DIR (a temporary folder)]

#include "FFmpegLog.h"
#include "FileDescriptor.h"
#include "PeakMemory.h"
#include "Timing.h"
#include "UuidText.h"
#include "Workspace.h"
#include "ZIPExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 megabyte = 1 << 20;
constexpr int largeFiles = 3;
constexpr qint64 smallFileBytes = 256 * 1024;

// Writes `bytes` of pseudo-random content (nothing a file system could share or compress).
void writeFile(const QString& path, qint64 bytes, quint64 seed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    // Holds 131,072 words, one megabyte, and is refilled before each write so that content does
    // not repeat from one megabyte to the next.
    std::vector<quint64> block(megabyte / sizeof(quint64));
    // Xorshift never leaves a state of zero; the added 1 keeps seed 0 from starting there.
    quint64 state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (qint64 left = bytes; left > 0;) {
        for (quint64& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        // The last piece may be shorter: a 256 KiB file writes just the first quarter of the
        // block.
        const qint64 count = std::min<qint64>(left, megabyte);
        // A short write, as on a full disk, counts as a failure, so the sizes recorded for the
        // library hold.
        if (file.write(reinterpret_cast<const char*>(block.data()), count) != count)
            throw std::runtime_error("cannot write " + path.toStdString());
        left -= count;
    }
}

// A library of about `total` bytes: three large files and the rest in files of 256 KiB.
QList<LibraryItem> makeLibrary(const Workspace& workspace, qint64 total) {
    // With 1,024 MiB the small share is 256 MiB, which makes 1,024 small files, and the large
    // files get 256 MiB each. Integer division drops remainders, so the sum can fall slightly
    // below `total`.
    const qint64 smallShare = total / 4;
    const qint64 largeBytes = (total - smallShare) / largeFiles;
    QList<LibraryItem> items;
    const auto add = [&](qint64 bytes) {
        LibraryItem item;
        item.id = QUuid::createUuid();
        item.fileName =
            QStringLiteral("Track %1-%2.mp3").arg(items.size() + 1).arg(uuidText(item.id).left(8));
        item.bytes = bytes;
        // The seed is the item's position counted from 1, so files differ from each other while a
        // rerun of the same size writes the same bytes.
        writeFile(workspace.outputURL(item), bytes, quint64(items.size()) + 1);
        items.append(item);
    };
    for (int i = 0; i < largeFiles; ++i)
        add(largeBytes);
    for (qint64 i = 0; i < smallShare / smallFileBytes; ++i)
        add(smallFileBytes);
    return items;
}

// Forces every regular file directly in the folder to the disk. fsync works on a descriptor opened
// for reading and covers data another process wrote, here cp.
void flushFiles(const QString& folder) {
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const FileDescriptor file(
            ::open(QFile::encodeName(QDir(folder).filePath(name)).constData(), O_RDONLY));
        if (!file.isOpen() || ::fsync(file.get()) != 0)
            throw std::runtime_error("cannot flush " + name.toStdString());
    }
}

void copyWithCp(const QStringList& files, const QString& folder, bool flush) {
    // Starting from an empty folder makes cp create its files anew each round instead of
    // overwriting the last round's. The folder must exist before cp runs, because several sources
    // need a directory as their target.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess cp;
    cp.start(QStringLiteral("cp"), files + QStringList{folder});
    // The -1 waits without a limit, where the default would give up after 30 seconds on a large
    // library. The wait also fails when cp could not be started.
    if (!cp.waitForFinished(-1) || cp.exitCode() != 0)
        throw std::runtime_error("cp failed: " + cp.readAllStandardError().toStdString());
    if (flush)
        flushFiles(folder);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    quietFFmpegLog();
    qint64 megabytes = 1024;
    QString dir;
    const QStringList arguments = app.arguments();
    // Options are read as pairs of name and value, and a pair with an unknown name is passed over.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--megabytes"))
            megabytes = arguments[i + 1].toLongLong();
        else if (arguments[i] == QLatin1String("--dir"))
            dir = arguments[i + 1];
    }
    // Text that is not a number parses to 0 and ends here as well. At the minimum of 16 the
    // library has 16 small files and three of 4 MiB.
    if (megabytes < 16) {
        std::fprintf(stderr,
                     "usage: brevanta-zip-bench [--megabytes N (at least 16)] [--dir DIR]\n");
        return 2;
    }
    // Library, copies and workspace share this folder, so cp and the export read from the same
    // place. It is declared outside the try block and removes itself when main returns, also after
    // an error.
    QTemporaryDir scratch(dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/brevanta-zip-XXXXXX")
                                        : dir + QStringLiteral("/brevanta-zip-XXXXXX"));
    try {
        const Workspace workspace(scratch.filePath(QStringLiteral("workspace")));
        workspace.prepare();
        const QList<LibraryItem> items = makeLibrary(workspace, megabytes * megabyte);
        QStringList files;
        qint64 total = 0;
        for (const LibraryItem& item : items) {
            files.append(workspace.outputURL(item));
            // Sums the sizes really written, which the rates below are based on, not the size
            // asked for.
            total += item.bytes;
        }
        const QString copies = scratch.filePath(QStringLiteral("copies"));
        // MB here means a million bytes, so 1,024 MiB shows as 1074 MB.
        std::printf("%lld files, %.0f MB\n", qlonglong(items.size()), double(total) / 1e6);

        // Best of three, the three ways taking turns so that a busy moment hurts none alone.
        Timing exported, copied, copiedAndFlushed;
        double peak = 0;
        // Read after the library was made, so it shows the process's peak up to the first round,
        // for comparison with the export's.
        const double before = peakMegabytes();
        for (int round = 0; round < 3; ++round) {
            copied =
                Timing::best(copied, Timing::measure([&] { copyWithCp(files, copies, false); }));
            copiedAndFlushed = Timing::best(
                copiedAndFlushed, Timing::measure([&] { copyWithCp(files, copies, true); }));
            // Done outside the timed work, so neither the export's time nor its peak includes
            // clearing the copies.
            QDir(copies).removeRecursively();
            QString archive;
            // Must come right before the export: the mark only rises until it is reset, and would
            // otherwise carry over earlier work. cp runs as its own process and does not count
            // towards it.
            resetPeak();
            exported = Timing::best(exported, Timing::measure([&] {
                                        archive =
                                            ZIPExporter().exportItemsNow(items, workspace, {});
                                    }));
            // Each reset forgets the previous round, so the highest of the three is kept here.
            // Unlike the times, the memory figure is the worst round, not the best.
            peak = std::max(peak, peakMegabytes());
            // The path was carried out of the timed lambda so that deleting the archive is not
            // timed, and each round starts without the last archive.
            QFile::remove(archive);
        }
        std::printf("export: wall %.2f s, %.0f MB/s, peak %.0f MB (%.0f MB before)\n",
                    exported.wall, double(total) / 1e6 / exported.wall, peak, before);
        // A ratio above 1 means the export was slower: 3 s against 2 s for cp prints 1.500.
        std::printf("cp: wall %.2f s, ratio %.3f\n", copied.wall, exported.wall / copied.wall);
        std::printf("cp and flush: wall %.2f s, ratio %.3f\n", copiedAndFlushed.wall,
                    exported.wall / copiedAndFlushed.wall);
    } catch (const std::exception& error) {
        // A failed write, copy or flush ends the run here without printing figures from incomplete
        // rounds.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
