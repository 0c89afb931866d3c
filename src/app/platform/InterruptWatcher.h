#pragma once

#include <QByteArray>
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

    // For a stretch without an event loop (a blocking wait): an interrupt then ends the process at
    // once, leaving the message on standard error and the status as its exit status.
    void exitAtOnce(QByteArray message, int status);
    // From here on interrupts arrive as interrupted() again.
    void deliver();

signals:
    void interrupted();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
