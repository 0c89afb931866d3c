/*
 * Reads and clears the inbox through the given file system, turning its PlatformError exceptions
 * into empty results or false. A caller lists the share folders, reads each manifest, builds paths
 * with filePath and removes a folder once it is done with it. A manifest is accepted whole or not
 * at all: one bad entry discards the list.
 */
#include "ShareInbox.h"

#include "PlatformError.h"
#include "Workspace.h"

#include <QFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

namespace {

constexpr qint64 manifestLimit = 99'999;
constexpr std::size_t nameLimit = 100;

} // namespace

ShareInbox::ShareInbox(QString folder, const FileSystem& fileSystem)
    : m_folder(std::move(folder)), m_fileSystem(&fileSystem) {}

std::optional<QString> ShareInbox::locate() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    return data + QStringLiteral("/BrevantaShared/Inbox");
}

QStringList ShareInbox::shareFolders() const {
    try {
        return m_fileSystem->list(m_folder);
    } catch (const PlatformError&) {
        // An inbox that cannot be listed looks the same to the caller as an empty one.
        return {};
    }
}

std::optional<QStringList> ShareInbox::manifest(const QString& shareFolder) const {
    std::optional<FileSystem::ReadableFile> opened;
    try {
        opened =
            m_fileSystem->openRegularFile(filePath(shareFolder, QStringLiteral("manifest.json")));
    } catch (const PlatformError&) {
        return std::nullopt;
    }
    if (opened->size > manifestLimit)
        return std::nullopt;
    QFile file;
    // QFile borrows the descriptor: `opened` still owns it and, declared earlier, outlives the
    // QFile.
    if (!file.open(opened->descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    // The file may have grown since it was opened: one byte past the limit tells.
    const QByteArray bytes = file.read(manifestLimit + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > manifestLimit)
        return std::nullopt;
    // With exceptions turned off, malformed or empty input yields a discarded value, which fails
    // the array test below.
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_array() || json.size() > nameLimit)
        return std::nullopt;
    QStringList names;
    for (const auto& entry : json) {
        if (!entry.is_string())
            return std::nullopt;
        const QString name = QString::fromStdString(entry.get<std::string>());
        // ".." inside a name is an ordinary file name ("song..mp3"); only what leaves the folder
        // is refused.
        if (!Workspace::isBareName(name))
            return std::nullopt;
        names.append(name);
    }
    // An empty array gives an empty list, not nullopt: ShareInboxPickup then counts the folder as
    // complete and removes it.
    return names;
}

QString ShareInbox::filePath(const QString& shareFolder, const QString& name) const {
    return m_folder + QLatin1Char('/') + shareFolder + QLatin1Char('/') + name;
}

bool ShareInbox::remove(const QString& shareFolder) const {
    try {
        m_fileSystem->removeTree(m_folder + QLatin1Char('/') + shareFolder);
        return true;
    } catch (const PlatformError&) {
        return false;
    }
}
