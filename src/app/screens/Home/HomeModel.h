#pragma once

#include "QuickToolModel.h"

#include <QCoroQmlTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

class AppModel;

// The home screen's rules: the quick tools, and what its file pickers offer and where they open.
// One per window, so the pickers return to the folder last used for as long as the app runs.
class HomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QuickToolModel* quickTools READ quickTools CONSTANT)
    Q_PROPERTY(QUrl fileFolder READ fileFolder NOTIFY fileFolderChanged)
    Q_PROPERTY(QUrl videoFolder READ videoFolder NOTIFY videoFolderChanged)

public:
    explicit HomeModel(AppModel* app, QObject* parent = nullptr);
    static HomeModel* create(QQmlEngine* engine, QJSEngine*);

    QuickToolModel* quickTools() const { return m_quickTools; }
    // The user's Music and Videos folders at first, then the folder of the last files picked.
    QUrl fileFolder() const { return m_fileFolder; }
    QUrl videoFolder() const { return m_videoFolder; }

    // The file picker's filters: every supported file first, then every file. Takes the text
    // revision, so a binding is evaluated again when the language changes.
    Q_INVOKABLE QStringList fileFilters(int revision) const;
    // The video picker's one filter.
    Q_INVOKABLE QStringList videoFilters(int revision) const;

    // Presets the tool's format (and bit rate), then asks for files when there is nothing to edit
    // yet, otherwise opens the editor.
    Q_INVOKABLE void useQuickTool(const QString& key);
    // Imports what the pickers return, in one run, or one run per video.
    Q_INVOKABLE QCoro::QmlTask importFiles(const QList<QUrl>& files);
    Q_INVOKABLE QCoro::QmlTask importVideos(const QList<QUrl>& videos);

signals:
    void filesRequested();
    void fileFolderChanged();
    void videoFolderChanged();

private:
    AppModel* m_app;
    QuickToolModel* m_quickTools;
    QUrl m_fileFolder;
    QUrl m_videoFolder;
};
