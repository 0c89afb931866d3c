#include "FileImporter.h"

#include "ImportService.h"

#include <memory>

FileImporter importServiceFor(const Workspace& workspace) {
    auto service = std::make_shared<ImportService>(workspace);
    return [service](const QUrl& url) { return service->importFile(url); };
}
