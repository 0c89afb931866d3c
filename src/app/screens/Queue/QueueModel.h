#pragma once

#include "ConversionJob.h"
#include "LibraryItem.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSet>
#include <QUuid>

class BatchCoordinator;

// The queue screen's rows: one per job of the coordinator, newest first, each with the one action
// its state allows; a job that failed on its own settings offers no retry, which would only fail
// again. It follows the coordinator row by row: a new job inserts its row, a changed
// job or a library change that touches a row's action changes that row alone.
class QueueModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether a job converts now, and how far it is.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // Whether the queue waits for a start: it is paused, or no job runs while one is queued (jobs
    // left from an earlier run wait so, since nothing starts the queue at launch).
    Q_PROPERTY(bool resumable READ resumable NOTIFY resumableChanged)

public:
    enum Role {
        JobIDRole = Qt::UserRole + 1,
        NameRole,
        FormatRole,
        StateKeyRole,
        SymbolRole,
        // The error line's text key; empty when the job carries no error.
        ErrorKeyRole,
        ActionRole,
        // The id of the library item the open-result action shows; empty for other actions.
        ResultIDRole,
    };
    Q_ENUM(Role)

    explicit QueueModel(BatchCoordinator* batch, QObject* parent = nullptr);
    static QueueModel* create(QQmlEngine* engine, QJSEngine*);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool running() const;
    double progress() const;
    bool resumable() const;

    Q_INVOKABLE void retry(const QString& jobID);
    Q_INVOKABLE void cancel(const QString& jobID);
    // Starts a queue that waits for a start, or pauses it once the running file is done.
    Q_INVOKABLE void togglePause();

signals:
    void runningChanged();
    void progressChanged();
    void resumableChanged();

private:
    // What a row's button does; a row shows at most one.
    enum class Action { none, openResult, retry, cancel };

    struct Row {
        QUuid id;
        QString name;
        QString format;
        JobState state = JobState::queued;
        std::optional<QString> errorCode;
        Action action = Action::none;
        QUuid resultID;

        friend bool operator==(const Row&, const Row&) = default;
    };

    static Row rowFor(const ConversionJob& job, const QSet<QUuid>& library);
    QList<Row> currentRows() const;
    // Brings the rows up to the coordinator's lists: inserts the new jobs' rows at the top and
    // announces each changed row.
    void refresh();

    void updateResumable();

    BatchCoordinator* m_batch;
    QList<Row> m_rows;
    bool m_resumable = false;
};
