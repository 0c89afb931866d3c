#include "FileImporter.h"

#include "AudioError.h"

// Unfinished: the import service has not landed yet; until it does every file is refused.
FileImporter importServiceFor(const Workspace&) {
    return [](const QUrl&) -> QCoro::Task<MediaSource> {
        throw AudioError(AudioError::Code::unsupported);
        co_return MediaSource();
    };
}
