#pragma once

#include "ConversionRecipe.h"
#include "LibraryItem.h"
#include "MediaSource.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <stop_token>

class BatchCoordinator;

// One job queued on behalf of a caller that waits for its output (the shortcut actions): the
// job runs under the ordinary queue, after any queued before it, and the caller polls for it.
class OneOffConversion {
public:
    static constexpr std::chrono::milliseconds pollInterval{100};

    // Holds the coordinator weakly; when it goes away the wait ends with CancellationError.
    static QCoro::Task<LibraryItem> run(QPointer<BatchCoordinator> coordinator, MediaSource source,
                                        ConversionRecipe recipe, std::stop_token cancel);

private:
    // The item once the job's output is in the library; throws the error the job ended with.
    static std::optional<LibraryItem> outcome(const BatchCoordinator& coordinator, const QUuid& id);
};
