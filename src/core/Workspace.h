#pragma once

#include "FileSystem.h"
#include "JsonCodec.h"
#include "LibraryItem.h"
#include "MediaSource.h"
#include "PlatformError.h"
#include "ReferenceDate.h"

#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The folder everything is kept in: its fixed subfolders, the JSON documents in its root, and the
// journal through which finished files enter the library. A plain value: it never holds a file
// open, and each operation works directly on the disk on the caller's thread.
class Workspace {
public:
    explicit Workspace(const QString& root, const std::optional<QString>& sourceRoot = std::nullopt,
                       std::shared_ptr<const FileSystem> fileSystem = FileSystem::standard());

    // The app's own workspace in the user's data folder, computed anew on each call.
    static Workspace live();

    QString root() const { return m_root; }
    std::optional<QString> sourceRoot() const { return m_sourceRoot; }
    QString sources() const;
    QString library() const;
    QString temporary() const;
    QString cache() const;
    QString journal() const;

    // Both throw AudioError validation when the stored name is not a bare file name.
    QString sourceURL(const MediaSource& source) const;
    QString outputURL(const LibraryItem& item) const;

    // Throws AudioError diskFull unless the volume has room for `required` bytes and a margin.
    void checkSpace(qint64 required) const;
    // Creates the folders, excludes the caches from backups and removes the temporaries that
    // killed saves left in the root and the journal.
    void prepare() const;
    // Empties "Waveforms" and "Temporary", sparing the files that pending promotions name.
    void clearCache() const;

    // Writes the document, first keeping the current one, when it is JSON, as ".previous".
    template <typename T> void save(const T& value, const QString& name) const {
        saveDocument(encodeDocument(value), name);
    }

    // The stored document, or its ".previous" copy when it does not decode; nothing when
    // neither file exists. Throws when a file exists but no usable value comes from it.
    template <typename T> std::optional<T> readStored(const QString& name) const {
        std::optional<T> value;
        readDocument(
            name, [&](QByteArrayView bytes) { value = decodeDocument<T>(bytes); }, false);
        return value;
    }

    // What readStored gives, or the fallback when that is nothing or fails; never throws. A
    // document that cannot be read even from its backup is first copied aside, so that the saves
    // that follow cannot overwrite the user's last data.
    template <typename T> T load(const QString& name, T fallback) const {
        std::optional<T> value;
        try {
            readDocument(
                name, [&](QByteArrayView bytes) { value = decodeDocument<T>(bytes); }, true);
        } catch (const std::runtime_error&) { // PlatformError or JsonError: start afresh
            return fallback;
        }
        return value ? std::move(*value) : std::move(fallback);
    }

    // Records the item in the journal, then moves its validated file into the library.
    void promoteValidated(const LibraryItem& item, const QString& from) const;
    // Forgets the item's record once a saved snapshot holds the item.
    void acknowledgePromotion(const QUuid& id) const;
    // Completes every pending promotion whose file is intact; returns the items now in the library.
    QList<LibraryItem> recoverPromotions() const;
    // Deletes source files modified a day or more before `now` (seconds since 2001) unless named.
    void cleanExpiredSources(const QSet<QString>& protecting,
                             double now = ReferenceDate::now()) const;
    // SHA-256 of the file's content as 64 lowercase hexadecimal characters.
    static QString digest(const QString& path);

    // A name that stays inside its folder: not empty, "." or "..", and without "/" or NUL.
    static bool isBareName(QStringView name);
    // Throws AudioError validation unless the name is bare.
    static void requireBareName(QStringView name);

    const FileSystem& fileSystem() const { return *m_fileSystem; }
    // For a workspace of its own that works through the same file system.
    std::shared_ptr<const FileSystem> sharedFileSystem() const { return m_fileSystem; }

private:
    void saveDocument(const QByteArray& encoded, const QString& name) const;
    // Hands the bytes of the document, or of its backup, to `decode`; nothing when neither exists.
    void readDocument(const QString& name, const std::function<void(QByteArrayView)>& decode,
                      bool keepUnreadable) const;
    void copyAside(const QString& path) const;
    void removeUnfinishedWrites(const QString& folder) const;
    void markExcludedFromBackup(const QString& folder) const;

    QString m_root;
    std::optional<QString> m_sourceRoot;
    std::shared_ptr<const FileSystem> m_fileSystem;
};
