/*
 * Drives the settings screen with simulated clicks and checks what its controls show, what reaches
 * the settings file, and what the window and the model do in response. Each test builds its own
 * AppHarness, goes to tab 3, where the settings live, and finds controls by object names such as
 * "languagePicker.box". Pickers go through choose(), and stored() then opens the settings file by
 * name, apart from the app's own settings object. Expected labels mostly come from L(), so they
 * follow the language in force when the line runs. renders() takes its rows from renders_data()
 * and has the harness render each one under the row's name.
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "AwaitTask.h"
#include "Localization.h"
#include "MediaFixtures.h"
#include "QueueSnapshot.h"
#include "RenderTable.h"
#include "TestFiles.h"
#include "Tone.h"
#include "UserDefaults.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The value stored in the settings file, read afresh from the disk.
QString stored(const char* key) {
    // A missing key gives an empty string, so a setting that was not written fails the comparison.
    // Booleans come back as "true" or "false", which the switch checks rely on.
    return QSettings(UserDefaults().fileName(), QSettings::IniFormat)
        .value(QLatin1String(key))
        .toString();
}

// Chooses the value of a settings picker as a person does: opens its list, scrolls to the choice
// and clicks it.
void choose(const AppHarness& app, const QString& picker, const QString& value) {
    // Callers pass the name without ".box"; the click, the index lookup and the popup all belong
    // to the box. A failed check below returns from this function only, not from the test that
    // called it.
    const QString name = picker + QStringLiteral(".box");
    app.click(name);
    QObject* box = app.find(name);
    QObject* popup = box->property("popup").value<QObject*>();
    QTRY_VERIFY(popup->property("opened").toBool());
    int index = -1;
    QVERIFY(QMetaObject::invokeMethod(box, "indexOfValue", Q_RETURN_ARG(int, index),
                                      Q_ARG(QVariant, value)));
    // indexOfValue gives -1 for a value the picker does not offer, so a mistyped value stops here
    // and not at a click on nothing.
    QVERIFY(index >= 0);
    QObject* list = popup->property("contentItem").value<QObject*>();
    const int contain = 4; // ListView.Contain
    // A ListView creates items only around its visible part, so an entry further down has no item
    // to click until the view is moved to it. Contain moves the view no further than needed.
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index),
                                      Q_ARG(int, contain)));
    QQuickItem* choice = nullptr;
    // The item may appear a little after the move, so the lookup repeats until the call works and
    // gives a non-null item.
    QTRY_VERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, choice),
                                          Q_ARG(int, index)) &&
                choice);
    // The click position is computed once, so the list must have stopped moving or the click would
    // land on another entry.
    QTRY_VERIFY(app.settled());
    QTest::mouseClick(app.window(), Qt::LeftButton, {},
                      choice->mapToScene(choice->boundingRect().center()).toPoint());
    // `visible` stays true through the closing transition, so this waits until the list no longer
    // covers the page and the caller can click again.
    QTRY_VERIFY(!popup->property("visible").toBool());
    QTRY_VERIFY(app.settled());
}

// This is the label of the current choice, not its value: the format stored as "wav" reads "WAV"
// here.
QString shownText(const AppHarness& app, const QString& name) {
    return app.find(name)->property("displayText").toString();
}

// A visible item showing exactly this text, searched below `root`; null when none.
QQuickItem* showingText(QQuickItem* root, const QString& text) {
    // isVisible() also counts hidden parents, so text on a hidden page does not match. An item
    // without a `text` property reads as an empty string and cannot match a real label.
    if (root->property("text").toString() == text && root->isVisible())
        return root;
    // childItems() follows the visual tree, which is what is drawn; the QObject tree can differ
    // from it.
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = showingText(child, text))
            return found;
    }
    return nullptr;
}

// A library of two items, 1.5 MB and 2.34 MB.
void writeLibrary(const Workspace& workspace) {
    workspace.prepare();
    QueueSnapshot snapshot;
    // Together 3,840,000 bytes, which the size label rounds to "3.8 MB" at a million bytes to the
    // megabyte. Counting 1,048,576 bytes to the megabyte would give 3.7, so the sum tells the two
    // apart.
    for (qint64 bytes : {1'500'000, 2'340'000}) {
        LibraryItem item;
        item.id = QUuid::createUuid();
        // Both items share a title, so the id keeps their file names apart. No audio is written
        // here; the items are only entries in the snapshot.
        item.fileName = item.id.toString(QUuid::WithoutBraces) + QStringLiteral(".mp3");
        item.title = QStringLiteral("Take");
        item.bytes = bytes;
        snapshot.library.append(item);
    }
    workspace.save(snapshot, QStringLiteral("queue-library.json"));
}

} // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT

private slots:
    void freshInstallShowsTheDefaults();
    void choicesReachTheFileAndTheWindowAtOnce();
    void languageRetitlesAndMirrorsAtOnce();
    void cacheClearingRefusedWhileAJobConvertsThenAllowed();
    void helpRowsOpenTheirPages();
    void shadowedPartsShow();
    // Qt Test pairs this with renders() by name and runs renders() once for each row added here.
    void renders_data();
    void renders();
};

void SettingsViewTest::freshInstallShowsTheDefaults() {
    // Tall enough for the whole page, so the rows looked for need no scrolling.
    AppHarness app({1040, 1400}, writeLibrary);
    app.model().setTab(3);
    QTRY_VERIFY(app.shows(QStringLiteral("settingsView")));
    QCOMPARE(shownText(app, QStringLiteral("defaultFormatPicker.box")), QStringLiteral("MP3"));
    QCOMPARE(shownText(app, QStringLiteral("appearancePicker.box")), L(QStringLiteral("system")));
    QCOMPARE(shownText(app, QStringLiteral("languagePicker.box")), L(QStringLiteral("system")));
    QVERIFY(app.find(QStringLiteral("preserveTagsSwitch"))->property("checked").toBool());
    QCOMPARE(app.find(QStringLiteral("librarySize"))->property("text").toString(),
             QStringLiteral("3.8 MB"));
    // The size is text formatted for the language, so a change must rewrite a label already on
    // screen: the same bytes, now with the German decimal comma.
    app.settings().setLanguage(QStringLiteral("de"));
    QTRY_COMPARE(app.find(QStringLiteral("librarySize"))->property("text").toString(),
                 QStringLiteral("3,8 MB"));
    // No support address in this build: no contact row.
    QVERIFY(!showingText(app.item(QStringLiteral("settingsView")), L(QStringLiteral("contact"))));
    // A row that is present is found by the same search, so the null result above means the
    // contact row is absent and not that the search fails.
    QVERIFY(
        showingText(app.item(QStringLiteral("settingsView")), L(QStringLiteral("licenses.guide"))));
}

void SettingsViewTest::choicesReachTheFileAndTheWindowAtOnce() {
    AppHarness app({1040, 1400});
    app.model().setTab(3);
    // Taken before any choice, under "system". The later comparison with "light" relies on the
    // system appearance being light where the test runs.
    const QColor light = app.window()->color();

    choose(app, QStringLiteral("appearancePicker"), QStringLiteral("dark"));
    QCOMPARE(stored("appearance"), QStringLiteral("dark"));
    // Compared without a retry: choose() has already waited for the window to settle, so the
    // colour must have changed by now.
    QCOMPARE(app.window()->color(), QColor(Qt::black));
    choose(app, QStringLiteral("appearancePicker"), QStringLiteral("light"));
    QCOMPARE(stored("appearance"), QStringLiteral("light"));
    QCOMPARE(app.window()->color(), light);

    // The default format waits for the next fresh edit: the recipe being edited keeps its own.
    choose(app, QStringLiteral("defaultFormatPicker"), QStringLiteral("wav"));
    QCOMPARE(stored("defaultFormat"), QStringLiteral("wav"));
    QCOMPARE(shownText(app, QStringLiteral("defaultFormatPicker.box")), QStringLiteral("WAV"));
    QCOMPARE(app.model().recipe().format, OutputFormat::mp3);

    app.click(QStringLiteral("preserveTagsSwitch"));
    QCOMPARE(stored("preserveMusicTags"), QStringLiteral("false"));
    // The switch, like the format, leaves the current recipe alone: the file says false while this
    // recipe keeps its tags.
    QVERIFY(app.model().recipe().preserveTags);
    app.click(QStringLiteral("preserveTagsSwitch"));
    QCOMPARE(stored("preserveMusicTags"), QStringLiteral("true"));
}

void SettingsViewTest::languageRetitlesAndMirrorsAtOnce() {
    AppHarness app({420, 1400});
    app.click(QStringLiteral("tab3"));
    QTRY_VERIFY(app.shows(QStringLiteral("settingsView")));
    // Measures the left edge in the window afresh on each call, so the same two tabs can be
    // compared before and after mirroring.
    const auto x = [&app](const char* name) {
        return app.item(QLatin1String(name))->mapToScene({0, 0}).x();
    };
    const QString english = app.find(QStringLiteral("tabTitle3"))->property("text").toString();

    choose(app, QStringLiteral("languagePicker"), QStringLiteral("de"));
    QCOMPARE(stored("language"), QStringLiteral("de"));
    QCOMPARE(app.find(QStringLiteral("tabTitle3"))->property("text").toString(),
             L(QStringLiteral("settings")));
    // Guards the comparison above: with the German text missing and English in its place, that
    // line could pass though nothing was translated.
    QVERIFY(L(QStringLiteral("settings")) != english);
    QCOMPARE(app.find(QStringLiteral("settingsView"))->property("title").toString(),
             L(QStringLiteral("settings")));
    // The pickers speak the new language, and still show what is chosen.
    QCOMPARE(shownText(app, QStringLiteral("appearancePicker.box")), L(QStringLiteral("system")));
    // A language is listed under its own name, so this is a literal and not a lookup through L().
    QCOMPARE(shownText(app, QStringLiteral("languagePicker.box")), QStringLiteral("Deutsch"));
    QVERIFY(x("tab0") < x("tab3"));

    choose(app, QStringLiteral("languagePicker"), QStringLiteral("ar"));
    QCOMPARE(stored("language"), QStringLiteral("ar"));
    QVERIFY(x("tab0") > x("tab3"));
    // Titles sit at the leading edge, which is now the right.
    const QQuickItem* row = app.item(QStringLiteral("preserveTagsSwitch"));
    QVERIFY(row->mapToScene({0, 0}).x() < app.window()->width() / 2);

    choose(app, QStringLiteral("languagePicker"), QStringLiteral("system"));
    QCOMPARE(stored("language"), QStringLiteral("system"));
    // Holds where the system language reads left to right.
    QVERIFY(x("tab0") < x("tab3"));
}

void SettingsViewTest::cacheClearingRefusedWhileAJobConvertsThenAllowed() {
    // Declared before the app, so it is destroyed after it and the source file outlasts everything
    // that may still read it.
    QTemporaryDir folder;
    const MediaFixtures media(folder.path());
    const QString tone = media.write(QStringLiteral("tone.wav"), MediaFixtures::Format::wav,
                                     makeTone(44100 * 3, 2, 44100, 440, 0.5f), 44100, 2);
    AppHarness app({1040, 1400});
    app.model().setTab(3);
    // Recovery is finished and the button enabled before any job exists, so a disabled button
    // later is down to the conversion.
    awaitTask(app.model().batch()->awaitRecovery());
    QTRY_VERIFY(app.item(QStringLiteral("clearCache"))->isEnabled());
    awaitTask(app.model().importURLs({QUrl::fromLocalFile(tone)}));
    QCOMPARE(app.model().selectedSources().size(), 1);

    // Sampled the moment the job starts converting and the moment it ends.
    QList<bool> enabledWhileConverting;
    const QQuickItem* button = app.item(QStringLiteral("clearCache"));
    connect(app.model().batch(), &BatchCoordinator::activeIDChanged, this, [&] {
        // Changes back to no active job are left out, so each job that starts adds one entry,
        // taken while the signal is being handled.
        if (!app.model().batch()->activeID().isNull())
            enabledWhileConverting.append(button->isEnabled());
    });
    app.model().convert();
    // A failed job also ends the wait, so a failure is reported at once by the state check below
    // and not after the full minute.
    const auto finished = [&app] {
        const QList<ConversionJob> jobs = app.model().batch()->jobs();
        return jobs.size() == 1 &&
               (jobs.first().state == JobState::ready || jobs.first().state == JobState::failed);
    };
    QTRY_VERIFY_WITH_TIMEOUT(finished(), 60000);
    QCOMPARE(app.model().batch()->jobs().first().state, JobState::ready);
    // Comparing the whole list checks the count too: an empty list, or a second start, fails as
    // surely as an enabled button.
    QCOMPARE(enabledWhileConverting, QList<bool>{false});

    // The sheets the import and the conversion opened go away.
    app.model().setShowEditor(false);
    app.model().setShowQueue(false);
    // Both sheets must be gone before the button is clicked, as one still lying over the page
    // could take the click.
    QTRY_VERIFY(app.closed(QStringLiteral("editorSheet")));
    QTRY_VERIFY(app.closed(QStringLiteral("queueSheet")));
    const QString archive =
        app.model().workspace().temporary() + QStringLiteral("/Brevanta-archive.zip");
    // The content need not be a real archive; the file only has to exist so that its removal can
    // be seen.
    TestFiles::write(archive, "zip");
    QTRY_VERIFY(button->isEnabled());
    app.click(QStringLiteral("clearCache"));
    QTRY_VERIFY(app.opened(QStringLiteral("cacheClearedAlert")));
    // Checked without a retry: the file must be gone by the time the alert reports the clearing.
    QVERIFY(!QFileInfo::exists(archive));
    app.click(QStringLiteral("cacheClearedOK"));
    QTRY_VERIFY(app.closed(QStringLiteral("cacheClearedAlert")));
    QVERIFY(!app.model().error());
}

void SettingsViewTest::helpRowsOpenTheirPages() {
    AppHarness app({1040, 1400});
    app.model().setTab(3);
    // One key names three things: the row "help.formats", the page's `key` "formats" and the title
    // text "formats.guide".
    for (const char* key : {"formats", "ringtone", "files", "privacy", "terms", "licenses"}) {
        app.click(QStringLiteral("help.") + QLatin1String(key));
        QTRY_VERIFY(!app.shows(QStringLiteral("settingsView")));
        QTRY_VERIFY(app.settled());
        const QObject* stack =
            app.find(QStringLiteral("detail"))->property("stack").value<QObject*>();
        const QObject* page = stack->property("currentItem").value<QObject*>();
        QCOMPARE(page->property("key").toString(), QLatin1String(key));
        QCOMPARE(page->property("title").toString(),
                 L(QLatin1String(key) + QStringLiteral(".guide")));
        // Another tab and back shows the settings screen afresh.
        app.model().setTab(0);
        app.model().setTab(3);
        QTRY_VERIFY(app.shows(QStringLiteral("settingsView")));
    }
}

// Material draws the switch's handle and the open list's background on shadows; the renderer
// the windows here use draws them even so.
void SettingsViewTest::shadowedPartsShow() {
    AppHarness app(RenderTable::wide);
    app.model().setTab(3);
    QTRY_VERIFY(app.shows(QStringLiteral("settingsView")));
    // Whether the part's own colour shows at all these points of it.
    const auto shows = [&](const QQuickItem* part, const QList<QPointF>& points) {
        // One grab serves all the points, so they are judged on the same frame.
        const QImage shown = app.window()->grabWindow();
        const QColor colour = part->property("color").value<QColor>();
        return std::all_of(points.begin(), points.end(), [&](QPointF at) {
            // The grabbed image is in device pixels: at a ratio of 2, the scene point (100, 50) is
            // pixel (200, 100).
            const QColor pixel =
                shown.pixelColor((part->mapToScene(at) * shown.devicePixelRatio()).toPoint());
            // The differences of the three channels are summed, which leaves room for slight
            // blending: 10 off in each gives 30 and passes, 20 off in each gives 60 and fails.
            return qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) +
                       qAbs(pixel.blue() - colour.blue()) <
                   40;
        });
    };

    const QObject* indicator =
        app.find(QStringLiteral("preserveTagsSwitch"))->property("indicator").value<QObject*>();
    const QQuickItem* handle = indicator->property("handle").value<QQuickItem*>();
    QTRY_VERIFY(app.settled());
    QVERIFY2(shows(handle, {handle->boundingRect().center()}), "the switch has no handle");

    const QString box = QStringLiteral("languagePicker.box");
    app.click(box);
    const QObject* popup = app.find(box)->property("popup").value<QObject*>();
    QTRY_VERIFY(popup->property("opened").toBool());
    QTRY_VERIFY(app.settled());
    const QQuickItem* background = popup->property("background").value<QQuickItem*>();
    // Down the trailing edge of its lower half, beside the entries' text and below the current
    // one, over the cards and the page between them.
    QList<QPointF> edge;
    const QRectF area = background->boundingRect();
    // Samples every 4 units, staying 2 inside the right and bottom edges. For a list 200 high
    // starting at 0, that is y = 100, 104 and so on to 196, 25 points.
    for (double y = area.center().y(); y < area.bottom() - 2; y += 4)
        edge.append({area.right() - 2, y});
    QVERIFY2(shows(background, edge), "the list has no background");
}

void SettingsViewTest::renders_data() {
    using namespace RenderTable;
    addColumns();
    // The popup shown over the screen, by its objectName; none when empty.
    QTest::addColumn<QString>("popup");
    // Tall enough for the whole page, its help and version too.
    const QSize wholeWide(1040, 1300);
    const QSize wholeNarrow(400, 1500);
    const QString none;
    // The row's name is also the name of its render, so it must stay unique.
    QTest::newRow("settings-wide-light") << wide << light << en << none;
    QTest::newRow("settings-wide-dark") << wide << dark << en << none;
    QTest::newRow("settings-narrow-light") << narrow << light << en << none;
    QTest::newRow("settings-narrow-dark") << narrow << dark << en << none;
    QTest::newRow("settings-narrow-arabic") << narrow << light << ar << none;
    QTest::newRow("settings-wide-arabic") << wide << dark << ar << none;
    QTest::newRow("settings-wide-japanese") << wide << light << QStringLiteral("ja") << none;
    QTest::newRow("settings-narrow-german") << narrow << light << QStringLiteral("de") << none;
    QTest::newRow("settings-whole-light") << wholeWide << light << en << none;
    QTest::newRow("settings-whole-narrow-dark") << wholeNarrow << dark << en << none;
    QTest::newRow("settings-whole-narrow-arabic") << wholeNarrow << light << ar << none;
    // A picker's box is clicked to open its own list; the alert in the next row is reached through
    // the cache button instead.
    QTest::newRow("settings-language-list")
        << wide << light << en << QStringLiteral("languagePicker.box");
    QTest::newRow("settings-cache-cleared")
        << narrow << dark << en << QStringLiteral("cacheClearedAlert");
}

void SettingsViewTest::renders() {
    QFETCH(QString, popup);
    AppHarness app(RenderTable::size(), writeLibrary);
    RenderTable::apply(app);
    app.model().setTab(3);
    QTRY_VERIFY(app.shows(QStringLiteral("settingsView")));
    // With recovery over, the rows show the page at rest, and the cache button can be clicked for
    // the alert.
    awaitTask(app.model().batch()->awaitRecovery());
    if (popup == QStringLiteral("cacheClearedAlert")) {
        app.click(QStringLiteral("clearCache"));
        QTRY_VERIFY(app.opened(popup));
    } else if (!popup.isEmpty()) {
        app.click(popup);
        // Waits for the list to open fully, so that the render does not catch it halfway through
        // its transition.
        QTRY_VERIFY(
            app.find(popup)->property("popup").value<QObject*>()->property("opened").toBool());
    }
    app.render(QString::fromLatin1(QTest::currentDataTag()));
}

// The Q_OBJECT class is declared in a .cpp file, so its moc code has to be included after it;
// without that the program does not link.
QTEST_MAIN(SettingsViewTest)

#include "tst_settingsview.moc"
