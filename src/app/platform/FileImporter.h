#pragma once

#include "MediaSource.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <stop_token>

// Imports one file into the workspace and describes it; one is made for each import run. Once
// `stop` is asked for, an import under way ends early and leaves no copy behind; dropping the
// importer waits for that end.
using FileImporter = std::function<QCoro::Task<MediaSource>(const QUrl&)>;
using ImporterFactory = std::function<FileImporter(const Workspace&, std::stop_token stop)>;

// The app's own import, one import service per run.
FileImporter importServiceFor(const Workspace& workspace, std::stop_token stop);
