#pragma once

#include <QString>
#include <QUuid>

// The name a shared file's copy takes in its share folder: the id, "-", the file's base name cut
// to 160 UTF-8 bytes at whole characters, and "." with the first 12 characters of its extension,
// fewer where the whole name would pass the file system's 255 bytes.
QString shareCopyName(const QString& fileName, const QUuid& id);
