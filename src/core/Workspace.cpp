/*
 * Turns a root folder into paths for the app's files, checks free space, prepares and sweeps
 * subfolders, and saves and reads JSON documents. A save refreshes the ".previous" copy before
 * replacing the document, and a read falls back on that copy when the document does not decode.
 * Promotions go to an OutputJournal built on this workspace for the one call, and clearCache
 * spares the names that journal still has pending. Stored file names pass requireBareName before
 * they are joined to a folder.
 */
#include "Workspace.h"

#include "UuidText.h"

#include "AudioError.h"
#include "OutputJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace {

constexpr qint64 spaceMargin = 50'000'000;
constexpr double sourceLifetime = 86'400;

// Backup tools skip a folder holding this file (the cache directory tagging convention). The tag
// marks the folder, it is not part of its content: emptying or sweeping the folder leaves it.
const QString cacheTagName = QStringLiteral("CACHEDIR.TAG");
const QByteArray cacheTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

QString absoluteFolder(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

// Both folders are made absolute here, so a later change of the current directory does not move
// the workspace. Without a source root, sources() uses the folder under the root.
Workspace::Workspace(const QString& root, const std::optional<QString>& sourceRoot,
                     std::shared_ptr<const FileSystem> fileSystem)
    : m_root(absoluteFolder(root)),
      m_sourceRoot(sourceRoot ? std::optional(absoluteFolder(*sourceRoot)) : std::nullopt),
      m_fileSystem(std::move(fileSystem)) {}

Workspace Workspace::live() {
    return Workspace(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     QStringLiteral("/Brevanta"));
}

QString Workspace::sources() const {
    return m_sourceRoot.value_or(m_root + QStringLiteral("/Sources"));
}
QString Workspace::library() const {
    return m_root + QStringLiteral("/Library");
}
QString Workspace::temporary() const {
    return m_root + QStringLiteral("/Temporary");
}
QString Workspace::cache() const {
    return m_root + QStringLiteral("/Waveforms");
}
QString Workspace::journal() const {
    return m_root + QStringLiteral("/OutputJournal");
}

QString Workspace::sourceURL(const MediaSource& source) const {
    requireBareName(source.relativePath);
    return sources() + QLatin1Char('/') + source.relativePath;
}

QString Workspace::outputURL(const LibraryItem& item) const {
    requireBareName(item.fileName);
    return library() + QLatin1Char('/') + item.fileName;
}

void Workspace::checkSpace(qint64 required) const {
    const QList<qint64> figures = m_fileSystem->capacityFigures(m_root);
    if (figures.isEmpty())
        return; // the volume cannot tell, and an unknown figure must not block the user
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // Comparing before adding avoids signed overflow near the largest value. A request for
    // 10,000,000 bytes needs 60,000,000.
    const qint64 needed = required > largest - spaceMargin ? largest : required + spaceMargin;
    // With several figures the smallest decides; exactly the needed amount is enough.
    if (*std::min_element(figures.cbegin(), figures.cend()) < needed)
        throw AudioError(AudioError::Code::diskFull);
}

void Workspace::prepare() const {
    for (const QString& folder : {m_root, sources(), library(), temporary(), cache()})
        m_fileSystem->makeFolders(folder);
    // The folders must exist by now, since the tag is written inside them. The library gets no
    // tag, because its files are not disposable copies.
    for (const QString& folder : {sources(), temporary(), cache()})
        markExcludedFromBackup(folder);
    // Saves killed before their rename leave their temporaries; nothing else ever removes them.
    for (const QString& folder : {m_root, journal()}) {
        // The journal folder is not created above, so it may be missing.
        if (QFileInfo(folder).isDir())
            removeUnfinishedWrites(folder);
    }
}

void Workspace::removeUnfinishedWrites(const QString& folder) const {
    for (const QString& name : m_fileSystem->list(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        // isFile follows links, so the link test is needed to leave a link to a file alone.
        if (FileSystem::isUnfinishedWrite(name) && QFileInfo(path).isFile() &&
            !QFileInfo(path).isSymLink())
            m_fileSystem->remove(path);
    }
}

void Workspace::clearCache() const {
    // Read before anything is deleted, so files a promotion still waits for are known in time.
    const QSet<QString> pending = OutputJournal(*this).pendingNames();
    for (const QString& folder : {cache(), temporary()}) {
        for (const QString& name : m_fileSystem->list(folder)) {
            if (!pending.contains(name) && name != cacheTagName)
                m_fileSystem->removeTree(folder + QLatin1Char('/') + name);
        }
        markExcludedFromBackup(folder);
    }
}

void Workspace::saveDocument(const QByteArray& encoded, const QString& name) const {
    const QString path = m_root + QLatin1Char('/') + name;
    QFile current(path);
    if (current.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = current.readAll();
        // Only a document that still parses is worth keeping: a torn or foreign file would
        // replace the last good backup.
        if (current.error() == QFileDevice::NoError && isJsonText(bytes))
            m_fileSystem->writeAtomically(path + QStringLiteral(".previous"), bytes);
    }
    // Written last: if the process dies or the backup write throws before this, the old document
    // still stands.
    m_fileSystem->writeAtomically(path, encoded);
}

void Workspace::readDocument(const QString& name, const std::function<void(QByteArrayView)>& decode,
                             bool keepUnreadable) const {
    const QString main = m_root + QLatin1Char('/') + name;
    const QString backup = main + QStringLiteral(".previous");
    if (!QFileInfo::exists(main)) {
        // With no main file the backup is the only source, and its failure goes straight to the
        // caller.
        if (QFileInfo::exists(backup))
            decode(m_fileSystem->readAll(backup));
        return;
    }
    try {
        decode(m_fileSystem->readAll(main));
        return;
    } catch (const std::runtime_error&) {
        // Why the document failed no longer matters: its backup decides.
    }
    try {
        decode(m_fileSystem->readAll(backup));
    } catch (const std::runtime_error&) {
        if (keepUnreadable) {
            try {
                copyAside(main);
            } catch (const PlatformError&) {
                // The read fails with the backup's error whether or not the copy was made.
            }
        }
        // The inner handler has ended, so this rethrows the backup's error, not the copy's.
        throw;
    }
    // The backup decoded, but a later save would replace the failed document, so its bytes are
    // kept under another name first.
    copyAside(main);
}

void Workspace::copyAside(const QString& path) const {
    m_fileSystem->writeAtomically(path + QStringLiteral(".damaged-") +
                                      uuidText(QUuid::createUuid()),
                                  m_fileSystem->readAll(path));
}

void Workspace::markExcludedFromBackup(const QString& folder) const {
    const QString tag = folder + QLatin1Char('/') + cacheTagName;
    QFile existing(tag);
    // Only the opening bytes are compared, so a tag with other text after the signature is left as
    // it is; a file without the signature is replaced.
    if (existing.open(QIODevice::ReadOnly) &&
        existing.read(cacheTagSignature.size()) == cacheTagSignature)
        return;
    m_fileSystem->writeAtomically(
        tag,
        cacheTagSignature +
            "\n# This file is a cache directory tag created by Brevanta.\n"
            "# For information about cache directory tags, see https://bford.info/cachedir/\n");
}

void Workspace::promoteValidated(const LibraryItem& item, const QString& from) const {
    OutputJournal(*this).promote(item, from);
}

void Workspace::acknowledgePromotion(const QUuid& id) const {
    OutputJournal(*this).acknowledge(id);
}

QList<LibraryItem> Workspace::recoverPromotions() const {
    return OutputJournal(*this).recover();
}

QString Workspace::digest(const QString& path) {
    return OutputJournal::digest(path);
}

void Workspace::cleanExpiredSources(const QSet<QString>& protecting, double now) const {
    const QString folder = sources();
    for (const QString& name : m_fileSystem->list(folder)) {
        if (protecting.contains(name) || name == cacheTagName)
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat status {};
        // lstat describes a link itself rather than its target, which the type test below relies
        // on.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            throw PlatformError::fromErrno(QStringLiteral("Reading %1").arg(path), errno);
        if (!S_ISREG(status.st_mode))
            continue; // folders and links are never the app's imported copies
        // File times count from 1970 and `now` from 2001, so the offset is subtracted: 978307210
        // becomes 10.
        const double modified = double(status.st_mtim.tv_sec - ReferenceDate::unixOffsetSeconds) +
                                double(status.st_mtim.tv_nsec) / 1e9;
        // An age of exactly 86,400 seconds is already expired; a modification time ahead of `now`
        // gives a negative age and the file stays.
        if (now - modified >= sourceLifetime)
            m_fileSystem->remove(path);
    }
}

bool Workspace::isBareName(QStringView name) {
    // Only the exact names "." and ".." are refused, so "a..b" passes while "../a" fails on its
    // slash.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

void Workspace::requireBareName(QStringView name) {
    if (!isBareName(name))
        throw AudioError(AudioError::Code::validation);
}
