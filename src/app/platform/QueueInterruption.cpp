#include "QueueInterruption.h"

#include "BatchCoordinator.h"

#include <QCoroSignal>

namespace QueueInterruption {

QCoro::Task<> interrupt(BatchCoordinator& batch) {
    // Paused first, so that the cancelled job counts as interrupted and the runner stops after it.
    batch.setPaused(true);
    if (batch.activeID().isNull())
        co_return;
    batch.cancel(batch.activeID());
    while (!batch.activeID().isNull())
        co_await qCoro(&batch, &BatchCoordinator::activeIDChanged);
}

} // namespace QueueInterruption
