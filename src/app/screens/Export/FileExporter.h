#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>

class AppModel;

// Saves copies of finished files where the user pointed the export dialog, away from the main
// thread, through the file system of the app's workspace.
class FileExporter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* app READ app WRITE setApp NOTIFY appChanged)

public:
    explicit FileExporter(QObject* parent = nullptr);

    AppModel* app() const { return m_app; }
    void setApp(AppModel* app);

    // Copies the files into the folder `destination`, or, with `named`, the one file to the file
    // name `destination` picks: a file address or a plain path, as a chooser hands it back.
    // `finished` follows, also for a refusal: whether every copy landed and, when not, the
    // error's text; a failed export leaves nothing behind.
    Q_INVOKABLE void exportFiles(const QVariant& files, const QVariant& destination, bool named);

signals:
    void appChanged();
    void finished(bool exported, const QString& error);

private:
    QCoro::Task<> run(QStringList files, QString folder, std::optional<QString> name);

    QPointer<AppModel> m_app;
};
