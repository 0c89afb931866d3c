/*
 * Gives the process an environment of its own before the first input, then serves the programs
 * with folder and checking helpers. LLVMFuzzerInitialize has to run first, because scratch() reads
 * the temporary folder it creates. The work folder is a subfolder beside the data, config, cache
 * and runtime folders, so resetting it between inputs leaves those in place. A failed check aborts
 * the process, which libFuzzer records as a crash.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Destroyed at a normal exit, which removes the folder from disk. After abort() no destructor runs
// and the folder stays.
std::unique_ptr<QTemporaryDir> scratchFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The app's documents, caches and sockets go nowhere near the user's own.
    scratchFolder = std::make_unique<QTemporaryDir>();
    const QString home = scratchFolder->path();
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer ends the process with exit(), after Qt's own statics are gone.
    new QCoreApplication(*argc, *argv);
    return 0;
}

namespace FuzzSupport {

QString scratch() {
    return scratchFolder->path() + QStringLiteral("/work");
}

QMap<QString, QByteArray> tree(const QString& folder) {
    QMap<QString, QByteArray> entries;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // isFile() follows links, so links are ruled out separately. Links, folders and files that
        // cannot be opened are listed with empty content, so a change inside a link's target does
        // not show in the map.
        const bool isFile = it.fileInfo().isFile() && !it.fileInfo().isSymLink();
        entries.insert(root.relativeFilePath(path),
                       isFile && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return entries;
}

void reset(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

void require(bool condition, const char* message) {
    if (condition)
        return;
    std::fprintf(stderr, "Broken promise: %s\n", message);
    std::abort();
}

QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace FuzzSupport
