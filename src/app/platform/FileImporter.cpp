/*
 * Binds one shared import service and the run's stop token into a callable importer.
 */
#include "FileImporter.h"

#include "ImportService.h"

#include <memory>

FileImporter importServiceFor(const Workspace& workspace, std::stop_token stop) {
    auto service = std::make_shared<ImportService>(workspace);
    return [service, stop](const QUrl& url) { return service->importFile(url, stop); };
}
