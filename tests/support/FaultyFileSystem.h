#pragma once

#include "FileSystem.h"

#include <functional>
#include <memory>
#include <optional>

// The real file system, except that a rule may make any step fail with an errno, as a full
// disk, a failing drive or an unusual volume would. Steps are counted from 1.
class FaultyFileSystem : public FileSystem {
public:
    using Rule = std::function<int(int step, Operation operation, const QString& path)>;

    explicit FaultyFileSystem(Rule rule = {}) : m_rule(std::move(rule)) {}

    // Fails step `step` with EIO; with `andEveryLater` the disk stays broken from then on.
    static std::shared_ptr<FaultyFileSystem> failingAt(int step, bool andEveryLater);

    int steps() const { return m_steps; }

    // From now on the volume reports these free-space figures instead of its own.
    void setCapacityFigures(QList<qint64> figures) { m_capacityFigures = std::move(figures); }
    QList<qint64> capacityFigures(const QString& path) const override;

protected:
    int injectedError(Operation operation, const QString& path) const override;

private:
    Rule m_rule;
    mutable int m_steps = 0;
    std::optional<QList<qint64>> m_capacityFigures;
};
