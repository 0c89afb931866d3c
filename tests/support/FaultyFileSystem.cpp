/*
 * Counts file system steps and lets a rule turn each into an errno, where 0 means no failure.
 */
#include "FaultyFileSystem.h"

#include <cerrno>

std::shared_ptr<FaultyFileSystem> FaultyFileSystem::failingAt(int step, bool andEveryLater) {
    return std::make_shared<FaultyFileSystem>(
        [step, andEveryLater](int current, Operation, const QString&) {
            return current == step || (andEveryLater && current > step) ? EIO : 0;
        });
}

int FaultyFileSystem::injectedError(Operation operation, const QString& path) const {
    // Counted before the rule sees it, so the first step is 1, and counted without a rule too.
    ++m_steps;
    return m_rule ? m_rule(m_steps, operation, path) : 0;
}

QList<qint64> FaultyFileSystem::capacityFigures(const QString& path) const {
    return m_capacityFigures ? *m_capacityFigures : FileSystem::capacityFigures(path);
}
