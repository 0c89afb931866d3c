#include "FaultyFileSystem.h"

#include <cerrno>

std::shared_ptr<FaultyFileSystem> FaultyFileSystem::failingAt(int step, bool andEveryLater) {
    return std::make_shared<FaultyFileSystem>(
        [step, andEveryLater](int current, Operation, const QString&) {
            return current == step || (andEveryLater && current > step) ? EIO : 0;
        });
}

int FaultyFileSystem::injectedError(Operation operation, const QString& path) const {
    ++m_steps;
    return m_rule ? m_rule(m_steps, operation, path) : 0;
}
