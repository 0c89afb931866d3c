/*
 * Drives the library screen through a real window with simulated mouse and keyboard, then checks
 * both what the screen shows and what lies on disk. Each test builds its own AppHarness, mostly
 * with a callback that writes items into the workspace, and calls showLibrary before it touches
 * the screen. Items are found by object name, with rows and cards numbered by position. The
 * interface changes over several frames, so a step waits with a QTRY macro for the state that the
 * next one needs. The last test draws the screen in the states listed in its data table.
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "FallbackChooser.h"
#include "LibraryFixture.h"
#include "Localization.h"
#include "RenderTable.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Each entry gives title, format, length in seconds and size in bytes. The tests rely on these
// values and on their order: two titles start with "Take" and carry numbers that sort differently
// as text, one title is too long for a single line, two have letters outside ASCII, and all five
// sizes differ. Changing an entry changes the expected orders below.
const QList<LibraryFixture::Entry> fiveItems{
    {"Take 10", OutputFormat::mp3, 187, 4'500'000},
    {"Rehearsal on Tuesday evening with the whole band, second half after the break",
     OutputFormat::m4a, 3'725, 61'200'000},
    {"Take 2", OutputFormat::wav, 12, 2'100'000},
    {"Café – 東京", OutputFormat::aiff, 65, 11'500'000},
    {"Überfahrt", OutputFormat::mp3, 240, 5'800'000},
};

// The titles of the list's rows from the top, as many as it has made.
QStringList rowTitles(const AppHarness& app) {
    // Rows are looked up by number, so a row the list counts but has not created gives an empty
    // string in its place. The result therefore has as many entries as the list counts, and a
    // missing row shows up as a mismatch in a comparison. A stray extra row item would go
    // unnoticed here; shownTitles finds those.
    const QQuickItem* list = app.item(QStringLiteral("libraryList"));
    const int count = list->property("count").toInt();
    QStringList titles;
    for (int row = 0; row < count; ++row) {
        const QObject* shown = app.find(QStringLiteral("libraryRow") + QString::number(row));
        titles.append(shown ? shown->property("text").toString() : QString());
    }
    return titles;
}

// The titles the list's rows show, from the top: every row item it holds, as a screen reader
// finds them.
QStringList shownTitles(const AppHarness& app) {
    // This goes through the items themselves and not through row numbers, so a row left behind or
    // shown twice appears in the result. The content item can hold other children too; those
    // without an itemId property are passed over, and so are hidden ones.
    const QQuickItem* list = app.item(QStringLiteral("libraryList"));
    QList<const QQuickItem*> rows;
    for (const QQuickItem* child :
         list->property("contentItem").value<QQuickItem*>()->childItems()) {
        if (child->property("itemId").isValid() && child->isVisible())
            rows.append(child);
    }
    // Child items come in no order that follows their place on screen, so the vertical position
    // decides.
    std::sort(rows.begin(), rows.end(),
              [](const QQuickItem* a, const QQuickItem* b) { return a->y() < b->y(); });
    QStringList titles;
    for (const QQuickItem* row : rows)
        titles.append(row->property("title").toString());
    return titles;
}

QQuickItem* card(const AppHarness& app, int index) {
    return app.item(QStringLiteral("libraryCard") + QString::number(index));
}

void rightClick(const AppHarness& app, const QString& name) {
    // The click point is worked out once, so the target must have stopped moving first or the
    // click would land beside it. A QTRY or QVERIFY that fails in a helper returns from the helper
    // alone: the calling test carries on, already marked as failed.
    QTRY_VERIFY2(app.shows(name) && app.settled(), qPrintable(name));
    QQuickItem* target = app.item(name);
    const QPointF centre = target->mapToScene(target->boundingRect().center());
    QTest::mouseClick(app.window(), Qt::RightButton, {}, centre.toPoint());
}

// Opens the screen's menu and takes one of its entries.
void fromMenu(const AppHarness& app, const QString& entry) {
    // Both waits matter: the entry can be clicked once the menu is fully open, and the caller may
    // open the menu again at once because it has closed. An entry that leaves the menu open would
    // fail the last wait.
    app.click(QStringLiteral("libraryActions"));
    QTRY_VERIFY(app.opened(QStringLiteral("libraryMenu")));
    app.click(entry);
    QTRY_VERIFY(app.closed(QStringLiteral("libraryMenu")));
}

// Picks a sort order as a user does, through the menu and its submenu. The key is the part after
// "sort." in the entry's object name, and the same text is what ends up in the stored setting.
void chooseSort(const AppHarness& app, const QString& key) {
    app.click(QStringLiteral("libraryActions"));
    QTRY_VERIFY(app.opened(QStringLiteral("libraryMenu")));
    // The entry that opens the submenu is the menu's own; it is found by the submenu it opens.
    QObject* sortMenu = app.find(QStringLiteral("sortMenu"));
    QQuickItem* opener = nullptr;
    for (QQuickItem* entry : app.window()->findChildren<QQuickItem*>()) {
        if (entry->property("subMenu").value<QObject*>() == sortMenu)
            opener = entry;
    }
    QVERIFY(opener);
    // Clicks go by object name, so the opener is given one while the test runs.
    opener->setObjectName(QStringLiteral("sortOpener"));
    app.click(QStringLiteral("sortOpener"));
    QTRY_VERIFY(app.opened(QStringLiteral("sortMenu")));
    app.click(QStringLiteral("sort.") + key);
    // Taking an entry of the submenu closes the whole chain, so the wait is for the outer menu,
    // which leaves the screen free for the next click.
    QTRY_VERIFY(app.closed(QStringLiteral("libraryMenu")));
}

// Types plain ASCII into whatever has the focus.
void typeText(const AppHarness& app, const QString& text) {
    for (const QChar character : text)
        QTest::keyClick(app.window(), character.toLatin1());
}

// Replaces the search text and waits until the field holds it. The wait covers the field and not
// the list, so callers that compare rows wait for those themselves. The text must not be empty:
// nothing would be typed over the selection, and an earlier search would stay.
void typeSearch(const AppHarness& app, const QString& text) {
    app.click(QStringLiteral("librarySearch"));
    // Selecting everything first makes the typed text replace an earlier search; otherwise "TAKE!"
    // would be added to the "TAKE" already there.
    QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
    typeText(app, text);
    QTRY_COMPARE(app.find(QStringLiteral("librarySearch"))->property("text").toString(), text);
}

// The library is the tab with index 2. Settings that decide the first layout, such as the grid,
// are set before this call in the tests that need them.
void showLibrary(const AppHarness& app) {
    app.model().setTab(2);
    QTRY_VERIFY(app.shows(QStringLiteral("libraryView")));
}

// Runs a program to its end and returns what it printed. A program that does not start, takes
// longer than 60 seconds or exits with another code than 0 gives "failed: " and its error output
// instead, so a comparison with the expected text fails and shows the reason.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // File names such as "Café – 東京" pass through the tools, which need a UTF-8 locale to read and
    // write them whatever the machine is set to.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot whose name ends
// in _data is not a test: renders_data fills the table, and renders runs once for each of its
// rows.
class LibraryViewTest : public QObject {
    Q_OBJECT

private slots:
    void emptyLibraryShowsTheEmptyStateWhateverTheSearch();
    void searchAndSortFromTheWindow();
    void searchFromFarDownShowsTheFirstMatch();
    void renameAndDeleteReachTheDisk();
    void fullSwipeAsksToDelete();
    void selectedItemsPackIntoAZipOthersRead();
    void gridOfCardsOpensTheResult();
    void listFollowsSortsAcrossLayoutChanges();
    void gridKeepsItsPlaceAndColumns();
    void gridCardsKeepOneHeight();
    void renders_data();
    void renders();
};

void LibraryViewTest::emptyLibraryShowsTheEmptyStateWhateverTheSearch() {
    AppHarness app;
    showLibrary(app);
    QVERIFY(app.shows(QStringLiteral("libraryEmpty")));
    QVERIFY(!app.shows(QStringLiteral("libraryList")));
    // The library itself is empty, so a search must not turn the empty state into a list without
    // matches. searchAndSortFromTheWindow checks the opposite case, where items exist but none
    // match.
    typeSearch(app, QStringLiteral("x"));
    QVERIFY(app.shows(QStringLiteral("libraryEmpty")));
    app.click(QStringLiteral("libraryActions"));
    QTRY_VERIFY(app.opened(QStringLiteral("libraryMenu")));
    // With no items there is nothing to save or pack, while the layout can still be switched.
    QVERIFY(!app.find(QStringLiteral("saveSelected"))->property("enabled").toBool());
    QVERIFY(!app.find(QStringLiteral("zipExport"))->property("enabled").toBool());
    QVERIFY(app.find(QStringLiteral("gridToggle"))->property("enabled").toBool());
}

void LibraryViewTest::searchAndSortFromTheWindow() {
    AppHarness app({1040, 1000},
                   [](const Workspace& workspace) { LibraryFixture::write(workspace, fiveItems); });
    showLibrary(app);
    QTRY_COMPARE(rowTitles(app).size(), 5);
    // Before a sort is chosen, the rows come in the order in which the entries were written.
    QCOMPARE(rowTitles(app).first(), QStringLiteral("Take 10"));
    // Capitals find "Take 10" and "Take 2", so the search ignores case.
    typeSearch(app, QStringLiteral("TAKE"));
    QTRY_COMPARE(rowTitles(app), (QStringList{"Take 10", "Take 2"}));
    chooseSort(app, QStringLiteral("name"));
    // Numbers in titles compare by value: 2 comes before 10, although "Take 10" would come first
    // as plain text. The sort also has to keep the search, so two rows remain.
    QTRY_COMPARE(rowTitles(app), (QStringList{"Take 2", "Take 10"}));
    // The choice must reach the stored defaults as well as the list, and the menu has to mark it
    // as checked.
    QCOMPARE(UserDefaults().value(QStringLiteral("librarySort")).toString(),
             QStringLiteral("name"));
    QVERIFY(app.find(QStringLiteral("sort.name"))->property("checked").toBool());
    // A search that matches nothing shows an empty list, not the empty state.
    typeSearch(app, QStringLiteral("TAKE!"));
    QTRY_COMPARE(rowTitles(app), QStringList());
    QVERIFY(app.item(QStringLiteral("libraryList"))->isVisible());
    QVERIFY(!app.shows(QStringLiteral("libraryEmpty")));
}

// The rows a search replaces start at the top, wherever the list stood.
void LibraryViewTest::searchFromFarDownShowsTheFirstMatch() {
    QList<LibraryFixture::Entry> many;
    // The numbers divisible by 10, which are 0, 10, 20, 30, 40 and 50, become "Take" and the other
    // 54 become "Memo", so the search below leaves six rows with "Take 0" first.
    for (int k = 0; k < 60; ++k)
        many.append(
            {(k % 10 == 0 ? QStringLiteral("Take ") : QStringLiteral("Memo ")) + QString::number(k),
             OutputFormat::mp3, 30, 1000});
    AppHarness app({400, 780},
                   [&](const Workspace& workspace) { LibraryFixture::write(workspace, many); });
    showLibrary(app);
    QQuickItem* list = app.item(QStringLiteral("libraryList"));
    QTRY_VERIFY(list->property("count").toInt() == 60);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    // Seeing the last row proves that the list has really moved; without that, the return to the
    // top would be checked on a list that never left it.
    QTRY_VERIFY(app.shows(QStringLiteral("libraryRow59")));
    typeSearch(app, QStringLiteral("take"));
    // The count changes at once, while the view may need more frames to come back. The position is
    // compared with originY and not with 0, because a list view may place its first row at another
    // offset after rows have been replaced.
    QTRY_COMPARE(list->property("count").toInt(), 6);
    // A loaded machine draws the frames that bring it back slowly.
    QTRY_COMPARE_WITH_TIMEOUT(list->property("contentY").toDouble(),
                              list->property("originY").toDouble(), 30'000);
    QTRY_VERIFY(app.shows(QStringLiteral("libraryRow0")));
    QCOMPARE(app.find(QStringLiteral("libraryRow0"))->property("text").toString(),
             QStringLiteral("Take 0"));
}

void LibraryViewTest::renameAndDeleteReachTheDisk() {
    QList<LibraryItem> written;
    AppHarness app({1040, 1000}, [&](const Workspace& workspace) {
        written = LibraryFixture::write(workspace, {fiveItems[0], fiveItems[2]});
    });
    showLibrary(app);
    const Workspace workspace = Workspace::live();
    // A file's name is made of the title, a hyphen, the first eight characters of the item's id
    // and the extension, so the path expected after the rename can be built from the id.
    const QString idText = uuidText(written[0].id).left(8);

    rightClick(app, QStringLiteral("libraryRow0"));
    QTRY_VERIFY(app.opened(QStringLiteral("itemMenu")));
    app.click(QStringLiteral("renameItem"));
    QTRY_VERIFY(app.opened(QStringLiteral("itemRenameDialog")));
    QCOMPARE(app.find(QStringLiteral("itemRenameField"))->property("text").toString(),
             QStringLiteral("Take 10"));
    // The field opens with the old title in it, so that is selected for the typing to replace.
    QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
    typeText(app, QStringLiteral("Sunrise: final"));
    app.click(QStringLiteral("itemRenameSave"));
    QTRY_VERIFY(app.closed(QStringLiteral("itemRenameDialog")));
    // The colon becomes an underscore in the file name, and the row then shows the title in that
    // same form: "Sunrise: final" turns into "Sunrise_ final".
    const QString renamed =
        workspace.library() + QStringLiteral("/Sunrise_ final-") + idText + QStringLiteral(".mp3");
    QTRY_VERIFY(QFile::exists(renamed));
    // The record in written was taken before the rename, so it still gives the path the file had
    // then. That path must be gone: the file is moved, not copied.
    QVERIFY(!QFile::exists(workspace.outputURL(written[0])));
    QTRY_COMPARE(rowTitles(app), (QStringList{"Sunrise_ final", "Take 2"}));
    QVERIFY(!app.model().error());

    // Pressing and holding opens the same menu.
    QTRY_VERIFY(app.shows(QStringLiteral("libraryRow1")) && app.settled());
    QQuickItem* held = app.item(QStringLiteral("libraryRow1"));
    const QPoint point = held->mapToScene(held->boundingRect().center()).toPoint();
    // The button stays down until the menu has opened, since releasing it earlier would make this
    // an ordinary click.
    QTest::mousePress(app.window(), Qt::LeftButton, {}, point);
    QTRY_VERIFY(app.opened(QStringLiteral("itemMenu")));
    QTest::mouseRelease(app.window(), Qt::LeftButton, {}, point);
    // Letting go after the hold must not take an entry of the menu that has just opened, so both
    // items are still there.
    QVERIFY(app.model().batch()->library().size() == 2);
    app.click(QStringLiteral("deleteItem"));
    QTRY_VERIFY(app.opened(QStringLiteral("deleteDialog")));
    app.click(QStringLiteral("deleteConfirm"));
    QTRY_VERIFY(app.closed(QStringLiteral("deleteDialog")));
    // Row 1 was "Take 2", the second item written. Its file goes with the row, while the renamed
    // file stays.
    QTRY_COMPARE(rowTitles(app), QStringList{"Sunrise_ final"});
    QVERIFY(!QFile::exists(workspace.outputURL(written[1])));
    QVERIFY(QFile::exists(renamed));

    // Cancelling deletes nothing.
    rightClick(app, QStringLiteral("libraryRow0"));
    QTRY_VERIFY(app.opened(QStringLiteral("itemMenu")));
    app.click(QStringLiteral("deleteItem"));
    QTRY_VERIFY(app.opened(QStringLiteral("deleteDialog")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("deleteDialog")));
    QVERIFY(QFile::exists(renamed));
    QCOMPARE(app.model().batch()->library().size(), 1);
}

void LibraryViewTest::fullSwipeAsksToDelete() {
    QList<LibraryItem> written;
    AppHarness app({1040, 1000}, [&](const Workspace& workspace) {
        written = LibraryFixture::write(workspace, {fiveItems[0], fiveItems[2]});
    });
    showLibrary(app);
    // What the swipe uncovers goes with its row, not left over when the row goes.
    app.swipe(QStringLiteral("libraryRow1"), [&] {
        QCOMPARE(app.find(QStringLiteral("swipeDelete"))->parent(),
                 app.item(QStringLiteral("libraryRow1")));
    });
    // A full swipe leads to the same question as the menu's delete entry, and the item goes once
    // that is confirmed. Row 1 is "Take 2", which leaves "Take 10".
    QTRY_VERIFY(app.opened(QStringLiteral("deleteDialog")));
    app.click(QStringLiteral("deleteConfirm"));
    QTRY_COMPARE(rowTitles(app), QStringList{"Take 10"});
    QVERIFY(!QFile::exists(Workspace::live().outputURL(written[1])));
}

void LibraryViewTest::selectedItemsPackIntoAZipOthersRead() {
    QList<LibraryItem> written;
    AppHarness app({1040, 1000}, [&](const Workspace& workspace) {
        written = LibraryFixture::write(workspace, fiveItems);
    });
    showLibrary(app);
    app.click(QStringLiteral("selectButton"));
    // The rows are clicked out of order on purpose, so that an archive packed in the order of the
    // clicks would differ from the expected one, which holds rows 0, 3 and 4.
    for (const char* row : {"libraryRow3", "libraryRow4", "libraryRow0"})
        app.click(QLatin1String(row));
    // The search hides two of the chosen items; the archive still holds them.
    typeSearch(app, QStringLiteral("Take"));
    QTRY_COMPARE(rowTitles(app).size(), 2);

    // Closing the choosers saves nothing: nothing is marked exported.
    fromMenu(app, QStringLiteral("saveSelected"));
    QFileDialog* folders = FallbackChooser::shown();
    QVERIFY(folders);
    QCOMPARE(folders->fileMode(), QFileDialog::Directory);
    FallbackChooser::cancel(folders);
    QTRY_VERIFY(app.closed(QStringLiteral("exportFolderDialog")));
    fromMenu(app, QStringLiteral("zipExport"));
    // By the time this chooser is cancelled the archive has been written to the temporary folder,
    // and it stays there. That lets the rest of the test read it without saving it anywhere.
    QFileDialog* archiveChooser = FallbackChooser::shown();
    QVERIFY(archiveChooser);
    QCOMPARE(archiveChooser->acceptMode(), QFileDialog::AcceptSave);
    FallbackChooser::cancel(archiveChooser);
    // The busy indicator must have stopped before the folder is listed, so that the listing sees
    // the finished state.
    QTRY_VERIFY(!app.find(QStringLiteral("archiveBusy"))->property("running").toBool());
    QVERIFY(!app.model().error());
    QStringList archives = TestFiles::entries(Workspace::live().temporary());
    // The tag file marks the folder as a cache and is no archive. Exactly one other entry may be
    // left, and it must be the file that the picker was offered.
    archives.removeAll(QStringLiteral("CACHEDIR.TAG"));
    QCOMPARE(archives.size(), 1);
    const QString archive = Workspace::live().temporary() + QLatin1Char('/') + archives.first();
    const QVariantList offered =
        app.find(QStringLiteral("archivePicker"))->property("urls").toList();
    QCOMPARE(offered, QVariantList{QUrl::fromLocalFile(archive)});
    for (const LibraryItem& item : app.model().batch()->library())
        QVERIFY(!item.exported);

    // Chosen in library order, whatever order they were tapped in.
    const QList<LibraryItem> packed{written[0], written[3], written[4]};
    QStringList names;
    for (const LibraryItem& item : packed)
        names.append(item.fileName);
    // Python's zipfile reads the archive independently of the app. testzip returns None when each
    // entry's checksum is right; otherwise the assertion ends the script with an error and runTool
    // returns its text. The names come in archive order and are written as UTF-8 bytes without a
    // final line break, so they match the joined list exactly.
    const QString listed =
        runTool(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1])\n"
                                "assert z.testzip() is None\n"
                                "sys.stdout.buffer.write('\\n'.join(z.namelist()).encode())\n"),
                 archive});
    QCOMPARE(listed, names.join(QLatin1Char('\n')));
    QTemporaryDir unpacked;
    // A second reader unpacks the same archive. Its output is not looked at, because the files it
    // leaves are compared below, first by name and then byte by byte.
    runTool(QStringLiteral("unzip"),
            {QStringLiteral("-q"), archive, QStringLiteral("-d"), unpacked.path()});
    // The folder's listing is compared with a sorted copy, so names itself keeps the order of the
    // archive.
    QCOMPARE(TestFiles::entries(unpacked.path()), [&] {
        QStringList sorted = names;
        sorted.sort();
        return sorted;
    }());
    for (const LibraryItem& item : packed)
        QCOMPARE(TestFiles::read(unpacked.filePath(item.fileName)),
                 TestFiles::read(Workspace::live().outputURL(item)));

    // Leaving select mode and coming back starts with nothing chosen.
    app.click(QStringLiteral("selectButton"));
    app.click(QStringLiteral("selectButton"));
    app.click(QStringLiteral("libraryActions"));
    QTRY_VERIFY(app.opened(QStringLiteral("libraryMenu")));
    QVERIFY(!app.find(QStringLiteral("saveSelected"))->property("enabled").toBool());
    QVERIFY(app.find(QStringLiteral("zipExport"))->property("enabled").toBool());
}

void LibraryViewTest::gridOfCardsOpensTheResult() {
    QList<LibraryItem> written;
    AppHarness app({1040, 1000}, [&](const Workspace& workspace) {
        written = LibraryFixture::write(workspace, fiveItems);
    });
    showLibrary(app);
    fromMenu(app, QStringLiteral("gridToggle"));
    QTRY_VERIFY(app.shows(QStringLiteral("libraryGrid")));
    QVERIFY(!app.shows(QStringLiteral("libraryList")));
    QVERIFY(app.settings().libraryGrid());
    QTRY_VERIFY(app.shows(QStringLiteral("libraryCard4")));
    // Cards of one row are as tall as the tallest, which wraps its long title.
    const QQuickItem* first = app.item(QStringLiteral("libraryCard0"));
    const QQuickItem* second = app.item(QStringLiteral("libraryCard1"));
    QCOMPARE(first->mapToScene({0, 0}).y(), second->mapToScene({0, 0}).y());
    QCOMPARE(first->height(), second->height());
    QVERIFY(first->mapToScene({0, 0}).x() < second->mapToScene({0, 0}).x());

    app.click(QStringLiteral("libraryCard2"));
    QTRY_VERIFY(app.opened(QStringLiteral("libraryResultSheet")));
    // The sheet must show the item of the card that was clicked, so the id is compared: card 2 is
    // the third item written.
    QTRY_COMPARE(app.find(QStringLiteral("resultView"))->property("itemId").toString(),
                 uuidText(written[2].id));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("libraryResultSheet")));

    // Narrow, two columns still fit.
    app.window()->resize(400, 900);
    QTRY_VERIFY(app.shows(QStringLiteral("libraryCard1")));
    QTRY_COMPARE(app.item(QStringLiteral("libraryGrid"))->property("columns").toInt(), 2);
}

// Sorted twice, then shown as a grid and as a list again: the list holds each item once, in the
// chosen order.
void LibraryViewTest::listFollowsSortsAcrossLayoutChanges() {
    AppHarness app({1040, 1000},
                   [](const Workspace& workspace) { LibraryFixture::write(workspace, fiveItems); });
    showLibrary(app);
    QTRY_COMPARE(shownTitles(app).size(), 5);
    chooseSort(app, QStringLiteral("date"));
    // The second sort follows the first at once, so rows are moved again soon after they were
    // first reordered. A row left behind or doubled by this would appear in shownTitles.
    chooseSort(app, QStringLiteral("name"));
    const QStringList byName{"Café – 東京",
                             "Rehearsal on Tuesday evening with the whole band, second half after "
                             "the break",
                             "Take 2", "Take 10", "Überfahrt"};
    QTRY_COMPARE(shownTitles(app), byName);
    fromMenu(app, QStringLiteral("gridToggle"));
    QTRY_VERIFY(app.shows(QStringLiteral("libraryCard4")));
    // The same entry switches back, and the list must then take up the chosen order instead of the
    // one in which the items were written.
    fromMenu(app, QStringLiteral("gridToggle"));
    QTRY_VERIFY(app.shows(QStringLiteral("libraryList")));
    QTRY_VERIFY(app.settled());
    QCOMPARE(shownTitles(app), byName);
    // Size sorts the largest first: 61.2, 11.5, 5.8, 4.5 and 2.1 million bytes.
    chooseSort(app, QStringLiteral("size"));
    QTRY_COMPARE(shownTitles(app),
                 (QStringList{byName[1], "Café – 東京", "Überfahrt", "Take 10", "Take 2"}));
}

// A last row that is not full keeps its cards in the columns above them; items going from the
// library leave the grid where it stood.
void LibraryViewTest::gridKeepsItsPlaceAndColumns() {
    QList<LibraryFixture::Entry> many;
    for (int k = 0; k < 55; ++k)
        many.append({QStringLiteral("Memo ") + QString::number(k), OutputFormat::mp3, 30, 1000});
    QList<LibraryItem> written;
    AppHarness app({1040, 740}, [&](const Workspace& workspace) {
        written = LibraryFixture::write(workspace, many);
    });
    // Set before the tab is shown, so the screen opens as a grid and the grid can be fetched right
    // after.
    app.settings().setLibraryGrid(true);
    showLibrary(app);
    QQuickItem* grid = app.item(QStringLiteral("libraryGrid"));
    QTRY_VERIFY(grid && app.shows(QStringLiteral("libraryCard0")));
    const int columns = grid->property("columns").toInt();
    QCOMPARE(columns, 4);
    QMetaObject::invokeMethod(grid, "positionViewAtEnd");
    QTRY_VERIFY(app.shows(QStringLiteral("libraryCard54")) && app.settled());
    // With 55 cards in 4 columns, 13 rows are full and cards 52 to 54 stand in the last one. Each
    // must share its left edge with the card four places before it, so card 52 with card 48.
    for (int below = 52; below < 55; ++below)
        QCOMPARE(card(app, below)->mapToScene({0, 0}).x(),
                 card(app, below - columns)->mapToScene({0, 0}).x());

    QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, 20),
                              Q_ARG(int, 1 /* GridView.Beginning */));
    QTRY_VERIFY(app.settled());
    // The position must be above 0, or a grid that jumped back to the top after the deletions
    // would pass unnoticed.
    const double place = grid->property("contentY").toDouble();
    QVERIFY(place > 0);
    // Three items go from the library elsewhere: the grid has one row less.
    for (int k = 0; k < 3; ++k)
        app.model().batch()->deleteItem(written[k]);
    // From 55 to 52 items the grid goes from 14 rows to 13. The remaining cards move up by three
    // places, but the scroll position must stay the same to the pixel, with card 20 still in view.
    QTRY_COMPARE(grid->property("count").toInt(), 52);
    QTRY_VERIFY(app.settled());
    QCOMPARE(grid->property("contentY").toDouble(), place);
    QVERIFY(app.shows(QStringLiteral("libraryCard20")));
}

// A title of 200 characters ends in an ellipsis on its second line, so its card is as tall as
// every other; the detail line wraps between values, never inside one.
void LibraryViewTest::gridCardsKeepOneHeight() {
    // The phrase has 16 characters with its space, so 13 repeats give 208, which are cut to 200.
    const QString longTitle = QStringLiteral("Field recording ").repeated(13).left(200);
    AppHarness app({1040, 1000}, [&](const Workspace& workspace) {
        LibraryFixture::write(workspace, {{QStringLiteral("Short"), OutputFormat::mp3, 12, 290'000},
                                          {QStringLiteral("Take 2"), OutputFormat::wav, 5, 100},
                                          {QStringLiteral("Take 3"), OutputFormat::wav, 5, 100},
                                          {QStringLiteral("Take 4"), OutputFormat::wav, 5, 100},
                                          {longTitle, OutputFormat::aiff, 3'725, 61'200'000}});
    });
    app.settings().setLibraryGrid(true);
    showLibrary(app);
    QTRY_VERIFY(app.shows(QStringLiteral("libraryCard4")) && app.settled());
    // Four columns put the long title alone in the second row. Its height is thus compared with
    // cards of another row, which shows that the height is common to the grid and not just
    // levelled within a row.
    QCOMPARE(app.item(QStringLiteral("libraryGrid"))->property("columns").toInt(), 4);
    const QQuickItem* longCard = card(app, 4);
    QCOMPARE(longCard->findChild<QQuickItem*>(QStringLiteral("itemTitle"))->property("text"),
             longTitle);
    const QQuickItem* title = longCard->findChild<QQuickItem*>(QStringLiteral("itemTitle"));
    QCOMPARE(title->property("lineCount").toInt(), 2);
    // The text property still holds all 200 characters; the shortening happens when the title is
    // drawn, so the line count and the truncated flag are what prove it.
    QVERIFY(title->property("truncated").toBool());
    for (int index = 0; index < 4; ++index)
        QCOMPARE(card(app, index)->height(), longCard->height());
    // Every line of every card lies inside it.
    for (int index = 0; index < 5; ++index) {
        const QQuickItem* shown = card(app, index);
        for (const char* name : {"itemTitle", "itemDetail"}) {
            const QQuickItem* text = shown->findChild<QQuickItem*>(QLatin1String(name));
            // The text's rectangle is converted to the card's coordinates, where 0 is the top edge
            // and the card's height the bottom one.
            const QRectF area = text->mapRectToItem(shown, text->boundingRect());
            QVERIFY2(area.bottom() <= shown->height() && area.top() >= 0, name);
        }
    }
    const QString detail = card(app, 0)
                               ->findChild<QQuickItem*>(QStringLiteral("itemDetail"))
                               ->property("text")
                               .toString();
    // 12 seconds read as 0:12 and 290,000 bytes as 290 KB, counted in thousands. The space before
    // KB is a no-break space, so a wrapped line can end between two values but not between a
    // number and its unit.
    QCOMPARE(detail, QStringLiteral("MP3 · 0:12 · 290\u00a0KB"));
}

void LibraryViewTest::renders_data() {
    using namespace RenderTable;
    // The shared columns come first, so each row below starts with size, colours and language,
    // followed by items, grid and state. Values must keep this order. The row's name also names
    // the picture that renders makes, so it has to be unique.
    addColumns();
    QTest::addColumn<bool>("withItems");
    QTest::addColumn<bool>("grid");
    // What the screen is doing: "", "select", "search", "rename" or "delete".
    QTest::addColumn<QString>("state");
    QTest::newRow("library-empty-wide") << wide << light << en << false << false << "";
    QTest::newRow("library-empty-narrow-dark") << narrow << dark << en << false << false << "";
    QTest::newRow("library-list-wide") << wide << light << en << true << false << "";
    QTest::newRow("library-list-narrow") << narrow << light << en << true << false << "";
    QTest::newRow("library-list-wide-dark") << wide << dark << en << true << false << "";
    QTest::newRow("library-grid-wide") << wide << light << en << true << true << "";
    QTest::newRow("library-grid-narrow-dark") << narrow << dark << en << true << true << "";
    QTest::newRow("library-select-wide") << wide << light << en << true << false << "select";
    QTest::newRow("library-select-grid-narrow")
        << narrow << light << en << true << true << "select";
    QTest::newRow("library-searching-wide") << wide << light << en << true << false << "search";
    QTest::newRow("library-list-wide-arabic") << wide << light << ar << true << false << "";
    QTest::newRow("library-grid-narrow-arabic") << narrow << light << ar << true << true << "";
    QTest::newRow("library-rename-narrow") << narrow << light << en << true << false << "rename";
    QTest::newRow("library-delete-wide-dark") << wide << dark << en << true << false << "delete";
    QTest::newRow("library-delete-narrow-arabic")
        << narrow << light << ar << true << false << "delete";
    QTest::newRow("library-menu-wide") << wide << light << en << true << false << "menu";
}

void LibraryViewTest::renders() {
    QFETCH(bool, withItems);
    QFETCH(bool, grid);
    QFETCH(QString, state);
    AppHarness app(RenderTable::size(), [&](const Workspace& workspace) {
        if (withItems)
            LibraryFixture::write(workspace, fiveItems);
    });
    // Appearance and layout are set before the library is shown, so the screen is already built
    // with them when it first appears.
    RenderTable::apply(app);
    app.settings().setLibraryGrid(grid);
    showLibrary(app);
    // Holds the start of the object names for the chosen layout, to which a number is added, so
    // the same steps work on rows and cards.
    const QString first = grid ? QStringLiteral("libraryCard") : QStringLiteral("libraryRow");
    if (state == u"select") {
        app.click(QStringLiteral("selectButton"));
        app.click(first + QStringLiteral("1"));
        app.click(first + QStringLiteral("3"));
    } else if (state == u"search") {
        typeSearch(app, QStringLiteral("take"));
    } else if (state == u"rename" || state == u"delete") {
        // The dialog is opened and left open, because it is what the picture should show. An empty
        // state matches no branch and draws the plain screen.
        rightClick(app, first + QStringLiteral("1"));
        QTRY_VERIFY(app.opened(QStringLiteral("itemMenu")));
        app.click(state == u"rename" ? QStringLiteral("renameItem") : QStringLiteral("deleteItem"));
        QTRY_VERIFY(app.opened(state == u"rename" ? QStringLiteral("itemRenameDialog")
                                                  : QStringLiteral("deleteDialog")));
    } else if (state == u"menu") {
        app.click(QStringLiteral("libraryActions"));
        QTRY_VERIFY(app.opened(QStringLiteral("libraryMenu")));
    }
    app.render(QString::fromLatin1(QTest::currentDataTag()));
}

// Supplies main with the application object that windows and file dialogs need. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(LibraryViewTest)

#include "tst_libraryview.moc"
