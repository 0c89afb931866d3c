#pragma once

#include <QCoroTask>

class BatchCoordinator;

// The end of the process as the queue sees it: the running conversion stops and its job is booked
// "interrupted", its work file gone, and no later job starts.
namespace QueueInterruption {

// Ends once no job runs any more; at once when none did. Never throws.
QCoro::Task<> interrupt(BatchCoordinator& batch);

} // namespace QueueInterruption
