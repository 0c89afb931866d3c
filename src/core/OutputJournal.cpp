/*
 * Moves finished files into the library so that an interrupted move can be completed later.
 * promote writes a record with the item, the file's bare name and its digest, then moves the file;
 * the record stays until acknowledge removes it. recover goes through the remaining records, and
 * replay checks each file against its record before finishing the move and returning the item.
 * Records that fail verification are renamed rather than deleted. The class keeps no state besides
 * the workspace reference, so the journal folder itself is the state.
 */
#include "OutputJournal.h"

#include "UuidText.h"

#include "AudioError.h"
#include "OutputPromotion.h"
#include "Workspace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace {

constexpr qint64 largestRecord = 65'535;
// Added after ".json", so a renamed record no longer ends in that extension and later recoveries
// skip it.
const QString setAsideMark = QStringLiteral(".damaged-");
constexpr qint64 digestChunk = 65'536;

qint64 fileSize(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throw PlatformError::fromErrno(QStringLiteral("Reading %1").arg(path), errno);
    return qint64(status.st_size);
}

// A file called just ".json" does not count, since nothing stands before the extension.
bool isRecordName(const QString& name) {
    static const QString extension = QStringLiteral(".json");
    return name.size() > extension.size() && name.endsWith(extension);
}

} // namespace

void OutputJournal::promote(const LibraryItem& item, const QString& from) const {
    const FileSystem& files = m_workspace.fileSystem();
    const QFileInfo source(from);
    const QString temporaryName = source.fileName();
    const QString destination = m_workspace.outputURL(item);
    Workspace::requireBareName(temporaryName);
    // The record would name a file it can never match.
    if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink())
        throw AudioError(AudioError::Code::validation);

    files.makeFolders(m_workspace.journal());
    OutputPromotion record;
    record.item = item;
    record.temporaryName = temporaryName;
    record.sha256 = digest(from);
    // The record holds only a bare name, so this flag tells replay which folder to search. The
    // source must therefore lie in the library or the temporary folder.
    record.fromLibrary =
        QDir::cleanPath(source.absolutePath()) == QDir::cleanPath(m_workspace.library());
    // The record vouches for the file's content, so that content reaches the disk first.
    files.syncFile(from);
    // The record must be in place before the move. A crash between the two leaves the file in its
    // old folder, where replay finds it; after the move, replay finds it at the destination.
    files.writeAtomically(recordPath(item.id), encodeDocument(record));
    files.moveWithoutReplacing(from, destination);
}

// Does nothing when no record exists, so acknowledging an item twice is harmless.
void OutputJournal::acknowledge(const QUuid& id) const {
    const QString record = recordPath(id);
    if (QFileInfo::exists(record))
        m_workspace.fileSystem().remove(record);
}

// Returns the items whose files are verified and in place. Their records remain, so until they are
// acknowledged another call returns the same items again. Only AudioError and JsonError set a
// record aside; any other exception ends the whole run.
QList<LibraryItem> OutputJournal::recover() const {
    QList<LibraryItem> restored;
    const QString folder = m_workspace.journal();
    if (!QFileInfo::exists(folder))
        return restored;
    for (const QString& name : m_workspace.fileSystem().list(folder)) {
        if (!isRecordName(name))
            continue;
        const QString record = folder + QLatin1Char('/') + name;
        try {
            if (const auto item = replay(record))
                restored.append(*item);
        } catch (const AudioError&) {
            // A record that can never verify would fail every later start and keep the queue
            // stopped for good; it is kept under another name and the rest goes on.
            setAside(record);
        } catch (const JsonError&) {
            // A record that is not valid JSON or lacks a member gets the same treatment as one
            // that fails verification.
            setAside(record);
        }
    }
    return restored;
}

QSet<QString> OutputJournal::pendingNames() const {
    QSet<QString> names;
    const FileSystem& files = m_workspace.fileSystem();
    QStringList entries;
    try {
        entries = files.list(m_workspace.journal());
    } catch (const PlatformError&) {
        return names; // no promotion has happened yet
    }
    for (const QString& name : entries) {
        // A record set aside can never be replayed; the file it names is no longer pending.
        if (name.contains(setAsideMark))
            continue;
        // Each record is read on its own, so one that is damaged does not hide the names in the
        // others.
        try {
            names.insert(decodeDocument<OutputPromotion>(
                             files.readAll(m_workspace.journal() + QLatin1Char('/') + name))
                             .temporaryName);
        } catch (const std::runtime_error&) {
            // An unreadable record protects nothing.
        }
    }
    return names;
}

// Hashes in pieces so that memory use does not grow with the file. A file of 70,000 bytes fills
// one chunk of 65,536 and leaves 4,464 for the next.
QString OutputJournal::digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw PlatformError(QStringLiteral("Reading %1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(digestChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            throw PlatformError(QStringLiteral("Reading %1: %2").arg(path, file.errorString()));
        if (read == 0)
            break;
        // Only the bytes just read are hashed; the rest of the chunk is uninitialized or left from
        // the previous read.
        hash.addData(QByteArrayView(chunk.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString OutputJournal::recordPath(const QUuid& id) const {
    return m_workspace.journal() + QLatin1Char('/') + uuidText(id) + QStringLiteral(".json");
}

std::optional<LibraryItem> OutputJournal::replay(const QString& record) const {
    // The size is checked before reading, so an oversized file is never loaded. 65,535 bytes still
    // pass; one more and recover sets the record aside.
    if (fileSize(record) > largestRecord)
        throw AudioError(AudioError::Code::validation);
    const auto promotion =
        decodeDocument<OutputPromotion>(m_workspace.fileSystem().readAll(record));
    // Both names come from the file on disk, so they are checked before paths are built from them.
    Workspace::requireBareName(promotion.item.fileName);
    Workspace::requireBareName(promotion.temporaryName);

    const QString destination = m_workspace.outputURL(promotion.item);
    // A record without the flag is taken to mean the temporary folder.
    const QString before =
        (promotion.fromLibrary.value_or(false) ? m_workspace.library() : m_workspace.temporary()) +
        QLatin1Char('/') + promotion.temporaryName;
    // A file at the destination means the move already happened, so it is the one to verify, even
    // if another still lies in the old folder.
    const QString candidate = QFileInfo::exists(destination) ? destination : before;
    if (!QFileInfo::exists(candidate))
        return std::nullopt; // gone from both places: nothing to restore, the record stays
    // Comparing sizes first spares hashing a file that is plainly different. A mismatch throws
    // before the move, so unverified content does not enter the library from here.
    if (fileSize(candidate) != promotion.item.bytes || digest(candidate) != promotion.sha256)
        throw AudioError(AudioError::Code::validation);
    if (candidate != destination)
        m_workspace.fileSystem().moveWithoutReplacing(candidate, destination);
    return promotion.item;
}

// Keeps the record's content for inspection. The fresh UUID lets a record with the same id be set
// aside again without a name clash.
void OutputJournal::setAside(const QString& record) const {
    m_workspace.fileSystem().moveWithoutReplacing(record, record + setAsideMark +
                                                              uuidText(QUuid::createUuid()));
}
