#include "AwaitTask.h"

#include <QCoreApplication>
#include <QCoroTimer>

using namespace std::chrono_literals;

// Awaits a task that never ends; the test passes when the program ends at the deadline, naming
// where it waited.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const auto endless = []() -> QCoro::Task<> { co_await QCoro::sleepFor(24h); };
    QCoro::Task<> waiting = endless();
    awaitTask(std::move(waiting), 200ms);
    return 0;
}
