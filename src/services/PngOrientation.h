#pragma once

#include <QImage>
#include <QImageIOHandler>

class QIODevice;

// The orientation a PNG's eXIf chunk gives, which Qt's PNG reader leaves aside (a JPEG's EXIF
// it applies itself): none for a PNG without one or with one it cannot read. Walks the chunks
// from the start of the device and leaves its position where it was.
QImageIOHandler::Transformations pngOrientation(QIODevice& device);

// The picture turned as the transformations say, mirroring before the quarter turn as Qt's
// readers do.
QImage upright(const QImage& image, QImageIOHandler::Transformations transformations);
