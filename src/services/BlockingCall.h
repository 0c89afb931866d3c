#pragma once

#include <QObject>

#include <functional>
#include <stop_token>

// Runs the work on the receiver's thread and returns once it has run there (at once when called
// on that thread). Throws CancellationError instead when `abandon` is requested first: the
// receiver is going away and will never run it.
void blockingCall(QObject* receiver, const std::function<void()>& work,
                  const std::stop_token& abandon);
