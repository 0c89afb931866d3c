#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns Ctrl-C and a polite kill into a signal on the main thread, where the work they end can be
// cancelled in an orderly way instead of dying mid-conversion.
class InterruptWatcher : public QObject {
    Q_OBJECT

public:
    explicit InterruptWatcher(QObject* parent = nullptr);
    ~InterruptWatcher() override;

signals:
    void interrupted();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
