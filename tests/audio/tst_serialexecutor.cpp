/*
 * Hands work to a SerialExecutor and waits with QCoro::waitFor, which spins an event loop on the
 * test's thread until the task ends. The tests check that the work runs on another thread, that an
 * AudioError thrown there comes out of co_await, and that captured values stay valid for the work.
 */
#include "AudioError.h"
#include "SerialExecutor.h"

#include <QTest>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

class SerialExecutorTest : public QObject {
    Q_OBJECT

private slots:
    void workRunsOffTheCallerAndNeverBlocksIt();
    void errorsReachTheAwaitingCoroutine();
    void workOwnsWhatItCaptures();
};

void SerialExecutorTest::workRunsOffTheCallerAndNeverBlocksIt() {
    SerialExecutor executor;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    QThread* worker = nullptr;
    // The work can write to worker by reference because waitFor keeps this frame alive until the
    // task is done.
    const int answer = QCoro::waitFor(executor.run([&] {
        worker = QThread::currentThread();
        QThread::msleep(200);
        return 42;
    }));
    QCOMPARE(answer, 42);
    QVERIFY(worker != QThread::currentThread());
    // A 5 ms timer can fire about 40 times in 200 ms. Asking for 10 allows for a slow machine,
    // while a blocked loop would give next to none.
    QVERIFY2(ticks >= 10, "the caller's event loop kept running while the work ran");
}

void SerialExecutorTest::errorsReachTheAwaitingCoroutine() {
    SerialExecutor executor;
    auto attempt = [&]() -> QCoro::Task<std::optional<AudioError::Code>> {
        try {
            co_await executor.run([] { throw AudioError(AudioError::Code::diskFull); });
        } catch (const AudioError& error) {
            co_return error.code();
        }
        co_return std::nullopt;
    };
    QCOMPARE(QCoro::waitFor(attempt()), AudioError::Code::diskFull);
}

namespace {

// The shape of an actor's operation: a plain function handing over work that owns its arguments.
QCoro::Task<QString> exclaimed(SerialExecutor& executor, QString text) {
    // The parameter is gone once this function returns, so the work takes its own copy.
    return executor.run([text] { return text + QLatin1Char('!'); });
}

} // namespace

void SerialExecutorTest::workOwnsWhatItCaptures() {
    SerialExecutor executor;
    QString text(40, QLatin1Char('t')); // on the heap, counted, unlike a literal
    QCOMPARE(QCoro::waitFor(exclaimed(executor, text)), text + QLatin1Char('!'));
    // A capture destroyed once too often has released the text's data already.
    text = QStringLiteral("replaced");
    QCOMPARE(text, QStringLiteral("replaced"));
}

QTEST_GUILESS_MAIN(SerialExecutorTest)
#include "tst_serialexecutor.moc"
