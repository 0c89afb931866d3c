#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>

class QFileDialog;

// Every choice of files or of a place that crosses the window's edge: the desktop's own chooser
// through the portal's FileChooser where one answers, else Qt's own file dialog, which takes
// several files, typed names in any folder and speaks the interface language. Either way the
// choice arrives as file addresses in `chosen`, or as `cancelled`.
class FileChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode MEMBER m_mode NOTIFY settingsChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY settingsChanged)
    // "Title (*.a *.b)" each; the first is selected.
    Q_PROPERTY(QStringList nameFilters MEMBER m_nameFilters NOTIFY settingsChanged)
    // Where the chooser opens; the home folder when this one does not exist.
    Q_PROPERTY(QUrl folder MEMBER m_folder NOTIFY settingsChanged)
    // The name a save proposes, and the extension a typed name without one gets.
    Q_PROPERTY(QString currentName MEMBER m_currentName NOTIFY settingsChanged)
    Q_PROPERTY(QString defaultSuffix MEMBER m_defaultSuffix NOTIFY settingsChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    enum class Mode { OpenFile, OpenFiles, SaveFile, Folder };
    Q_ENUM(Mode)

    explicit FileChooser(QObject* parent = nullptr);
    ~FileChooser() override;

    bool visible() const { return m_visible; }

    // Shows the chooser, unless it is showing already.
    Q_INVOKABLE void open();

    // The folder to open in: `folder` when it exists, else the home folder.
    static QString startFolder(const QUrl& folder);

signals:
    void settingsChanged();
    void visibleChanged();
    void chosen(const QList<QUrl>& urls);
    void cancelled();

private:
    void askPortal();
    void showDialog();
    void finish(const QList<QUrl>& urls);

    Mode m_mode = Mode::OpenFile;
    QString m_title;
    QStringList m_nameFilters;
    QUrl m_folder;
    QString m_currentName;
    QString m_defaultSuffix;
    bool m_visible = false;
    QPointer<QFileDialog> m_dialog;
};
