/*
 * Opens and frees opusfile handles, encoding the path as local file names need.
 */
#include "OpusFilePtr.h"

#include <opusfile.h>

#include <QFile>

void OpusFileFreer::operator()(OggOpusFile* file) const {
    op_free(file);
}

OpusFilePtr openOpusFile(const QString& path) {
    return OpusFilePtr(op_open_file(QFile::encodeName(path).constData(), nullptr));
}
