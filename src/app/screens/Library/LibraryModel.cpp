/*
 * Carries out what the user does on the library screen by calling the app's batch coordinator, and
 * rebuilds the shown rows when the library, the search or the order changes. Commands arrive with
 * an id as text, which is looked up in the library at that moment, so an id that has since left it
 * does nothing. Without an app the library reads as empty. Renaming and packing an archive are
 * coroutines that can go on after the screen is gone, so they hold guarded pointers and copies of
 * their items.
 */
#include "LibraryModel.h"

#include "AppModel.h"
#include "AudioError.h"
#include "CancellationError.h"
#include "ErrorText.h"
#include "LibraryOrder.h"
#include "StoreChanged.h"
#include "ZIPExporter.h"

LibraryModel::LibraryModel(QObject* parent) : QObject(parent) {}

LibraryModel::~LibraryModel() {
    // An archive nobody will be offered is not finished.
    m_archiveStop.request_stop();
}

// The old coordinator is disconnected first, or its changes would go on rebuilding these rows. The
// rows are rebuilt before appChanged, so its listeners already see the new app's items.
void LibraryModel::setApp(AppModel* app) {
    if (app == m_app)
        return;
    if (m_app)
        disconnect(m_app->batch(), nullptr, this, nullptr);
    m_app = app;
    if (app)
        connect(app->batch(), &BatchCoordinator::libraryChanged, this, &LibraryModel::showItems);
    showItems();
    emit appChanged();
}

QList<LibraryItem> LibraryModel::library() const {
    return m_app ? m_app->batch()->library() : QList<LibraryItem>();
}

// Text that is no UUID parses to the null id, so it finds nothing unless an item carries the null
// id.
std::optional<LibraryItem> LibraryModel::item(const QString& id) const {
    const QUuid wanted = QUuid::fromString(id);
    for (const LibraryItem& item : library()) {
        if (item.id == wanted)
            return item;
    }
    return std::nullopt;
}

// Needs an app. Callers pass items taken from library(), which has none without an app. An
// AudioError may come out of it, which each caller catches.
QUrl LibraryModel::fileURL(const LibraryItem& item) const {
    return QUrl::fromLocalFile(m_app->workspace().outputURL(item));
}

// The rows come before the signal because canMakeArchive reads them. The signal also covers
// `empty` and the chosen files, which depend on the library.
void LibraryModel::showItems() {
    m_items.update(LibraryOrder::shown(library(), m_query, m_sort));
    emit menuChanged();
}

void LibraryModel::setQuery(const QString& query) {
    if (storeChanged(m_query, query, this, &LibraryModel::queryChanged))
        showItems();
}

void LibraryModel::setSort(const QString& sort) {
    if (storeChanged(m_sort, sort, this, &LibraryModel::sortChanged))
        showItems();
}

void LibraryModel::setRevision(int revision) {
    if (storeChanged(m_revision, revision, this, &LibraryModel::revisionChanged))
        m_items.refreshTexts();
}

bool LibraryModel::empty() const {
    return library().isEmpty();
}

QList<LibraryItem> LibraryModel::chosen() const {
    return LibraryOrder::chosen(library(), m_selection);
}

// One refused name drops only that file: with three items chosen and one refused, two URLs come
// back.
QList<QUrl> LibraryModel::chosenURLs() const {
    QList<QUrl> urls;
    for (const LibraryItem& item : chosen()) {
        try {
            urls.append(fileURL(item));
        } catch (const AudioError&) { // a stored name that leaves the folder is no file of ours
        }
    }
    return urls;
}

// Everything that changes the selection or the mode ends here. Both signals are needed:
// `selecting` is announced by the first, canSaveSelected and chosenURLs by the second.
void LibraryModel::setMarks() {
    m_items.setMarks(m_selecting, m_selection);
    emit selectionChanged();
    emit menuChanged();
}

void LibraryModel::toggleSelecting() {
    m_selecting = !m_selecting;
    if (!m_selecting)
        m_selection.clear();
    setMarks();
}

void LibraryModel::activate(const QString& id) {
    const std::optional<LibraryItem> tapped = item(id);
    if (!tapped)
        return;
    if (!m_selecting) {
        setOpenItemId(id);
        return;
    }
    // QSet::remove tells whether the id was there, so a first tap inserts it and a second one
    // takes it out.
    if (!m_selection.remove(tapped->id))
        m_selection.insert(tapped->id);
    setMarks();
}

void LibraryModel::setOpenItemId(const QString& id) {
    storeChanged(m_openItemId, id, this, &LibraryModel::openItemIdChanged);
}

void LibraryModel::saveSelected() {
    // The URLs are stored before the signal, since the signal is also what tells the view to read
    // saveURLs again. When no file is left, the picker is not asked for.
    m_saveURLs = chosenURLs();
    if (!m_saveURLs.isEmpty())
        emit saveRequested();
}

void LibraryModel::saved(bool exported) {
    if (!exported || !m_app)
        return;
    // chosen() builds its own list before the loop starts, so a library that changes while items
    // are marked does not disturb the iteration.
    for (const LibraryItem& item : chosen())
        m_app->batch()->markExported(item);
}

void LibraryModel::setMakingArchive(bool making) {
    storeChanged(m_makingArchive, making, this, &LibraryModel::menuChanged);
}

void LibraryModel::makeArchive() {
    if (!m_app || !canMakeArchive())
        return;
    const QList<LibraryItem> picked = chosen();
    // The flag goes up before pack() starts: a QCoro task runs at once up to its first suspension
    // and may already lower the flag on an early failure. Raised afterwards, it would stay up and
    // block later archives.
    setMakingArchive(true);
    pack(picked.isEmpty() ? m_items.items() : picked);
}

// The items are taken by value because the coroutine outlives the call that started it. The
// exporter and the cache hold are locals of the coroutine, so both last until it ends.
QCoro::Task<> LibraryModel::pack(QList<LibraryItem> items) {
    const QPointer self(this);
    const QPointer app(m_app);
    const CacheHold hold = app->holdCache();
    ZIPExporter exporter;
    try {
        QCoro::Task<QString> exporting =
            exporter.exportItems(std::move(items), app->workspace(), m_archiveStop.get_token());
        const QString path = co_await exporting;
        // The screen may have been dropped during the wait. Its members must not be touched before
        // this check.
        if (!self)
            co_return;
        m_archiveURL = QUrl::fromLocalFile(path);
        emit archiveMade();
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
        if (self && app)
            app->setError(errorText(error));
    }
    if (self)
        setMakingArchive(false);
}

void LibraryModel::setTitle(const QString& title) {
    storeChanged(m_title, title, this, &LibraryModel::titleChanged);
}

void LibraryModel::beginRename(const QString& id) {
    const std::optional<LibraryItem> named = item(id);
    if (!named)
        return;
    m_renaming = named;
    // The title is filled in before the dialog is announced, so the field opens with the current
    // name.
    setTitle(named->title);
    emit renamingChanged();
}

void LibraryModel::saveRename() {
    // rename() takes copies of the item and the title, so closing the dialog right after leaves a
    // rename still under way untouched.
    if (m_renaming && m_app)
        rename(*m_renaming, m_title);
    cancelRename();
}

void LibraryModel::cancelRename() {
    if (!m_renaming)
        return;
    m_renaming.reset();
    emit renamingChanged();
}

// Uses no member after the wait, only the guarded app pointer, so the screen may go away while the
// rename runs.
QCoro::Task<> LibraryModel::rename(LibraryItem item, QString title) {
    const QPointer app(m_app);
    try {
        QCoro::Task<> renaming = app->batch()->rename(std::move(item), std::move(title));
        co_await renaming;
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
        if (app)
            app->setError(errorText(error));
    }
}

void LibraryModel::beginDelete(const QString& id) {
    const std::optional<LibraryItem> named = item(id);
    if (!named)
        return;
    m_deleting = named;
    emit deletingChanged();
}

void LibraryModel::confirmDelete() {
    if (m_deleting && m_app) {
        try {
            m_app->batch()->deleteItem(*m_deleting);
        } catch (const std::exception& error) {
            m_app->setError(errorText(error));
        }
    }
    // The dialog closes whether the deletion worked or not; a failure shows as the app's error
    // instead.
    cancelDelete();
}

void LibraryModel::cancelDelete() {
    if (!m_deleting)
        return;
    m_deleting.reset();
    emit deletingChanged();
}

void LibraryModel::convertAgain(const QString& id) {
    const std::optional<LibraryItem> again = item(id);
    if (!again || !m_app)
        return;
    // The selection is emptied before the file is resolved, so it stays empty even when the name
    // is refused and nothing is imported.
    m_app->setSelectedIDs({});
    QUrl file;
    try {
        file = fileURL(*again);
    } catch (const AudioError& error) {
        m_app->setError(errorText(error));
        return;
    }
    m_app->importURLs({file});
}
