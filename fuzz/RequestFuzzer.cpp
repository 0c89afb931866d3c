// One line from the single-instance channel, as any process of the user could send it, turned into
// a request and performed against the queue: a request that is refused leaves the queue, the
// library and the source folder as they were.
#include "BatchCoordinator.h"
#include "FuzzSupport.h"
#include "IntentCommand.h"
#include "Workspace.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Workspace workspace(FuzzSupport::scratch() + QStringLiteral("/workspace"));
    // One queue for the whole run, never destroyed: the process ends by exit().
    static BatchCoordinator* const batch = new BatchCoordinator(workspace);
    const auto jobs = batch->jobs().size();
    const auto library = batch->library().size();
    const auto sources = FuzzSupport::tree(workspace.sources());

    const QJsonObject request = QJsonDocument::fromJson(FuzzSupport::bytes(data, size)).object();
    const QJsonObject answer = FuzzSupport::finish(
        IntentCommand::perform(*batch, request, std::stop_token(), [](const QString&) {}));
    if (answer.value(QStringLiteral("status")).toInt() == IntentCommand::refused) {
        FuzzSupport::require(batch->jobs().size() == jobs && batch->library().size() == library,
                             "a refused request adds no job and no library item");
        FuzzSupport::require(FuzzSupport::tree(workspace.sources()) == sources,
                             "a refused request leaves no source behind");
    }
    return 0;
}
