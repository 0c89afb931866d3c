#pragma once

#include <QCoroTask>
#include <QJsonObject>

#include <functional>
#include <stop_token>

class BatchCoordinator;
struct CommandLine;

// The shortcut intents from a terminal: "brevanta extract FILE" and
// "brevanta apply-profile NAME FILE". The running app does the work when there is one; otherwise
// the command takes the workspace and does it itself, without a window.
class IntentCommand {
public:
    // Exit statuses besides 0: the request was refused before any conversion, or it failed.
    static constexpr int refused = 2;
    static constexpr int failed = 1;

    // Runs the whole command that the line asks for (one without errors); returns the process's
    // exit status.
    static int run(int argc, char* argv[], const CommandLine& line);

    // One request against the queue: the finished file's "path", "fileName" and "contentType",
    // or the localised "error" with its exit "status". Never throws. What the person who asked
    // should know meanwhile goes to tell.
    static QCoro::Task<QJsonObject> perform(BatchCoordinator& batch, QJsonObject request,
                                            std::stop_token cancel,
                                            std::function<void(const QString&)> tell);
};
