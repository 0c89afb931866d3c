#pragma once

#include "AudioError.h"
#include "AwaitTask.h"
#include "BackgroundTime.h"
#include "BatchCoordinator.h"
#include "CancellationError.h"
#include "FaultyFileSystem.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "QueueDocuments.h"
#include "QueueSnapshot.h"
#include "TestFiles.h"
#include "Tone.h"
#include "UuidText.h"
#include "Workspace.h"

#include <QCoroTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>

// What the coordinator tests share: background time whose expiry a test fires, a conversion
// whose every job the test steers, and the documents and jobs they start from.

class FakeBackgroundTime : public BackgroundTime {
public:
    struct State {
        int begun = 0;
        int ended = 0;
        QList<QString> names;
        QHash<Token, std::function<void()>> held;
        bool grant = true;
    };

    explicit FakeBackgroundTime(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    Token begin(const QString& name, std::function<void()> expired) override {
        ++m_state->begun;
        m_state->names.append(name);
        if (!m_state->grant)
            return invalid;
        const Token token = Token(m_state->begun);
        m_state->held.insert(token, std::move(expired));
        return token;
    }
    void end(Token token) override {
        QVERIFY(m_state->held.remove(token));
        ++m_state->ended;
    }

private:
    std::shared_ptr<State> m_state;
};

// Stands in for the pipeline: reports converting and, once the test lets the job finish (or at
// once when `holding` is off), writes a small file and promotes it through the journal as the
// pipeline does, reports validating and ready, and returns the item. A job given a failure
// throws it instead; a cancelled one throws CancellationError.
class FakeConversion {
public:
    explicit FakeConversion(Workspace workspace) : m_workspace(std::move(workspace)) {}

    BatchCoordinator::Conversion conversion() {
        return [this](ConversionJob job, ProgressCallback progress, std::stop_token stop) {
            return convert(std::move(job), std::move(progress), std::move(stop));
        };
    }

    static LibraryItem itemFor(const ConversionJob& job) {
        LibraryItem item;
        item.id = job.id;
        item.fileName = QStringLiteral("Out-") + uuidText(job.id).left(8) + QStringLiteral(".mp3");
        item.title = QStringLiteral("Out");
        item.bytes = 3;
        return item;
    }

    bool holding = false;
    QList<QUuid> started;
    QSet<QUuid> released;
    QHash<QUuid, std::function<void()>> failures;
    std::function<void()> returning; // called just before a job's item is returned

private:
    QCoro::Task<LibraryItem> convert(ConversionJob job, ProgressCallback progress,
                                     std::stop_token stop) {
        started.append(job.id);
        progress(PipelineProgress{JobState::converting, 0});
        progress(PipelineProgress{JobState::converting, 0.5});
        while (holding && !released.contains(job.id) && !stop.stop_requested())
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        if (stop.stop_requested())
            throw CancellationError();
        if (const auto failure = failures.find(job.id); failure != failures.end())
            (*failure)();
        progress(PipelineProgress{JobState::validating, 0.95});
        const LibraryItem item = itemFor(job);
        const QString work = m_workspace.temporary() + QStringLiteral("/work-") + uuidText(job.id) +
                             QStringLiteral(".mp3");
        TestFiles::write(work, "abc");
        m_workspace.promoteValidated(item, work);
        progress(PipelineProgress{JobState::ready, 1.0});
        if (returning)
            returning();
        co_return item;
    }

    Workspace m_workspace;
};

namespace Harness {

inline ConversionJob job(JobState state = JobState::queued,
                         const QString& source = QStringLiteral("source.wav")) {
    ConversionJob job;
    MediaSource media;
    media.relativePath = source;
    media.originalName = source;
    job.sources = {media};
    job.state = state;
    return job;
}

// A stereo 44.1 kHz tone written as WAV into the workspace's sources and probed as imported.
inline MediaSource toneSource(const Workspace& workspace, const QString& name, double seconds) {
    MediaFixtures(workspace.sources())
        .write(name, MediaFixtures::Format::wav,
               makeTone(qint64(seconds * 44100), 2, 44100, 440, 0.5f), 44100, 2);
    return MediaProbe().inspect(workspace.sources() + QLatin1Char('/') + name, name, name);
}

// A queued job converting the source into the format.
inline ConversionJob jobFor(const MediaSource& source, OutputFormat format) {
    ConversionJob made;
    made.sources = {source};
    made.recipe.format = format;
    return made;
}

inline void writeSnapshot(const Workspace& workspace, const QList<ConversionJob>& jobs,
                          const QList<LibraryItem>& library = {}) {
    workspace.save(QueueSnapshot{jobs, library}, QueueDocuments::snapshotName);
}

inline QueueSnapshot storedSnapshot(const Workspace& workspace) {
    return decodeDocument<QueueSnapshot>(
        TestFiles::read(workspace.root() + QLatin1Char('/') + QueueDocuments::snapshotName));
}

inline void settle(BatchCoordinator& coordinator,
                   std::chrono::milliseconds deadline = taskDeadline) {
    awaitTask(coordinator.awaitRecovery(), deadline);
}

// Turns the event loop until the condition holds; fails the test after five seconds.
inline bool waitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 5000);
}

// Turns the event loop until every event posted before the call has been handled: what the
// runner would do at its next turn has been done by then.
inline bool postedEventsHandled() {
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    return waitUntil([&] { return handled; });
}

// A workspace in which every step on a path holding one of `failing` fails with EIO; a test
// adds to the list whenever that part of the disk should break.
inline Workspace breakableWorkspace(const QString& root,
                                    const std::shared_ptr<const QStringList>& failing) {
    auto files = std::make_shared<FaultyFileSystem>([failing](int, FileSystem::Operation,
                                                              const QString& path) {
        const bool broken = std::any_of(failing->cbegin(), failing->cend(),
                                        [&](const QString& part) { return path.contains(part); });
        return broken ? EIO : 0;
    });
    return Workspace(root, std::nullopt, std::move(files));
}

// A coordinator over whatever documents the workspace holds, with the steered conversion.
struct Started {
    std::unique_ptr<FakeConversion> fake;
    std::unique_ptr<BatchCoordinator> coordinator;
};

inline Started launch(const Workspace& workspace, bool settled = true) {
    Started started;
    started.fake = std::make_unique<FakeConversion>(workspace);
    started.coordinator = std::make_unique<BatchCoordinator>(
        workspace,
        std::make_unique<FakeBackgroundTime>(std::make_shared<FakeBackgroundTime::State>()),
        started.fake->conversion());
    if (settled)
        settle(*started.coordinator);
    return started;
}

inline QList<QUuid> idsOf(const QList<ConversionJob>& jobs) {
    QList<QUuid> ids;
    for (const ConversionJob& job : jobs)
        ids.append(job.id);
    return ids;
}

} // namespace Harness
