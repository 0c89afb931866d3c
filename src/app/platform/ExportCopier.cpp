#include "ExportCopier.h"

#include "ExportError.h"
#include "PlatformError.h"
#include "UuidText.h"

#include <QFileInfo>
#include <QUuid>

#include <cerrno>

namespace {

// More copies of one name than anyone keeps; past it the folder is taken to be refusing names.
constexpr int lastNumber = 10000;

} // namespace

QString ExportCopier::numberedName(const QString& name, int number) {
    if (number <= 1)
        return name;
    const QString suffix = QLatin1Char(' ') + QString::number(number);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension.
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

QStringList ExportCopier::copy(const QStringList& files, const QString& folder,
                               const std::optional<QString>& name) const {
    QStringList written;
    try {
        for (const QString& file : files) {
            const QString wanted = name && files.size() == 1 ? *name : QFileInfo(file).fileName();
            written.append(copyOne(file, folder, wanted));
        }
    } catch (...) {
        for (const QString& copy : written) {
            try {
                m_fileSystem->remove(copy);
            } catch (const PlatformError&) { // the first failure is the one to tell
            }
        }
        throw;
    }
    return written;
}

QString ExportCopier::copyOne(const QString& file, const QString& folder,
                              const QString& name) const {
    // A library file that cannot be read is the app's own trouble, told as the OS tells it.
    const FileSystem::ReadableFile source = m_fileSystem->openRegularFile(file);
    const QString prefix = folder + QLatin1Char('/');
    const QString temporary =
        prefix + QLatin1Char('.') + uuidText(QUuid::createUuid()) + QStringLiteral(".part");
    try {
        m_fileSystem->copyFile(source, file, temporary, FileSystem::Access::userDefault);
        m_fileSystem->syncFile(temporary);
        for (int number = 1; number <= lastNumber; ++number) {
            const QString target = prefix + numberedName(name, number);
            try {
                m_fileSystem->moveWithoutReplacing(temporary, target);
                return target;
            } catch (const PlatformError& error) {
                if (error.errorNumber() != EEXIST)
                    throw;
            }
        }
        throw ExportError(name, folder, EEXIST);
    } catch (const PlatformError& error) {
        removeUnfinished(temporary);
        throw ExportError(name, folder, error.errorNumber());
    } catch (...) {
        removeUnfinished(temporary);
        throw;
    }
}

void ExportCopier::removeUnfinished(const QString& temporary) const {
    if (!QFileInfo::exists(temporary))
        return;
    try {
        m_fileSystem->remove(temporary);
    } catch (const PlatformError&) { // the first failure is the one to tell
    }
}
