#pragma once

#include "ChoiceListModel.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

class AppModel;

// The settings screen's rules: the choices of its pickers, the size of the library, when the
// cache may be cleared and the clearing itself, the contact link and the version line. The
// preferences themselves are the Settings object's.
class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The choices of the pickers; the appearances and languages come with the system's first.
    Q_PROPERTY(ChoiceListModel* formats READ formats CONSTANT)
    Q_PROPERTY(ChoiceListModel* appearances READ appearances CONSTANT)
    Q_PROPERTY(ChoiceListModel* languages READ languages CONSTANT)
    // The bytes of every library item's file together, as the interface language writes them.
    Q_PROPERTY(QString librarySize READ librarySize NOTIFY librarySizeChanged)
    // False while a job converts or the start-up recovery runs.
    Q_PROPERTY(bool canClearCache READ canClearCache NOTIFY canClearCacheChanged)
    // A new mail to the support address; empty when the build names none.
    Q_PROPERTY(QString contactURL READ contactURL CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    // The support address the build was configured with; empty when none.
    static QString configuredSupportAddress();
    // A "mailto:" link to the address; empty for a blank address.
    static QString mailLink(const QString& address);

    explicit SettingsModel(AppModel* app,
                           const QString& supportAddress = configuredSupportAddress(),
                           QObject* parent = nullptr);
    static SettingsModel* create(QQmlEngine* engine, QJSEngine*);

    ChoiceListModel* formats() const { return m_formats; }
    ChoiceListModel* appearances() const { return m_appearances; }
    ChoiceListModel* languages() const { return m_languages; }
    // Titles the choices and writes the library's size again, after a change of the interface
    // language.
    void retitle();

    QString librarySize() const { return m_librarySize; }
    bool canClearCache() const { return m_canClearCache; }
    QString contactURL() const { return m_contactURL; }
    QString versionLine() const { return m_versionLine; }

    // Stops the preview and empties the cache folders; announces cacheCleared, or puts the
    // failure in the alert. Does nothing while the cache may not be cleared.
    Q_INVOKABLE void clearCache();

signals:
    void librarySizeChanged();
    void canClearCacheChanged();
    void cacheCleared();

private:
    void updateLibrarySize();

    AppModel* m_app;
    ChoiceListModel* m_formats;
    ChoiceListModel* m_appearances;
    ChoiceListModel* m_languages;
    QString m_librarySize;
    bool m_canClearCache = false;
    QString m_contactURL;
    QString m_versionLine;
};
