#pragma once

#include <QString>

#include <memory>

struct OggOpusFile;

struct OpusFileFreer {
    void operator()(OggOpusFile* file) const;
};

// An open opusfile handle, freed exactly once.
using OpusFilePtr = std::unique_ptr<OggOpusFile, OpusFileFreer>;

// Null when opusfile cannot open the file as Ogg Opus.
OpusFilePtr openOpusFile(const QString& path);
