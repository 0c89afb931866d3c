#include "ZIPExporter.h"

#include "AudioError.h"
#include "CancellationError.h"
#include "FileDescriptor.h"
#include "FileNames.h"
#include "PlatformError.h"
#include "UuidText.h"
#include "ZIPEntryNames.h"

#include <QFile>
#include <QUuid>
#include <QtEndian>

#include <fcntl.h>
#include <zlib.h>

#include <cerrno>
#include <vector>

namespace {

constexpr qsizetype maxEntries = 65'534;
// Sizes and offsets must stay below 0xFFFFFFFF, which readers take as a pointer to ZIP64 fields.
constexpr qint64 maxEntryBytes = 0xFFFF'FFFE;
constexpr qint64 maxOffset = 0xFFFF'FFFE;
constexpr qint64 spareBytes = 1'000'000;
constexpr std::size_t chunkBytes = 65'536;

constexpr quint32 localHeaderSignature = 0x04034B50;
constexpr quint32 descriptorSignature = 0x08074B50;
constexpr quint32 centralHeaderSignature = 0x02014B50;
constexpr quint32 endRecordSignature = 0x06054B50;
constexpr quint16 version = 20;
// Made on Unix: Info-ZIP then takes the UTF-8 flag at its word for the names, where for an archive
// made on FAT it reads them through the DOS code page. The entries are plain files, rw-r--r--.
constexpr quint16 madeBy = 0x0300 | version;
constexpr quint32 externalAttributes = quint32(0100644) << 16;
constexpr quint16 flags = 0x0808; // CRC and sizes follow the data; names are UTF-8
constexpr quint16 stored = 0;
constexpr quint16 dosTime = 0;
constexpr quint16 dosDate = 0x0021; // 1980-01-01

struct Entry {
    QByteArray name;
    quint32 crc = 0;
    quint32 size = 0;
    quint32 offset = 0;
};

[[noreturn]] void fail(AudioError::Code code) {
    throw AudioError(code);
}

void append16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void append32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The fields from "version needed" to the name's length, as local and central headers share them
// (the local header leaves CRC and sizes to the data descriptor).
void appendCommonFields(QByteArray& out, const Entry& entry, bool withSizes) {
    append16(out, version);
    append16(out, flags);
    append16(out, stored);
    append16(out, dosTime);
    append16(out, dosDate);
    append32(out, withSizes ? entry.crc : 0);
    append32(out, withSizes ? entry.size : 0);
    append32(out, withSizes ? entry.size : 0);
    append16(out, quint16(entry.name.size()));
    append16(out, 0); // extra field length
}

QByteArray localHeader(const Entry& entry) {
    QByteArray out;
    append32(out, localHeaderSignature);
    appendCommonFields(out, entry, false);
    return out + entry.name;
}

QByteArray dataDescriptor(const Entry& entry) {
    QByteArray out;
    append32(out, descriptorSignature);
    append32(out, entry.crc);
    append32(out, entry.size);
    append32(out, entry.size);
    return out;
}

void appendCentralHeader(QByteArray& directory, const Entry& entry) {
    append32(directory, centralHeaderSignature);
    append16(directory, madeBy);
    appendCommonFields(directory, entry, true);
    append16(directory, 0); // comment length
    append16(directory, 0); // disk number start
    append16(directory, 0); // internal attributes
    append32(directory, externalAttributes);
    append32(directory, entry.offset);
    directory += entry.name;
}

QByteArray endRecord(quint16 entries, quint32 directorySize, quint32 directoryOffset) {
    QByteArray out;
    append32(out, endRecordSignature);
    append16(out, 0); // this disk
    append16(out, 0); // disk of the directory
    append16(out, entries);
    append16(out, entries);
    append32(out, directorySize);
    append32(out, directoryOffset);
    append16(out, 0); // comment length
    return out;
}

// The archive while it is written: closed and deleted on every way out but a finished export.
class Archive {
public:
    Archive(const FileSystem& fileSystem, QString path)
        : m_fileSystem(fileSystem), m_path(std::move(path)),
          m_file(fileSystem.createExclusive(m_path)) {}
    ~Archive() {
        if (m_finished)
            return;
        m_file = FileDescriptor();
        try {
            m_fileSystem.remove(m_path);
        } catch (const PlatformError&) { // the failure that got us here is the one to report
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    qint64 offset() const { return m_offset; }

    void write(QByteArrayView bytes) {
        m_fileSystem.writeAll(m_file, bytes, m_path);
        m_offset += bytes.size();
    }

    void finish() {
        m_fileSystem.sync(m_file, m_path);
        m_finished = true;
        m_file = FileDescriptor();
    }

private:
    const FileSystem& m_fileSystem;
    QString m_path;
    FileDescriptor m_file;
    qint64 m_offset = 0;
    bool m_finished = false;
};

// Streams one file into the archive after its local header and fills in its CRC and size.
void copyInto(Archive& archive, Entry& entry, const QString& path, qint64 recorded,
              std::vector<char>& chunk, const std::stop_token& stop) {
    const FileDescriptor input(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!input.isOpen())
        throw PlatformError::fromErrno(QStringLiteral("Opening %1").arg(path), errno);
    uLong crc = crc32(0, nullptr, 0);
    qint64 count = 0;
    for (;;) {
        const ssize_t read = ::read(input.get(), chunk.data(), chunk.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw PlatformError::fromErrno(QStringLiteral("Reading %1").arg(path), errno);
        if (read == 0)
            break;
        throwIfCancelled(stop);
        count += read;
        // A file longer than its record fails at once, not after all of it was copied.
        if (count > recorded)
            fail(AudioError::Code::validation);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), uInt(read));
        archive.write(QByteArrayView(chunk.data(), read));
    }
    if (count != recorded)
        fail(AudioError::Code::validation);
    entry.crc = quint32(crc);
    entry.size = quint32(count);
}

} // namespace

QCoro::Task<QString> ZIPExporter::exportItems(QList<LibraryItem> items, Workspace workspace,
                                              std::stop_token stop) {
    return m_executor.run(
        [items = std::move(items), workspace = std::move(workspace)](
            const std::stop_token& cancel) { return exportItemsNow(items, workspace, cancel); },
        std::move(stop));
}

QString ZIPExporter::exportItemsNow(const QList<LibraryItem>& items, const Workspace& workspace,
                                    const std::stop_token& stop) {
    if (items.isEmpty() || items.size() > maxEntries)
        fail(AudioError::Code::unsupported);
    qint64 required = spareBytes;
    for (const LibraryItem& item : items) {
        if (item.bytes > maxEntryBytes)
            fail(AudioError::Code::unsupported);
        required += item.bytes;
    }
    workspace.checkSpace(required);

    const QString path = workspace.temporary() + QStringLiteral("/Brevanta-") +
                         uuidText(QUuid::createUuid()).left(8) + QStringLiteral(".zip");
    Archive archive(workspace.fileSystem(), path);
    ZIPEntryNames names;
    QByteArray directory;
    std::vector<char> chunk(chunkBytes);
    for (const LibraryItem& item : items) {
        throwIfCancelled(stop);
        if (archive.offset() > maxOffset)
            fail(AudioError::Code::unsupported);
        const QString file = workspace.outputURL(item);
        Entry entry{names.next(item.fileName).toUtf8(), 0, 0, quint32(archive.offset())};
        archive.write(localHeader(entry));
        copyInto(archive, entry, file, item.bytes, chunk, stop);
        archive.write(dataDescriptor(entry));
        appendCentralHeader(directory, entry);
    }
    const qint64 directoryOffset = archive.offset();
    if (directoryOffset + directory.size() > maxOffset)
        fail(AudioError::Code::unsupported);
    archive.write(directory);
    archive.write(
        endRecord(quint16(items.size()), quint32(directory.size()), quint32(directoryOffset)));
    archive.finish();
    return path;
}
