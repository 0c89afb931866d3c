// The bytes of one connection to the single-instance socket, as any process of the user could send
// them, read by the owner's framing, its size limit and its taken/go hand-shake and served by the
// real command handler. The last byte chooses how they go: the low seven bits where the bytes are
// cut into two writes (0: one write), the high bit whether the first part is sent over and over
// until it passes the size a request may take. The asker then hangs up; the owner must drop the
// connection and end what it started.
#include "BatchCoordinator.h"
#include "FuzzSupport.h"
#include "IntentCommand.h"
#include "SingleInstance.h"
#include "Workspace.h"

#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

#include <functional>

namespace {

// Above the 4 MiB the owner reads of one request.
constexpr qsizetype pastTheLimit = 4 * 1024 * 1024 + 1024;
constexpr int settleLimitMs = 20'000;

// Wakes the waiting loop whenever a connection of the owner comes or goes.
class ConnectionWatch : public QObject {
public:
    ConnectionWatch(QObject* owner, std::function<void()> changed) : m_changed(std::move(changed)) {
        owner->installEventFilter(this);
    }
    bool accepted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            accepted = true;
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};

struct Owner {
    SingleInstance* instance;
    QString socket;
    int working = 0; // requests whose work has started and not ended
    std::function<void()> workEnded;
};

Owner& owner() {
    static Owner* const made = [] {
        const QString root = FuzzSupport::scratch() + QStringLiteral("/workspace");
        // Never destroyed, as the queue it serves: the process ends by exit().
        auto* const batch = new BatchCoordinator(Workspace(root));
        auto* const value = new Owner{new SingleInstance(root), {}, 0, {}};
        FuzzSupport::require(value->instance->start(QStringList()) == SingleInstance::Role::owner,
                             "the first launch owns the scratch workspace");
        value->instance->setRequestHandler(
            [batch, value](QJsonObject request, std::stop_token stop,
                           SingleInstance::Notice tell) -> QCoro::Task<QJsonObject> {
                ++value->working;
                QJsonObject answer = co_await IntentCommand::perform(
                    *batch, std::move(request), std::move(stop), std::move(tell));
                --value->working;
                if (value->workEnded)
                    value->workEnded();
                co_return answer;
            });
        // The one socket of the scratch runtime folder.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QStringList sockets =
            QDir(runtime).entryList({QStringLiteral("brevanta-*")}, QDir::System);
        FuzzSupport::require(sockets.size() == 1, "the owner listens in the runtime folder");
        value->socket = runtime + QLatin1Char('/') + sockets.first();
        // Until the loop first turns, another thread answers every launch with "wait".
        QCoreApplication::processEvents();
        return value;
    }();
    return *made;
}

void send(QLocalSocket& socket, const QByteArray& bytes) {
    socket.write(bytes);
    socket.flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Owner& served = owner();
    const QByteArray bytes = FuzzSupport::bytes(data, size - 1);
    const uint8_t how = data[size - 1];
    const qsizetype cut = bytes.size() * (how & 0x7f) / 0x80;

    QEventLoop loop;
    ConnectionWatch watch(served.instance, [&] { loop.quit(); });
    served.workEnded = [&] { loop.quit(); };
    QLocalSocket asker;
    asker.connectToServer(served.socket);
    FuzzSupport::require(asker.waitForConnected(5000), "the owner takes a connection");
    if (cut == 0) {
        send(asker, bytes);
    } else {
        QByteArray first = bytes.left(cut);
        if ((how & 0x80) != 0 && !first.isEmpty())
            first = first.repeated(pastTheLimit / first.size() + 1);
        send(asker, first);
        send(asker, bytes.mid(cut));
    }
    asker.disconnectFromServer();

    QTimer limit;
    limit.setSingleShot(true);
    bool late = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        late = true;
        loop.quit();
    });
    limit.start(settleLimitMs);
    const auto settled = [&] {
        return watch.accepted && served.working == 0 &&
               served.instance->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).isEmpty();
    };
    while (!settled() && !late)
        loop.exec();
    served.workEnded = nullptr;
    FuzzSupport::require(!late, "the owner drops a connection whose asker has gone, and its work");
    return 0;
}
