#pragma once

#include <QObject>

#include <functional>
#include <stop_token>

// Runs the work on the receiver's thread and returns once it has run there (at once when called
// on that thread). Throws CancellationError instead when `abandon` is requested before the work
// has begun: whoever requests it may then free what the work refers to, so the work never runs
// after that, even when the receiver's thread comes to it later.
void blockingCall(QObject* receiver, const std::function<void()>& work,
                  const std::stop_token& abandon);
