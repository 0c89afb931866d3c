#include "IntentCommand.h"

#include "ApplyAudioProfileIntent.h"
#include "AudioIntentSteps.h"
#include "BatchCoordinator.h"
#include "CancellationError.h"
#include "CommandLine.h"
#include "ErrorText.h"
#include "ExtractAudioIntent.h"
#include "InterruptWatcher.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

const QString extractCommand = QStringLiteral("extract");
const QString applyCommand = QStringLiteral("apply-profile");

QJsonObject failure(const std::exception& error, int status) {
    return {{QStringLiteral("error"), errorText(error)}, {QStringLiteral("status"), status}};
}

// A path, made absolute in the caller's folder, or a file URL; anything else has no location. A
// name that merely looks like an address ("Live:Berlin.wav") is a path when such a file exists.
QJsonValue fileLocation(const QString& argument) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const bool fileURL = argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive);
    if (!fileURL && (QFileInfo::exists(argument) || !scheme.match(argument).hasMatch()))
        return QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath()).toString();
    const QUrl url(argument);
    return url.isLocalFile() ? QJsonValue(url.toString()) : QJsonValue();
}

QJsonObject requestFor(const CommandLine& line) {
    const bool applying = line.action == CommandLine::Action::applyProfile;
    QJsonObject request{{QStringLiteral("intent"), applying ? applyCommand : extractCommand},
                        {QStringLiteral("file"), fileLocation(line.operands.last())}};
    if (applying)
        request.insert(QStringLiteral("profile"), line.operands.first());
    return request;
}

int report(const QJsonObject& answer, bool json) {
    if (answer.contains(QStringLiteral("error"))) {
        QTextStream(stderr) << answer.value(QStringLiteral("error")).toString() << '\n';
        return answer.value(QStringLiteral("status")).toInt(IntentCommand::failed);
    }
    QTextStream out(stdout);
    if (json)
        out << QJsonDocument(answer).toJson(QJsonDocument::Compact) << '\n';
    else
        out << answer.value(QStringLiteral("path")).toString() << '\n';
    return 0;
}

// Lets the job in hand be booked and keeps the next from starting, so that leaving the process
// interrupts no conversion. The queue pauses only once the job that ran is booked: a cancelled job
// booked while paused would count as interrupted.
QCoro::Task<> settle(BatchCoordinator& batch) {
    const QUuid running = batch.activeID();
    while (!running.isNull() && batch.activeID() == running)
        co_await qCoro(&batch, &BatchCoordinator::activeIDChanged);
    batch.setPaused(true);
    while (!batch.activeID().isNull())
        co_await qCoro(&batch, &BatchCoordinator::activeIDChanged);
}

// Jobs queued before the command's own run first, and may take long: the person who asked hears of
// them rather than wait without knowing why.
QString earlierJobsNote(const BatchCoordinator& batch) {
    const QList<ConversionJob> jobs = batch.jobs();
    const auto ahead = std::count_if(jobs.cbegin(), jobs.cend(), [](const ConversionJob& job) {
        return job.state == JobState::queued || job.state == JobState::analyzing ||
               job.state == JobState::converting || job.state == JobState::validating;
    });
    if (ahead == 0)
        return {};
    return ahead == 1
               ? QStringLiteral("Brevanta first converts 1 file queued earlier.")
               : QStringLiteral("Brevanta first converts %1 files queued earlier.").arg(ahead);
}

void printNote(const QString& text) {
    QTextStream(stderr) << text << '\n';
}

} // namespace

int IntentCommand::run(int argc, char* argv[], const CommandLine& line) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brevanta"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brevanta"));
    const QJsonObject request = requestFor(line);

    // While the request waits for the running app, this process has no event loop to take an
    // interrupt in; it ends at once with what the job's cancellation in the app will say.
    InterruptWatcher interrupts;
    interrupts.exitAtOnce((errorText(CancellationError()) + u'\n').toUtf8(), failed);
    const Workspace workspace = Workspace::live();
    SingleInstance instance(workspace.root());
    std::optional<QJsonObject> answer;
    const SingleInstance::Role role = instance.start(request, answer);
    interrupts.deliver();
    switch (role) {
    case SingleInstance::Role::handedOver:
        return report(*answer, line.json);
    case SingleInstance::Role::answerLost:
        // Asking again could convert the file twice.
        QTextStream(stderr) << "Brevanta took the request, but its answer never came. The "
                               "conversion may have finished all the same; look in the library: "
                            << workspace.library() << '\n';
        return failed;
    case SingleInstance::Role::unreachable:
        QTextStream(stderr) << instance.unreachableText() << '\n';
        return failed;
    case SingleInstance::Role::owner:
        break;
    }

    BatchCoordinator batch(workspace);
    instance.setRequestHandler(
        [&batch](QJsonObject other, std::stop_token cancel, SingleInstance::Notice tell) {
            return perform(batch, std::move(other), std::move(cancel), std::move(tell));
        });
    std::stop_source cancel;
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &app, [&cancel, &instance] {
        cancel.request_stop();
        instance.stopRequests();
    });
    QJsonObject result;
    auto work = [&]() -> QCoro::Task<> {
        QCoro::Task<QJsonObject> performing =
            perform(batch, request, cancel.get_token(), printNote);
        result = co_await performing;
        // Requests from other commands are answered before this one leaves, so none is lost.
        QCoro::Task<> serving = instance.finish();
        co_await serving;
        QCoro::Task<> settling = settle(batch);
        co_await settling;
        QCoreApplication::quit();
    };
    // Started from the event loop, so the quit at its end always has a loop to leave.
    QTimer::singleShot(0, &app, [&] { work(); });
    QCoreApplication::exec();
    return report(result, line.json);
}

QCoro::Task<QJsonObject> IntentCommand::perform(BatchCoordinator& batch, QJsonObject request,
                                                std::stop_token cancel,
                                                std::function<void(const QString&)> tell) {
    const QJsonValue location = request.value(QStringLiteral("file"));
    const QUrl file = location.isString() ? QUrl(location.toString()) : QUrl();
    // Everything awaited is named first (docs/coroutine-lambdas.md), and nothing is returned from
    // inside a handler.
    const ExtractAudioIntent extract{file};
    const ApplyAudioProfileIntent apply{file, request.value(QStringLiteral("profile")).toString()};
    const bool applying = request.value(QStringLiteral("intent")).toString() == applyCommand;
    std::optional<QJsonObject> answer;
    IntentJob job;
    try {
        QCoro::Task<IntentJob> preparation =
            applying ? apply.prepare(batch) : extract.prepare(batch);
        job = co_await preparation;
    } catch (const std::exception& error) {
        answer = failure(error, refused);
    }
    if (answer)
        co_return *answer;
    if (const QString note = earlierJobsNote(batch); !note.isEmpty())
        tell(note);
    try {
        throwIfCancelled(cancel);
        QCoro::Task<IntentFile> conversion =
            AudioIntentSteps::convert(batch, std::move(job), cancel);
        const IntentFile output = co_await conversion;
        answer = QJsonObject{{QStringLiteral("path"), output.path},
                             {QStringLiteral("fileName"), output.fileName},
                             {QStringLiteral("contentType"), output.contentType}};
    } catch (const std::exception& error) {
        answer = failure(error, failed);
    }
    co_return *answer;
}
