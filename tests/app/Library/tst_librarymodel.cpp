/*
 * Tests the library screen from its parts up to the whole. The first tests feed small hand-made
 * lists to LibraryOrder, which filters, sorts and picks items, and to LibraryItemList, whose row
 * signals are counted. Later ones use a Screen, which writes a library to disk, starts an AppModel
 * on it and binds a LibraryModel, then drive selecting, searching, deleting, saving, archiving and
 * converting again. Archives and imports run in the background, so a test checks the busy state
 * right after the call and then waits for it to end. The last test works on an AppModel alone and
 * follows the holds on its cache.
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "IsolatedHome.h"
#include "LibraryFixture.h"
#include "LibraryItemList.h"
#include "LibraryModel.h"
#include "LibraryOrder.h"
#include "Localization.h"
#include "UserDefaults.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// Items written "key:Title": the key makes the id, so a renamed item keeps its identity.
LibraryItem named(const QString& spec) {
    // A version 5 UUID depends only on its input, so "b:B" and "b:Zed" give the same id with
    // different titles, which is how the tests rename an item. Only the first colon splits, so a
    // title may hold more of them.
    const QString key = spec.section(QLatin1Char(':'), 0, 0);
    LibraryItem item;
    item.id = QUuid::createUuidV5(QUuid(), key);
    item.title = spec.section(QLatin1Char(':'), 1);
    item.fileName = item.title + QStringLiteral(".mp3");
    return item;
}

QList<LibraryItem> namedItems(const QStringList& specs) {
    QList<LibraryItem> items;
    for (const QString& spec : specs)
        items.append(named(spec));
    return items;
}

QStringList titles(const QList<LibraryItem>& items) {
    QStringList shown;
    for (const LibraryItem& item : items)
        shown.append(item.title);
    return shown;
}

// In library order: newest first by position, but not by date, so that the date sort shows.
QList<LibraryItem> sortingLibrary() {
    // The columns are title, duration, bytes and creation date. Each of these sorts meets ties:
    // "take 2" and "Zebra" share a duration and a date, "Take 10" and "Café Noir" a duration, and
    // the two spellings of "take 2" a size.
    const QList<std::tuple<QString, double, qint64, double>> table{
        {"Take 10", 30, 300, 50}, {"take 2", 10, 500, 70}, {"Café Noir", 30, 100, 40},
        {"Take 2", 20, 500, 60},  {"Zebra", 10, 200, 70},
    };
    QList<LibraryItem> library;
    for (const auto& [title, duration, bytes, createdAt] : table) {
        // The title serves as the key too, and as keys keep their case, "take 2" and "Take 2" are
        // two items.
        LibraryItem item = named(title + QLatin1Char(':') + title);
        item.duration = duration;
        item.bytes = bytes;
        item.createdAt = createdAt;
        library.append(item);
    }
    return library;
}

// The names in a ZIP archive, in its directory's order, as Python's zipfile reads them.
QStringList zipNames(const QString& archive) {
    QProcess python;
    // The names go out as UTF-8 bytes rather than through print, so the locale's encoding cannot
    // garble a title such as "東京".
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "for n in zipfile.ZipFile(sys.argv[1]).namelist():\n"
                                 "    sys.stdout.buffer.write(n.encode() + b'\\n')\n"),
                  archive});
    // A failure comes back as a list of one message, so the caller's comparison fails and shows
    // the reason.
    if (!python.waitForFinished(60'000) || python.exitCode() != 0)
        return {QStringLiteral("python3 failed: ") +
                QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// An app model over a library written by an earlier run, with the screen's controller bound to
// it once the start-up recovery has ended.
// The row changes a list reports from its making on, each checked by Qt's model tester.
struct RowChanges {
    explicit RowChanges(LibraryItemList& list)
        : tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest),
          inserted(&list, &QAbstractItemModel::rowsInserted),
          removed(&list, &QAbstractItemModel::rowsRemoved),
          moved(&list, &QAbstractItemModel::rowsMoved),
          changed(&list, &QAbstractItemModel::dataChanged),
          reset(&list, &QAbstractItemModel::modelReset) {}

    const QAbstractItemModelTester tester;
    // A spy counts signals, not rows: three neighbouring rows removed together count as one.
    const QSignalSpy inserted;
    const QSignalSpy removed;
    const QSignalSpy moved;
    const QSignalSpy changed;
    const QSignalSpy reset;
};

// The order of the members matters. The home comes first so that it is in place before anything
// uses the workspace. Members are destroyed from the last to the first, so the library, which is
// handed a plain pointer to the app, goes before the app, and the home goes last.
struct Screen {
    IsolatedHome home;
    QList<LibraryItem> written;
    std::unique_ptr<AppModel> app;
    LibraryModel library;

    explicit Screen(const QList<LibraryFixture::Entry>& entries) {
        // Drops settings left by an earlier test, such as the Arabic language that one of them
        // stores.
        UserDefaults().clear();
        written = LibraryFixture::write(Workspace::live(), entries);
        app = std::make_unique<AppModel>(Workspace::live());
        // The app starts out recovering, and its cache counts as busy until that ends. If the wait
        // fails, the macro returns from the constructor and the library stays without an app.
        QTRY_VERIFY(!app->batch()->recovering());
        library.setApp(app.get());
    }

    // The index counts in the order written, not in the rows shown, so it means the same item
    // after a sort, a search or a deletion.
    QString id(int index) const { return uuidText(written.at(index).id); }
    QStringList rows() { return titles(library.items()->items()); }
};

// The numbers are seconds and bytes. By size the second item comes before the first, unlike in
// library order, which lets the archive tests tell the two orders apart. Its title also takes
// non-ASCII letters through the archive.
const QList<LibraryFixture::Entry> threeItems{
    {"Morning", OutputFormat::mp3, 61, 3000},
    {"Überfahrt – 東京", OutputFormat::m4a, 3700, 5000},
    {"Evening", OutputFormat::wav, 5, 1000},
};

} // namespace

class LibraryModelTest : public QObject {
    Q_OBJECT

private slots:
    void shownFiltersThenSortsStably_data();
    void shownFiltersThenSortsStably();
    void chosenKeepsLibraryOrderAndDropsDeletedIds();
    void rowsFollowTheLibraryRowByRow_data();
    void rowsFollowTheLibraryRowByRow();
    void searchesChangeOnlyTheRunsTheyLeaveOutOrAdd_data();
    void searchesChangeOnlyTheRunsTheyLeaveOutOrAdd();
    void rowsShowDetailAndSelectionSymbols();
    void selectionOutlivesSearchesButNotSelectMode();
    void menuFollowsShownAndChosenItems();
    void savingMarksExportedOnlyWhenThePickerSaysSo();
    void archivePacksChosenElseShownItems_data();
    void archivePacksChosenElseShownItems();
    void failedArchiveBecomesTheAlert();
    void convertAgainClearsTheSelectionEvenWhenRefused();
    void cacheIsBusyWhileRecoveringOrHeld();
};

void LibraryModelTest::shownFiltersThenSortsStably_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("expected");
    // The dates run 70, 70, 60, 50, 40. "take 2" stands before "Zebra" only because it does so in
    // the library, which an unstable sort could turn round.
    const QStringList byDate{"take 2", "Zebra", "Take 2", "Take 10", "Café Noir"};
    QTest::newRow("date, equal dates in library order") << ""
                                                        << "date" << byDate;
    QTest::newRow("an unknown key sorts by date") << ""
                                                  << "newest" << byDate;
    // Digits compare as numbers, so 2 comes before 10, where plain text order would put "Take 10"
    // ahead of "Take 2".
    QTest::newRow("name, numbers by value, case ties in library order")
        << ""
        << "name" << QStringList{"Café Noir", "take 2", "Take 2", "Take 10", "Zebra"};
    QTest::newRow("duration, longest first")
        << ""
        << "duration" << QStringList{"Take 10", "Café Noir", "Take 2", "take 2", "Zebra"};
    QTest::newRow("size, largest first")
        << ""
        << "size" << QStringList{"take 2", "Take 2", "Take 10", "Zebra", "Café Noir"};
    QTest::newRow("search ignores case") << "TAKE"
                                         << "name" << QStringList{"take 2", "Take 2", "Take 10"};
    QTest::newRow("search ignores the case of accents") << "CAFÉ"
                                                        << "date" << QStringList{"Café Noir"};
    QTest::newRow("search keeps accents") << "cafe"
                                          << "date" << QStringList();
    // The query spells the letter as an e followed by a combining accent, the title as a single
    // character, so the two have to be brought to one form before they are compared.
    QTest::newRow("a decomposed accent is the same letter") << "Cafe\u0301"
                                                            << "date" << QStringList{"Café Noir"};
    // A single space is a query like any other: it keeps the four titles that contain one and
    // drops "Zebra".
    QTest::newRow("spaces filter too, untrimmed")
        << " "
        << "date" << QStringList{"take 2", "Take 2", "Take 10", "Café Noir"};
    QTest::newRow("nothing matches") << "Take 3"
                                     << "date" << QStringList();
}

void LibraryModelTest::shownFiltersThenSortsStably() {
    QFETCH(QString, query);
    QFETCH(QString, sort);
    QFETCH(QStringList, expected);
    QCOMPARE(titles(LibraryOrder::shown(sortingLibrary(), query, sort)), expected);
}

void LibraryModelTest::chosenKeepsLibraryOrderAndDropsDeletedIds() {
    const QList<LibraryItem> library = namedItems({"a:A", "b:B", "c:C"});
    // A set has no order, so the result can take its order only from the library. The id of "gone"
    // belongs to no item and is skipped without an error.
    const QSet<QUuid> selection{named("c:C").id, named("a:A").id, named("gone:Gone").id};
    QCOMPARE(titles(LibraryOrder::chosen(library, selection)), (QStringList{"A", "C"}));
    QVERIFY(LibraryOrder::chosen({}, selection).isEmpty());
}

void LibraryModelTest::rowsFollowTheLibraryRowByRow_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // The four counts are signals in the order of the column's name.
    QTest::addColumn<QList<int>>("inserted_removed_moved_changed");
    QTest::newRow("a new item at the front")
        << QStringList{"b:B", "c:C"} << QStringList{"a:A", "b:B", "c:C"} << QList<int>{1, 0, 0, 0};
    QTest::newRow("a deleted item")
        << QStringList{"a:A", "b:B", "c:C"} << QStringList{"a:A", "c:C"} << QList<int>{0, 1, 0, 0};
    QTest::newRow("renamed in place")
        << QStringList{"a:A", "b:B"} << QStringList{"a:A", "b:Bee"} << QList<int>{0, 0, 0, 1};
    // The rename and the new place are reported apart: one move keeps the row's identity for the
    // view, and one change makes it redraw the title.
    QTest::newRow("renamed to another place")
        << QStringList{"a:A", "b:B", "c:C"} << QStringList{"a:A", "c:C", "b:Zed"}
        << QList<int>{0, 0, 1, 1};
    // "a" and "c" are not neighbours, so they leave in two removals. "e" and "f" arrive at
    // opposite ends in two insertions, "b" and "d" swap with one move, and the new title of "b" is
    // the one change.
    QTest::newRow("everything at once")
        << QStringList{"a:A", "b:B", "c:C", "d:D"} << QStringList{"e:E", "d:D", "b:B2", "f:F"}
        << QList<int>{2, 2, 1, 1};
    QTest::newRow("emptied: one run out")
        << QStringList{"a:A", "b:B"} << QStringList() << QList<int>{0, 1, 0, 0};
}

void LibraryModelTest::rowsFollowTheLibraryRowByRow() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, inserted_removed_moved_changed);
    LibraryItemList list;
    list.update(namedItems(before));
    // Made after the first update, so the rows it inserts are not counted.
    const RowChanges changes(list);
    list.update(namedItems(after));
    QCOMPARE(list.items(), namedItems(after));
    QCOMPARE((QList<int>{int(changes.inserted.size()), int(changes.removed.size()),
                         int(changes.moved.size()), int(changes.changed.size())}),
             inserted_removed_moved_changed);
    // A reset would also end with the right rows, but views drop their position and their state
    // for each row when a model resets.
    QCOMPARE(changes.reset.size(), 0);
    // The items were compared above. This reads them again through the role, as a view does.
    const int title = list.roleNames().key("title");
    for (int row = 0; row < list.rowCount(); ++row)
        QCOMPARE(list.data(list.index(row), title).toString(), named(after.at(row)).title);
}

void LibraryModelTest::searchesChangeOnlyTheRunsTheyLeaveOutOrAdd_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QList<int>>("inserted_removed_changed");
    const QStringList five{"a:A", "b:B", "c:C", "d:D", "e:E"};
    QTest::newRow("the same rows") << five << five << QList<int>{0, 0, 0};
    // "a", "c" and "e" each stand alone between kept rows, so they take three removals.
    QTest::newRow("narrowed in three runs")
        << five << QStringList{"b:B", "d:D"} << QList<int>{0, 3, 0};
    QTest::newRow("widened in three runs")
        << QStringList{"b:B", "d:D"} << five << QList<int>{3, 0, 0};
    QTest::newRow("narrowed, a kept row changed")
        << QStringList{"a:A", "b:B", "c:C"} << QStringList{"a:A", "c:Cee"} << QList<int>{0, 1, 1};
    QTest::newRow("from none") << QStringList() << five << QList<int>{1, 0, 0};
    QTest::newRow("to none") << five << QStringList() << QList<int>{0, 1, 0};
    // This table has no column for moves, so the zeros say only that reordering neither inserts,
    // removes nor changes rows.
    QTest::newRow("another order moves the rows")
        << QStringList{"a:A", "b:B", "c:C"} << QStringList{"c:C", "b:B", "a:A"}
        << QList<int>{0, 0, 0};
    // Keeping every second of 80 rows would take 40 removals of one row each. Past some number of
    // runs the list swaps its rows in one removal and one insertion instead, at the price of the
    // kept rows' identity in the view.
    QStringList many;
    QStringList everyOther;
    for (int i = 0; i < 80; ++i) {
        many.append(QStringLiteral("r%1:R%1").arg(i));
        if (i % 2 == 0)
            everyOther.append(many.last());
    }
    QTest::newRow("narrowed in too many runs") << many << everyOther << QList<int>{1, 1, 0};
}

void LibraryModelTest::searchesChangeOnlyTheRunsTheyLeaveOutOrAdd() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, inserted_removed_changed);
    LibraryItemList list;
    list.update(namedItems(before));
    const RowChanges changes(list);
    list.update(namedItems(after));
    QCOMPARE(list.items(), namedItems(after));
    QCOMPARE((QList<int>{int(changes.inserted.size()), int(changes.removed.size()),
                         int(changes.changed.size())}),
             inserted_removed_changed);
}

void LibraryModelTest::rowsShowDetailAndSelectionSymbols() {
    Screen screen(threeItems);
    LibraryItemList& list = *screen.library.items();
    const QHash<int, QByteArray> roles = list.roleNames();
    const auto detail = [&](int row) {
        return list.data(list.index(row), roles.key("detail")).toString();
    };
    // A value never breaks over two lines: only the separators do.
    QCOMPARE(detail(0), QStringLiteral("MP3 · 1:01 · 3\u00a0KB"));
    QCOMPARE(detail(1), QStringLiteral("M4A · 1:01:40 · 5\u00a0KB"));
    // No row reads like this: the text joins the format and size of the first row with the
    // duration of the second, so that it leaves room for the widest value of each part.
    QCOMPARE(list.widestDetail(), QStringLiteral("MP3 · 1:01:40 · 3\u00a0KB"));
    const auto symbols = [&] {
        QStringList shown;
        for (int row = 0; row < list.rowCount(); ++row)
            shown.append(list.data(list.index(row), roles.key("symbol")).toString());
        return shown;
    };
    QCOMPARE(symbols(), QStringList(3, QStringLiteral("waveform")));
    screen.library.toggleSelecting();
    QCOMPARE(symbols(), QStringList(3, QStringLiteral("circle")));
    screen.library.activate(screen.id(1));
    QCOMPARE(symbols(), (QStringList{"circle", "checkmark.circle.fill", "circle"}));
    // In select mode the tap only marks the item and does not open it.
    QVERIFY(screen.library.openItemId().isEmpty());

    // A new language redraws the detail lines.
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("ar"));
    // The stored language has to be in place before the revision changes, since the rows are read
    // again after that. One signal is expected rather than one for each row.
    screen.library.setRevision(1);
    QCOMPARE(changed.size(), 1);
    QVERIFY(detail(0) != QStringLiteral("MP3 · 1:01 · 3\u00a0KB"));
}

void LibraryModelTest::selectionOutlivesSearchesButNotSelectMode() {
    Screen screen(threeItems);
    LibraryModel& library = screen.library;
    const QAbstractItemModelTester tester(library.items(),
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Outside select mode a tap opens the item.
    library.activate(screen.id(2));
    QCOMPARE(library.openItemId(), screen.id(2));
    library.setOpenItemId({});

    library.toggleSelecting();
    // The taps go in the order 2, 0, 1, 1, but the chosen URLs are expected in library order, 0
    // before 2.
    library.activate(screen.id(2));
    library.activate(screen.id(0));
    library.activate(screen.id(1));
    library.activate(screen.id(1)); // a second tap takes it back
    const QList<QUrl> chosen{QUrl::fromLocalFile(Workspace::live().outputURL(screen.written[0])),
                             QUrl::fromLocalFile(Workspace::live().outputURL(screen.written[2]))};
    QCOMPARE(library.chosenURLs(), chosen);
    library.setSort(QStringLiteral("name"));
    QCOMPARE(screen.rows(), (QStringList{"Evening", "Morning", "Überfahrt – 東京"}));
    QCOMPARE(library.chosenURLs(), chosen);
    // The search hides "Morning", which is chosen, and its URL must stay in the list.
    library.setQuery(QStringLiteral("Even"));
    QCOMPARE(screen.rows(), QStringList{"Evening"});
    QCOMPARE(library.chosenURLs(), chosen);
    library.setSort(QStringLiteral("date"));
    QCOMPARE(library.chosenURLs(), chosen);

    library.toggleSelecting();
    QVERIFY(library.chosenURLs().isEmpty());
    // Entering select mode again shows that the selection was cleared on leaving and not merely
    // hidden.
    library.toggleSelecting();
    QVERIFY(library.chosenURLs().isEmpty());
}

void LibraryModelTest::menuFollowsShownAndChosenItems() {
    Screen screen(threeItems);
    LibraryModel& library = screen.library;
    QVERIFY(!library.empty());
    QVERIFY(!library.canSaveSelected());
    QVERIFY(library.canMakeArchive());
    library.toggleSelecting();
    library.activate(screen.id(0));
    QVERIFY(library.canSaveSelected());
    // The archive follows the shown list: nothing shown, nothing to pack, chosen or not.
    library.setQuery(QStringLiteral("nothing like it"));
    QVERIFY(library.canSaveSelected());
    QVERIFY(!library.canMakeArchive());
    // Emptiness is a matter of the whole library, so a search without a match does not make it
    // empty.
    QVERIFY(!library.empty());
    library.setQuery({});

    // Deleting the chosen item leaves nothing chosen, though its id stays selected.
    QSignalSpy menu(&library, &LibraryModel::menuChanged);
    // Deleting takes two steps: the first only marks the item as about to be deleted, and the
    // confirmation removes both the row and its file on disk.
    library.beginDelete(screen.id(0));
    QVERIFY(library.deleting());
    library.confirmDelete();
    QVERIFY(!library.deleting());
    QVERIFY(!library.canSaveSelected());
    QVERIFY(!menu.isEmpty());
    QCOMPARE(screen.rows(), (QStringList{"Überfahrt – 東京", "Evening"}));
    QVERIFY(!QFile::exists(Workspace::live().outputURL(screen.written[0])));
}

void LibraryModelTest::savingMarksExportedOnlyWhenThePickerSaysSo() {
    Screen screen(threeItems);
    LibraryModel& library = screen.library;
    QSignalSpy asked(&library, &LibraryModel::saveRequested);
    library.saveSelected();
    QCOMPARE(asked.size(), 0); // nothing chosen, nothing to save
    library.toggleSelecting();
    library.activate(screen.id(2));
    library.activate(screen.id(1));
    library.saveSelected();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(library.saveURLs().size(), 2);
    // Reads the flags from the app's own library, in library order, and afresh on each call.
    const auto exported = [&] {
        QList<bool> flags;
        for (const LibraryItem& item : screen.app->batch()->library())
            flags.append(item.exported);
        return flags;
    };
    // A false answer means nothing was saved, so no flag may change. The same request can then
    // still be answered with true.
    library.saved(false);
    QCOMPARE(exported(), (QList<bool>{false, false, false}));
    library.saved(true);
    QCOMPARE(exported(), (QList<bool>{false, true, true}));
    // Select mode and the selection stay as they were.
    QVERIFY(library.selecting());
    QVERIFY(library.canSaveSelected());
}

void LibraryModelTest::archivePacksChosenElseShownItems_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<QList<int>>("packed");
    // "r" matches "Morning" and "Überfahrt" but not "Evening", and the sort by size puts 5000
    // bytes before 3000, hence 1 before 0.
    QTest::newRow("nothing chosen: the shown items in shown order")
        << "r" << QList<int>{} << QList<int>{1, 0};
    // The search hides both chosen items, yet they are packed, and in library order, 0 before 1,
    // although the sort by size would turn them round.
    QTest::newRow("chosen items, also those the search hides")
        << "Evening" << QList<int>{1, 0} << QList<int>{0, 1};
}

void LibraryModelTest::archivePacksChosenElseShownItems() {
    QFETCH(QString, query);
    QFETCH(QList<int>, chosen);
    QFETCH(QList<int>, packed);
    Screen screen(threeItems);
    LibraryModel& library = screen.library;
    library.setSort(QStringLiteral("size"));
    library.toggleSelecting();
    for (const int index : chosen)
        library.activate(screen.id(index));
    library.setQuery(query);
    QSignalSpy made(&library, &LibraryModel::archiveMade);
    library.makeArchive();
    // Checked before the event loop runs again, so the archive is surely still under way here and
    // the second call below meets a busy library.
    QVERIFY(library.makingArchive());
    QVERIFY(!library.canMakeArchive());
    QVERIFY(screen.app->busyWithCache());
    library.makeArchive(); // refused while one is under way
    QTRY_VERIFY(!library.makingArchive());
    // A single signal shows that the second call was dropped and not queued for later.
    QCOMPARE(made.size(), 1);
    QVERIFY(!screen.app->busyWithCache());
    QVERIFY(!screen.app->error());
    const QString archive = library.archiveURL().toLocalFile();
    QCOMPARE(QFileInfo(archive).absolutePath(), Workspace::live().temporary());
    QStringList expected;
    for (const int index : packed)
        expected.append(screen.written.at(index).fileName);
    QCOMPARE(zipNames(archive), expected);
    // Packed, not exported.
    for (const LibraryItem& item : screen.app->batch()->library())
        QVERIFY(!item.exported);
}

void LibraryModelTest::failedArchiveBecomesTheAlert() {
    Screen screen(threeItems);
    // With one of the three files gone the packing has to fail as a whole rather than leave that
    // item out.
    QVERIFY(QFile::remove(Workspace::live().outputURL(screen.written[1])));
    QSignalSpy made(&screen.library, &LibraryModel::archiveMade);
    screen.library.makeArchive();
    QTRY_VERIFY(!screen.library.makingArchive());
    QCOMPARE(made.size(), 0);
    QVERIFY(screen.app->error());
    QVERIFY(!screen.app->error()->isEmpty());
    QVERIFY(!screen.app->busyWithCache());
    // Nothing of the unfinished archive may remain: the folder holds only its cache tag.
    QCOMPARE(TestFiles::entries(Workspace::live().temporary()), QStringList{"CACHEDIR.TAG"});
}

void LibraryModelTest::convertAgainClearsTheSelectionEvenWhenRefused() {
    // The item needs a real audio file behind it, as converting again imports that file as a
    // source.
    Screen screen({{"Demo", OutputFormat::wav, 0, 0, 0, AppHarness::demoFile()}});
    AppModel& app = *screen.app;
    const QString file = Workspace::live().outputURL(screen.written[0]);
    screen.library.convertAgain(screen.id(0));
    QTRY_VERIFY(!app.importing());
    QVERIFY(!app.error());
    QCOMPARE(app.sources().size(), 1);
    QCOMPARE(app.sources().first().originalName, screen.written[0].fileName);
    QCOMPARE(app.selectedIDs(), QSet<QUuid>{app.sources().first().id});
    QVERIFY(QFile::exists(file)); // imported as a copy

    // This import is still running when the item is converted again, as nothing between the two
    // calls lets the event loop run.
    app.importURLs({QUrl::fromLocalFile(AppHarness::demoFile())});
    QVERIFY(app.importing());
    screen.library.convertAgain(screen.id(0));
    QVERIFY(app.selectedIDs().isEmpty());
    QCOMPARE(app.error(), L(QStringLiteral("import.busy")));
    QTRY_VERIFY(!app.importing());
    // The refused call adds no source and does not disturb the running import: one source from
    // before and the demo file make 2.
    QCOMPARE(app.sources().size(), 2);
}

void LibraryModelTest::cacheIsBusyWhileRecoveringOrHeld() {
    // A Screen would not do here, as it waits for the recovery to end, and this test needs to see
    // the cache busy before that.
    IsolatedHome home;
    AppModel app(Workspace::live());
    QVERIFY(app.busyWithCache());
    QTRY_VERIFY(!app.busyWithCache());
    // Made after the recovery, so that its end does not count among the changes.
    QSignalSpy changes(&app, &AppModel::busyWithCacheChanged);
    {
        CacheHold first = app.holdCache();
        CacheHold second = app.holdCache();
        QVERIFY(app.busyWithCache());
        first.release();
        QVERIFY(app.busyWithCache());
        // Releasing the same hold twice must count once, or it would use up the second hold and
        // free the cache too early.
        first.release();
        QVERIFY(app.busyWithCache());
    }
    // The second hold was never released by hand: leaving the block destroyed it, and that gave
    // the cache back.
    QVERIFY(!app.busyWithCache());
    // One change when the first hold began and one when the last ended. The overlapping hold and
    // the releases in between change nothing.
    QCOMPARE(changes.size(), 2);
}

QTEST_MAIN(LibraryModelTest)

#include "tst_librarymodel.moc"
