/*
 * Checks that the URL is local before touching the disk, then copies the file under a fresh random
 * name, so that picking the same video twice gives two separate copies.
 */
#include "PickedMovie.h"

#include "AudioError.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "UuidText.h"

#include <QDir>
#include <QUuid>

PickedMovie PickedMovie::transferRepresentation(const QUrl& received) {
    if (!received.isLocalFile())
        throw AudioError(AudioError::Code::unsupported);
    const QString path = received.toLocalFile();
    const QString extension = pathExtension(path);
    QString name = uuidText(QUuid::createUuid());
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    const QString copy = QDir(QDir::tempPath()).filePath(name);
    FileSystem::standard()->copyFile(path, copy);
    return PickedMovie{QUrl::fromLocalFile(copy)};
}
