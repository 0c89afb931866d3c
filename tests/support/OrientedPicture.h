#pragma once

#include <QByteArray>
#include <QtGlobal>

// The JPEG or PNG picture with an EXIF orientation (1 to 8): an APP1 segment for a JPEG, an
// eXIf chunk after the header for a PNG.
QByteArray withOrientation(const QByteArray& picture, quint16 orientation);
