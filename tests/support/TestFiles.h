#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small file helpers for tests; each fails the running test on an I/O error.
namespace TestFiles {

// Writes the bytes, creating missing folders.
void write(const QString& path, const QByteArray& bytes);
QByteArray read(const QString& path);
// Bytes that look like nothing in particular, the same for the same seed.
QByteArray randomBytes(qsizetype size, quint32 seed = 1);
// The names in a folder, hidden ones included, sorted.
QStringList entries(const QString& folder);
// Sets the modification time of the file, or of the link itself, to whole seconds since 1970.
void setModified(const QString& path, qint64 unixSeconds);
// Puts a regular file at path that this process cannot open for reading: one without read
// permission, or, for root, who reads anything, a link to a kernel setting that is write-only even
// for root. False when neither works here.
bool makeUnreadable(const QString& path);
// Permission bits of the file or folder.
unsigned mode(const QString& path);

} // namespace TestFiles
