#pragma once

#include "LibraryItem.h"
#include "LibraryItemList.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <stop_token>

class AppModel;

// The library screen's controller: made with the screen and dropped with it, so the search, the
// selection and the open dialogs belong to one showing; the layout and order are the user's
// settings, which the view binds in. It keeps no library of its own: the shown rows follow the
// coordinator's library, the search and the order.
//
// List: `items` (the shown items), `empty` (the library holds nothing, whatever the search),
// `query`, `sort` (in; any key but the four sorts newest first), `revision` (in: the texts'
// revision, which redraws the detail lines).
//
// Select mode: `selecting` with `toggleSelecting()`; `activate(id)` is a row's tap, which toggles
// the item in select mode and opens its result sheet (`openItemId`) otherwise. `chosenURLs` are
// the files of the chosen items: those of the library whose ids are selected, in library order,
// hidden by the search or not.
//
// Menu: `canSaveSelected` (something chosen), `canMakeArchive` (something shown and no archive
// under way), `makingArchive`. `saveSelected()` asks the view to open the export picker over
// `saveURLs`; `saved(true)` then marks the chosen items exported. `makeArchive()` packs the chosen
// items, else the shown ones, into a ZIP archive off the main thread and asks the view to offer
// `archiveURL`; a failure becomes the alert's text.
//
// Dialogs: `renaming` with `title` (the rename field), `deleting`; each begun for an item by id
// and ended by its save, confirm or cancel.
class LibraryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(LibraryItemList* items READ items CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString sort READ sort WRITE setSort NOTIFY sortChanged)
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY revisionChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY menuChanged)
    Q_PROPERTY(bool canSaveSelected READ canSaveSelected NOTIFY menuChanged)
    Q_PROPERTY(bool canMakeArchive READ canMakeArchive NOTIFY menuChanged)
    Q_PROPERTY(bool makingArchive READ makingArchive NOTIFY menuChanged)
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(QList<QUrl> chosenURLs READ chosenURLs NOTIFY menuChanged)
    Q_PROPERTY(QList<QUrl> saveURLs READ saveURLs NOTIFY saveRequested)
    Q_PROPERTY(QUrl archiveURL READ archiveURL NOTIFY archiveMade)
    Q_PROPERTY(QString openItemId READ openItemId WRITE setOpenItemId NOTIFY openItemIdChanged)
    Q_PROPERTY(bool renaming READ renaming NOTIFY renamingChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

public:
    explicit LibraryModel(QObject* parent = nullptr);
    ~LibraryModel() override;

    AppModel* app() const { return m_app; }
    void setApp(AppModel* app);

    LibraryItemList* items() { return &m_items; }
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString sort() const { return m_sort; }
    void setSort(const QString& sort);
    int revision() const { return m_revision; }
    void setRevision(int revision);

    bool empty() const;
    bool canSaveSelected() const { return !chosen().isEmpty(); }
    bool canMakeArchive() const { return !m_items.items().isEmpty() && !m_makingArchive; }
    bool makingArchive() const { return m_makingArchive; }
    QList<LibraryItem> chosen() const;
    QList<QUrl> chosenURLs() const;

    bool selecting() const { return m_selecting; }
    // Leaving select mode empties the selection; entering it keeps what it holds.
    Q_INVOKABLE void toggleSelecting();
    Q_INVOKABLE void activate(const QString& id);

    QString openItemId() const { return m_openItemId; }
    void setOpenItemId(const QString& id);

    Q_INVOKABLE void saveSelected();
    QList<QUrl> saveURLs() const { return m_saveURLs; }
    // The picker's answer: true marks every chosen item exported, false nothing.
    Q_INVOKABLE void saved(bool exported);
    Q_INVOKABLE void makeArchive();
    QUrl archiveURL() const { return m_archiveURL; }

    bool renaming() const { return m_renaming.has_value(); }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    Q_INVOKABLE void beginRename(const QString& id);
    // Renames the item to the title as typed (the coordinator makes it safe) and closes the
    // dialog; a failure becomes the alert's text.
    Q_INVOKABLE void saveRename();
    Q_INVOKABLE void cancelRename();

    bool deleting() const { return m_deleting.has_value(); }
    Q_INVOKABLE void beginDelete(const QString& id);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

    // Empties the editor's selection, then imports the item's file as a new source.
    Q_INVOKABLE void convertAgain(const QString& id);

signals:
    void appChanged();
    void queryChanged();
    void sortChanged();
    void revisionChanged();
    void menuChanged();
    void selectionChanged();
    void openItemIdChanged();
    void renamingChanged();
    void titleChanged();
    void deletingChanged();
    void saveRequested();
    void archiveMade();

private:
    QList<LibraryItem> library() const;
    std::optional<LibraryItem> item(const QString& id) const;
    QUrl fileURL(const LibraryItem& item) const;
    // The rows after a change of the library, the search or the order.
    void showItems();
    void setMarks();
    void setMakingArchive(bool making);
    QCoro::Task<> rename(LibraryItem item, QString title);
    QCoro::Task<> pack(QList<LibraryItem> items);

    QPointer<AppModel> m_app;
    LibraryItemList m_items;
    QString m_query;
    QString m_sort = QStringLiteral("date");
    int m_revision = 0;
    bool m_selecting = false;
    QSet<QUuid> m_selection;
    QString m_openItemId;
    QList<QUrl> m_saveURLs;
    bool m_makingArchive = false;
    QUrl m_archiveURL;
    std::stop_source m_archiveStop;
    std::optional<LibraryItem> m_renaming;
    QString m_title;
    std::optional<LibraryItem> m_deleting;
};
