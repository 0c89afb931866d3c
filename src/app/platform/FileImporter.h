#pragma once

#include "MediaSource.h"
#include "Workspace.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>

// Imports one file into the workspace and describes it; one is made for each import run.
using FileImporter = std::function<QCoro::Task<MediaSource>(const QUrl&)>;
using ImporterFactory = std::function<FileImporter(const Workspace&)>;

// The app's own import, one import service per run.
FileImporter importServiceFor(const Workspace& workspace);
