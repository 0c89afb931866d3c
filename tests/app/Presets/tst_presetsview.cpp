/*
 * Drives the presets screen in a real Qt Quick window with simulated mouse and key input, and
 * checks what follows on screen, in the app model and on disk. A test starts an AppHarness,
 * usually with presets written beforehand by savePresets, and reaches the screen through
 * openPresets. Items are found by object name, and those of saved presets are built from the
 * preset's id. Popups and screens change over time, so the helpers wait until one has opened,
 * closed or settled before the next input is sent.
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "Localization.h"
#include "QueueDocuments.h"
#include "RenderTable.h"
#include "TestFiles.h"
#include "UuidText.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Presets saved by an earlier run: A, B (a favourite) and C.
void savePresets(const Workspace& workspace) {
    // Handed to AppHarness as its preparing step. The workspace is prepared before the list is
    // saved into it.
    workspace.prepare();
    QList<SavedPreset> presets;
    for (const char* name : {"A", "B", "C"}) {
        SavedPreset preset;
        preset.name = QLatin1String(name);
        preset.recipe.format = OutputFormat::m4a;
        preset.recipe.bitrate = 128;
        presets.append(preset);
    }
    // Index 1 is B. The screen therefore shows B,A,C, while the file keeps A,B,C, and the disk
    // checks below use the file's indexes.
    presets[1].favorite = true;
    // C alone has another format, so a test can tell from the recipe that C was the preset
    // applied.
    presets[2].recipe.format = OutputFormat::aiff;
    workspace.save(presets, QueueDocuments::presetsName);
}

// Reads the file again at each call, so a check sees what has been written by then. No readable
// list counts as an empty one.
QList<SavedPreset> onDisk(const AppHarness& app) {
    return app.model()
        .workspace()
        .readStored<QList<SavedPreset>>(QueueDocuments::presetsName)
        .value_or(QList<SavedPreset>());
}

// The object name comes from the id, so a row keeps it through a rename, but the lookup needs the
// current name. An unknown name gives an empty string, which tests can wait on until the preset
// exists.
QString rowOf(const AppHarness& app, const QString& name) {
    for (const SavedPreset& preset : app.model().batch()->presets()) {
        if (preset.name == name)
            return QStringLiteral("preset.") + uuidText(preset.id);
    }
    return {};
}

// Shows the presets screen through the tools screen's first row.
void openPresets(const AppHarness& app) {
    // The row that opens the screen is on tab 1, so the tab is set first. This also lets a test
    // come back after applying or editing has led to tab 0.
    app.model().setTab(1);
    app.click(QStringLiteral("openProfiles"));
    QTRY_VERIFY(app.shows(QStringLiteral("presetsView")));
    QTRY_VERIFY(app.settled());
}

// Opens a saved preset's menu with the right button.
void openMenu(const AppHarness& app, const QString& row) {
    // The click goes to a position in the window, so the row must be visible and at rest before
    // that position is worked out.
    QTRY_VERIFY(app.shows(row) && app.settled());
    QQuickItem* item = app.item(row);
    // An item's own coordinates start at its corner, so its centre is mapped to the scene, which
    // is what the window's mouse events use.
    QTest::mouseClick(app.window(), Qt::RightButton, {},
                      item->mapToScene(item->boundingRect().center()).toPoint());
    QTRY_VERIFY(app.opened(QStringLiteral("presetMenu")));
}

// Chooses the entry of a saved preset's menu.
void fromMenu(const AppHarness& app, const QString& row, const QString& entry) {
    openMenu(app, row);
    app.click(QStringLiteral("presetMenu.") + entry);
    // Waits for the menu to go, so that the next click reaches the screen or dialog and not the
    // closing popup.
    QTRY_VERIFY(app.closed(QStringLiteral("presetMenu")));
}

// Types the text into the window's focused field.
void type(const AppHarness& app, const char* text) {
    // Sends one key click per character up to the closing zero. The keys go to the window, so a
    // field must have focus before this is called.
    for (const char* key = text; *key; ++key)
        QTest::keyClick(app.window(), *key);
}

// The y of each named row, top to bottom.
QList<qreal> rowTops(const AppHarness& app, const QStringList& names) {
    // Keeps the order of the names passed in and does not sort. Callers pass the order they expect
    // and check that the values rise. Scene positions are used because an item's own y is relative
    // to its parent.
    QList<qreal> tops;
    for (const QString& name : names)
        tops.append(app.item(rowOf(app, name))->mapToScene({0, 0}).y());
    return tops;
}

} // namespace

// As Qt Test pairs them by name, menuKeysOpenTheMenu_data and renders_data supply the rows for the
// tests without that ending.
class PresetsViewTest : public QObject {
    Q_OBJECT

private slots:
    void listsBuiltInsThenFavouritesFirst();
    void emptyListShowsItsRow();
    void rowsRetitleWithTheLanguage();
    void applyingLeadsToTheHomeTab();
    void menuChangesReachTheDisk();
    void renameDialogCancels();
    void renameDialogGoesOnByTab();
    void pressAndHoldOpensTheMenu();
    void menuKeysOpenTheMenu_data();
    void menuKeysOpenTheMenu();
    void renders_data();
    void renders();
};

// The window is 1400 high to leave room for the built-in and the saved rows together.
void PresetsViewTest::listsBuiltInsThenFavouritesFirst() {
    AppHarness app({1040, 1400}, savePresets);
    openPresets(app);
    // Holds the top of the row before. After the loop it is that of "original", the last built-in,
    // so the check that follows also puts the saved rows below all the profiles.
    qreal above = 0;
    for (const char* id : {"balanced", "small", "quality", "speech", "editing", "original"}) {
        const QString row = QStringLiteral("profile.") + QLatin1String(id);
        QVERIFY2(app.shows(row), qPrintable(row));
        const qreal top = app.item(row)->mapToScene({0, 0}).y();
        QVERIFY(top > above);
        above = top;
    }
    const QList<qreal> tops = rowTops(app, {"B", "A", "C"});
    QVERIFY(above < tops[0] && tops[0] < tops[1] && tops[1] < tops[2]);
    QVERIFY(!app.shows(QStringLiteral("presetsEmpty")));
    // Only the favourite carries the star.
    const auto starred = [&app](const QString& name) {
        // The star is part of every saved row and is merely hidden on unmarked ones, so the test
        // asks for visibility and not for existence.
        return app.item(rowOf(app, name))
            ->findChild<QQuickItem*>(QStringLiteral("favoriteStar"))
            ->isVisible();
    };
    QVERIFY(starred(QStringLiteral("B")));
    QVERIFY(!starred(QStringLiteral("A")));
}

void PresetsViewTest::emptyListShowsItsRow() {
    // No preparing step is passed, so the app starts without saved presets.
    AppHarness app({1040, 1400});
    openPresets(app);
    QVERIFY(app.shows(QStringLiteral("presetsEmpty")));
    QVERIFY(app.shows(QStringLiteral("profile.original")));
}

void PresetsViewTest::rowsRetitleWithTheLanguage() {
    AppHarness app({1040, 1400}, savePresets);
    openPresets(app);
    const auto shown = [&app](const QString& row, const char* property) {
        return app.find(row)->property(property).toString();
    };
    const QString profile = QStringLiteral("profile.balanced");
    const QString english = L(QStringLiteral("profile.balanced"));
    QCOMPARE(shown(profile, "text"), english);
    // savePresets sets no bit depth for C, so the 16 comes from a new recipe's default.
    QCOMPARE(shown(rowOf(app, QStringLiteral("C")), "detail"), QStringLiteral("AIFF · 16 bit"));

    app.settings().setLanguage(QStringLiteral("de"));
    // The texts may follow the setting a little later, so the check is repeated. L is evaluated
    // anew with it and gives the German text to compare with.
    QTRY_COMPARE(shown(profile, "text"), L(QStringLiteral("profile.balanced")));
    QVERIFY(shown(profile, "text") != english);
    QTRY_COMPARE(shown(rowOf(app, QStringLiteral("C")), "detail"), QStringLiteral("AIFF · 16 Bit"));
    // The name is the user's own and must survive the change of language, unlike the summary
    // beside it.
    QCOMPARE(shown(rowOf(app, QStringLiteral("C")), "text"), QStringLiteral("C"));
}

void PresetsViewTest::applyingLeadsToTheHomeTab() {
    AppHarness app({1040, 1400}, savePresets);
    openPresets(app);
    app.click(QStringLiteral("profile.editing"));
    QCOMPARE(app.model().recipe().format, OutputFormat::wav);
    QCOMPARE(app.model().recipe().bitDepth, 24);
    QCOMPARE(app.model().tab(), 0);
    QTRY_VERIFY(app.shows(QStringLiteral("homeView")));
    // Finishes the pending draft writes first, so the file read next holds the recipe just
    // applied.
    app.model().finishDraftSaves();
    const QByteArray draft =
        TestFiles::read(app.model().workspace().root() + QStringLiteral("/draft.json"));
    QVERIFY(draft.contains(R"("format":"wav")"));

    // Applying the profile left the presets screen for the home tab, so it is opened again before
    // the saved preset is tried.
    openPresets(app);
    app.click(rowOf(app, QStringLiteral("C")));
    QCOMPARE(app.model().recipe().format, OutputFormat::aiff);
    QVERIFY(!app.model().editingPresetID());
}

// Works through the whole menu in one session. Later steps rely on earlier ones: C is a favourite
// by then, and the copy of B is the preset that is edited and deleted.
void PresetsViewTest::menuChangesReachTheDisk() {
    AppHarness app({1040, 1400}, savePresets);
    openPresets(app);

    fromMenu(app, rowOf(app, QStringLiteral("C")), QStringLiteral("favorite"));
    // Marking C moves its row up behind B, yet in the file it is still the third entry.
    QCOMPARE(onDisk(app)[2].favorite, std::optional(true));
    const QList<qreal> tops = rowTops(app, {"B", "C", "A"});
    QVERIFY(tops[0] < tops[1] && tops[1] < tops[2]);

    fromMenu(app, rowOf(app, QStringLiteral("A")), QStringLiteral("rename"));
    QTRY_VERIFY(app.opened(QStringLiteral("renameDialog")));
    QCOMPARE(app.find(QStringLiteral("renameField"))->property("text").toString(),
             QStringLiteral("A"));
    // The field opens with the old name in it. Ctrl+A selects that text so that typing replaces
    // it, and the slash then turns into an underscore on saving.
    QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
    type(app, "Talk/Show");
    app.click(QStringLiteral("renameSave"));
    QTRY_VERIFY(app.closed(QStringLiteral("renameDialog")));
    QCOMPARE(onDisk(app)[0].name, QStringLiteral("Talk_Show"));

    fromMenu(app, rowOf(app, QStringLiteral("B")), QStringLiteral("duplicate"));
    QCOMPARE(onDisk(app).size(), 4);
    // The copy is appended, so it is entry 3 in the file, and it does not take over B's favourite
    // mark.
    QCOMPARE(onDisk(app)[3].name, QStringLiteral("B 2"));
    QVERIFY(!onDisk(app)[3].favorite.value_or(false));
    QTRY_VERIFY(app.shows(rowOf(app, QStringLiteral("B 2"))));

    fromMenu(app, rowOf(app, QStringLiteral("B 2")), QStringLiteral("edit"));
    QCOMPARE(app.model().editingPresetID(), onDisk(app)[3].id);
    QCOMPARE(app.model().tab(), 0);
    // Editing led to tab 0, so the screen is opened again. The deleted preset is still under edit
    // at this point, and removing it must end that.
    openPresets(app);
    fromMenu(app, rowOf(app, QStringLiteral("B 2")), QStringLiteral("delete"));
    QCOMPARE(onDisk(app).size(), 3);
    QVERIFY(!app.model().editingPresetID());
}

// From the name field Tab reaches the dialog's buttons, which show the focus ring.
void PresetsViewTest::renameDialogGoesOnByTab() {
    AppHarness app({1040, 1400}, savePresets);
    openPresets(app);
    fromMenu(app, rowOf(app, QStringLiteral("A")), QStringLiteral("rename"));
    QTRY_VERIFY(app.opened(QStringLiteral("renameDialog")));
    // The field has focus as soon as the dialog is open, so the typing that follows needs no
    // click.
    QCOMPARE(app.window()->activeFocusItem(), app.item(QStringLiteral("renameField")));
    type(app, "never");
    app.press(Qt::Key_Tab);
    QQuickItem* cancel = app.item(QStringLiteral("renameCancel"));
    QCOMPARE(app.window()->activeFocusItem(), cancel);
    QQuickItem* ring = cancel->findChild<QQuickItem*>(QStringLiteral("focusRing"));
    QVERIFY(ring && ring->isVisible());
    // Space presses the focused button, here Cancel, so the typed text must not reach the file.
    app.press(Qt::Key_Space);
    QTRY_VERIFY(app.closed(QStringLiteral("renameDialog")));
    QCOMPARE(onDisk(app)[0].name, QStringLiteral("A"));
}

// Goes through both ways out, the Cancel button after typing and then Escape in a dialog opened
// anew. The name on disk is checked once, after both.
void PresetsViewTest::renameDialogCancels() {
    AppHarness app({1040, 1400}, savePresets);
    openPresets(app);
    fromMenu(app, rowOf(app, QStringLiteral("A")), QStringLiteral("rename"));
    QTRY_VERIFY(app.opened(QStringLiteral("renameDialog")));
    type(app, "never");
    app.click(QStringLiteral("renameCancel"));
    QTRY_VERIFY(app.closed(QStringLiteral("renameDialog")));
    fromMenu(app, rowOf(app, QStringLiteral("A")), QStringLiteral("rename"));
    QTRY_VERIFY(app.opened(QStringLiteral("renameDialog")));
    app.press(Qt::Key_Escape);
    QTRY_VERIFY(app.closed(QStringLiteral("renameDialog")));
    QCOMPARE(onDisk(app)[0].name, QStringLiteral("A"));
}

void PresetsViewTest::pressAndHoldOpensTheMenu() {
    AppHarness app({1040, 1400}, savePresets);
    openPresets(app);
    QQuickItem* row = app.item(rowOf(app, QStringLiteral("A")));
    const QPoint centre = row->mapToScene(row->boundingRect().center()).toPoint();
    // Only presses. The wait that follows keeps the event loop running, which lets the hold time
    // pass while the button is down.
    QTest::mousePress(app.window(), Qt::LeftButton, {}, centre);
    QTRY_VERIFY(app.opened(QStringLiteral("presetMenu")));
    QTest::mouseRelease(app.window(), Qt::LeftButton, {}, centre);
    // The hold opened the menu; the release applied nothing.
    QCOMPARE(app.model().tab(), 1);
    app.click(QStringLiteral("presetMenu.delete"));
    QTRY_COMPARE(onDisk(app).size(), 2);
}

void PresetsViewTest::menuKeysOpenTheMenu_data() {
    // Key and modifiers travel through the table as plain integers and are turned back into Qt
    // types when pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("shift F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void PresetsViewTest::menuKeysOpenTheMenu() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    AppHarness app({1040, 1400}, savePresets);
    openPresets(app);
    // Key presses go to the item with active focus, so the row gets it first, with Tab as the
    // reason, as if reached by keyboard.
    app.item(rowOf(app, QStringLiteral("C")))->forceActiveFocus(Qt::TabFocusReason);
    app.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(app.opened(QStringLiteral("presetMenu")));
    app.click(QStringLiteral("presetMenu.favorite"));
    QTRY_COMPARE(onDisk(app)[2].favorite, std::optional(true));
}

// Each tag is also the name handed to render(), so it must be unique and renaming a row renames
// its picture. Rows with a popup need presets, because the menu is opened on preset A.
void PresetsViewTest::renders_data() {
    using namespace RenderTable;
    addColumns();
    QTest::addColumn<bool>("withPresets");
    // The popup shown over the screen, by its objectName; none when empty.
    QTest::addColumn<QString>("popup");
    // Tall enough for the saved presets too.
    const QSize whole(400, 1100);
    const QString none;
    const QString menu = QStringLiteral("presetMenu");
    QTest::newRow("presets-wide-light") << wide << light << en << true << none;
    QTest::newRow("presets-wide-dark") << wide << dark << en << true << none;
    QTest::newRow("presets-narrow-light") << narrow << light << en << true << none;
    QTest::newRow("presets-narrow-dark") << narrow << dark << en << false << none;
    QTest::newRow("presets-narrow-arabic") << narrow << light << ar << true << none;
    QTest::newRow("presets-wide-japanese") << wide << light << QStringLiteral("ja") << true << none;
    QTest::newRow("presets-wide-empty") << wide << light << en << false << none;
    QTest::newRow("presets-whole-dark") << whole << dark << en << true << none;
    QTest::newRow("presets-whole-arabic") << whole << light << ar << true << none;
    QTest::newRow("presets-menu") << wide << light << en << true << menu;
    QTest::newRow("presets-menu-arabic") << narrow << dark << ar << true << menu;
    QTest::newRow("presets-rename")
        << narrow << light << en << true << QStringLiteral("renameDialog");
}

void PresetsViewTest::renders() {
    QFETCH(bool, withPresets);
    QFETCH(QString, popup);
    // Without presets an empty callback is passed, so nothing is written before the app starts.
    AppHarness app(RenderTable::size(), withPresets ? savePresets : AppHarness::Prepare());
    // The row's look is applied before the screen is opened, so the screen and any popup come up
    // in it.
    RenderTable::apply(app);
    openPresets(app);
    if (popup == QStringLiteral("presetMenu"))
        openMenu(app, rowOf(app, QStringLiteral("A")));
    // The rename dialog is reached through the menu, as a user would, and must be fully open
    // before the picture is taken.
    if (popup == QStringLiteral("renameDialog")) {
        fromMenu(app, rowOf(app, QStringLiteral("A")), QStringLiteral("rename"));
        QTRY_VERIFY(app.opened(popup));
    }
    app.render(QString::fromLatin1(QTest::currentDataTag()));
}

// Needs a main with a GUI application, because the tests open windows and send them input.
QTEST_MAIN(PresetsViewTest)

#include "tst_presetsview.moc"
