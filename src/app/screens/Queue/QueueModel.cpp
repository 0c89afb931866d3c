/*
 * Shows the coordinator's jobs as rows, newest first, each with the one action its state allows. A
 * change of the jobs or the library builds a fresh list, which refresh() compares with the held
 * rows to announce as little as possible. Retry, cancel and pause go straight to the coordinator,
 * and their effect comes back through its signals. Whether the queue can be resumed is cached
 * beside the rows, so that its signal goes out only on a real change.
 */
#include "QueueModel.h"

#include "AppModel.h"
#include "AudioError.h"
#include "BatchCoordinator.h"
#include "EngineSingleton.h"
#include "OutputFormat.h"
#include "UuidText.h"

#include <algorithm>

namespace {

QString symbolOf(JobState state) {
    switch (state) {
    case JobState::ready:
        return QStringLiteral("checkmark.circle");
    case JobState::failed:
        return QStringLiteral("exclamationmark.circle");
    // Waiting, running, cancelled and interrupted jobs all share the clock.
    default:
        return QStringLiteral("clock");
    }
}

// A job refused for its own settings (a track or range it cannot have, a setting outside its
// bounds, a size target no bit rate meets) fails the same way each time it runs again.
bool failsAgain(const std::optional<QString>& errorCode) {
    using Code = AudioError::Code;
    // A missing code stays empty and equals none of those below, so such a job may be retried.
    const std::optional<Code> code =
        errorCode ? fromRawValue<Code>(*errorCode) : std::optional<Code>();
    return code == Code::noAudio || code == Code::invalidRange || code == Code::invalidSettings ||
           code == Code::impossibleSize;
}

} // namespace

QueueModel::QueueModel(BatchCoordinator* batch, QObject* parent)
    : QAbstractListModel(parent), m_batch(batch), m_rows(currentRows()), m_resumable(resumable()) {
    connect(m_batch, &BatchCoordinator::jobsChanged, this, &QueueModel::refresh);
    // The library matters too: a finished job offers its result only while the item is still
    // there.
    connect(m_batch, &BatchCoordinator::libraryChanged, this, &QueueModel::refresh);
    connect(m_batch, &BatchCoordinator::activeIDChanged, this, &QueueModel::runningChanged);
    connect(m_batch, &BatchCoordinator::progressChanged, this, &QueueModel::progressChanged);
    // These three signals cover what resumable() reads: job states, the active job and the pause.
    for (const auto changed : {&BatchCoordinator::jobsChanged, &BatchCoordinator::activeIDChanged,
                               &BatchCoordinator::pausedChanged})
        connect(m_batch, changed, this, &QueueModel::updateResumable);
}

QueueModel* QueueModel::create(QQmlEngine* engine, QJSEngine*) {
    // The engine owns what it is handed here and drops it with the window.
    return new QueueModel(engineSingleton<AppModel>(engine)->batch());
}

QueueModel::Row QueueModel::rowFor(const ConversionJob& job, const QSet<QUuid>& library) {
    Row row;
    row.id = job.id;
    row.name = job.sources.isEmpty() ? QStringLiteral("Audio") : job.sources.first().originalName;
    row.format = formatTitle(job.recipe.format);
    row.state = job.state;
    row.errorCode = job.errorCode;
    switch (job.state) {
    case JobState::ready:
        // A finished job whose item has left the library keeps the row's initial action and result
        // id.
        if (job.outputID && library.contains(*job.outputID)) {
            row.action = Action::openResult;
            row.resultID = *job.outputID;
        }
        break;
    case JobState::failed:
        row.action = failsAgain(job.errorCode) ? Action::none : Action::retry;
        break;
    case JobState::cancelled:
    case JobState::interrupted:
        row.action = Action::retry;
        break;
    // The states are listed without a default, so a compiler can warn when a new one is added
    // without an action.
    case JobState::queued:
    case JobState::analyzing:
    case JobState::converting:
    case JobState::validating:
        row.action = Action::cancel;
        break;
    }
    return row;
}

QList<QueueModel::Row> QueueModel::currentRows() const {
    // The ids are gathered once, so each job needs one lookup instead of a walk through the
    // library.
    QSet<QUuid> library;
    for (const LibraryItem& item : m_batch->library())
        library.insert(item.id);
    const QList<ConversionJob> jobs = m_batch->jobs();
    QList<Row> rows;
    rows.reserve(jobs.size());
    // Jobs are stored oldest first; walking backwards puts the newest on top.
    for (auto job = jobs.crbegin(); job != jobs.crend(); ++job)
        rows.append(rowFor(*job, library));
    return rows;
}

void QueueModel::refresh() {
    const QList<Row> rows = currentRows();
    // With B A held and C B A now, added is 1 and the held rows are compared from position 1 on. A
    // shorter list gives a negative number, which must be tested first, as the offset would
    // otherwise point before the start.
    const qsizetype added = rows.size() - m_rows.size();
    // Jobs are only ever appended, so the rows held are the new list's last ones.
    const bool appended =
        added >= 0 && std::equal(m_rows.cbegin(), m_rows.cend(), rows.cbegin() + added,
                                 [](const Row& held, const Row& now) { return held.id == now.id; });
    // Rows that were removed or reordered are not worked out one by one; the view starts afresh.
    if (!appended) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    if (added > 0) {
        beginInsertRows({}, 0, int(added - 1));
        // Only the new rows come from the fresh list. The held ones keep their old values here, so
        // that the loop below can still find and announce their changes.
        m_rows = rows.first(added) + m_rows;
        endInsertRows();
    }
    // Starts after the inserted rows, which are current already. No roles are named in the signal,
    // so the view reads all of them again.
    for (qsizetype row = added; row < rows.size(); ++row) {
        if (m_rows[row] != rows[row]) {
            m_rows[row] = rows[row];
            emit dataChanged(index(int(row)), index(int(row)));
        }
    }
}

int QueueModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant QueueModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case JobIDRole:
        return uuidText(row.id);
    case NameRole:
        return row.name;
    case FormatRole:
        return row.format;
    case StateKeyRole:
        // States and errors go out as text keys, such as "state." followed by the state's raw
        // value, not as finished text.
        return QStringLiteral("state.") + rawValue(row.state);
    case SymbolRole:
        return symbolOf(row.state);
    case ErrorKeyRole:
        return row.errorCode ? QStringLiteral("error.") + *row.errorCode : QString();
    case ActionRole:
        switch (row.action) {
        case Action::openResult:
            return QStringLiteral("openResult");
        case Action::retry:
            return QStringLiteral("retry");
        case Action::cancel:
            return QStringLiteral("cancel");
        case Action::none:
            return QString();
        }
        return {};
    case ResultIDRole:
        return row.resultID.isNull() ? QString() : uuidText(row.resultID);
    default:
        return {};
    }
}

QHash<int, QByteArray> QueueModel::roleNames() const {
    return {{JobIDRole, "jobID"},       {NameRole, "name"},        {FormatRole, "format"},
            {StateKeyRole, "stateKey"}, {SymbolRole, "symbol"},    {ErrorKeyRole, "errorKey"},
            {ActionRole, "action"},     {ResultIDRole, "resultID"}};
}

bool QueueModel::running() const {
    return !m_batch->activeID().isNull();
}

double QueueModel::progress() const {
    return m_batch->progress();
}

// True while paused, even with no job waiting. Otherwise a job must be queued with none active:
// one queued behind a running job gives false, the same one with nothing running gives true.
bool QueueModel::resumable() const {
    if (m_batch->paused())
        return true;
    const QList<ConversionJob> jobs = m_batch->jobs();
    return m_batch->activeID().isNull() &&
           std::any_of(jobs.cbegin(), jobs.cend(),
                       [](const ConversionJob& job) { return job.state == JobState::queued; });
}

void QueueModel::updateResumable() {
    // Compared with the last announced value, because several of the connected signals may arrive
    // for one change.
    const bool now = resumable();
    if (now == m_resumable)
        return;
    m_resumable = now;
    emit resumableChanged();
}

void QueueModel::retry(const QString& jobID) {
    m_batch->retry(QUuid(jobID));
}

void QueueModel::cancel(const QString& jobID) {
    m_batch->cancel(QUuid(jobID));
}

void QueueModel::togglePause() {
    // Asks for the state anew instead of using the cached flag. A queue left waiting without being
    // paused is therefore started, not paused.
    if (resumable())
        m_batch->run();
    else
        m_batch->setPaused(true);
}
