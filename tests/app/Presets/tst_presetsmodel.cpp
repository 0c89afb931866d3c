/*
 * Tests PresetsModel and its two list models, the built-in profiles and the saved presets, against
 * a real AppModel on an isolated home folder. Apart from the summary test, which calls
 * recipeSummary directly, the tests go through Harness: it sets up the language and the models,
 * and its helpers seed presets by way of the batch coordinator. An action on PresetsModel is then
 * checked where it should show: in the rows the list model gives, in the coordinator's list in
 * memory, in presets.json or in the app state. The row order and the stored order are separate
 * things, because favourites come first only in the rows.
 */
#include "AppModel.h"
#include "BuiltInProfile.h"
#include "FaultyFileSystem.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "ModelColumn.h"
#include "PresetsModel.h"
#include "QueueDocuments.h"
#include "RecipeSummary.h"
#include "TestFiles.h"
#include "UserDefaults.h"
#include "UuidText.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

using Tester = QAbstractItemModelTester;

// An app model on a fresh home folder, in English, with Qt's model tester on both lists.
struct Harness {
    // Declared first, so it exists before the constructor body touches UserDefaults or
    // Workspace::live(), and is destroyed after everything that may still use the folder.
    IsolatedHome home;
    std::unique_ptr<AppModel> app;
    // Gets a plain pointer to the app model, so it is declared after app and destroyed before it.
    std::unique_ptr<PresetsModel> presets;
    // Both testers watch the list models owned by presets. As the last members they are destroyed
    // first, while those models still exist.
    std::unique_ptr<Tester> builtInsTester;
    std::unique_ptr<Tester> savedTester;

    // The defaults are cleared and the language set before any model is made, so the first texts
    // are already English whatever an earlier test left behind. A test passes its own disk to make
    // chosen file operations fail.
    explicit Harness(std::shared_ptr<const FileSystem> disk = FileSystem::standard()) {
        UserDefaults().clear();
        UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("en"));
        app = std::make_unique<AppModel>(Workspace(Workspace::live().root(), std::nullopt, disk));
        presets = std::make_unique<PresetsModel>(app.get());
        // In QtTest mode a broken model rule, such as a wrong row signal, fails the running test.
        // This checking goes on during every change a test makes, without further calls.
        builtInsTester =
            std::make_unique<Tester>(presets->builtIns(), Tester::FailureReportingMode::QtTest);
        savedTester =
            std::make_unique<Tester>(presets->saved(), Tester::FailureReportingMode::QtTest);
    }

    // The helpers are const yet change presets through this reference: constness of the harness
    // does not reach the object behind the pointer.
    BatchCoordinator& batch() const { return *app->batch(); }

    // Saves presets named by the letters; a "*" after a letter marks it as a favourite.
    void save(const QString& letters) const {
        // "A,B*" gives the entries "A" and "B*". left(1) cuts the star off the name, so names are
        // limited to one letter here.
        for (const QString& letter : letters.split(u',')) {
            batch().savePreset(letter.left(1), ConversionRecipe());
            // A new preset is appended unmarked, so last() is the one just saved and a single
            // favoritePreset call marks it.
            if (letter.endsWith(u'*'))
                batch().favoritePreset(batch().presets().last().id);
        }
    }

    // Looks up the id as text, the form the PresetsModel calls take. With two presets of one name
    // the first in stored order wins.
    QString idOf(const QString& name) const {
        for (const SavedPreset& preset : batch().presets()) {
            if (preset.name == name)
                return uuidText(preset.id);
        }
        // An unknown name gives an empty string, so an id needed after a removal has to be fetched
        // before it.
        return {};
    }

    // The names in the order the screen lists them.
    QString shown() const { return modelColumn(*presets->saved(), "name").join(u','); }

    // The names in the coordinator's own order, which marking a favourite does not change.
    // Comparing this with shown() tells sorting for display from reordering the data.
    QString stored() const {
        QStringList names;
        for (const SavedPreset& preset : batch().presets())
            names.append(preset.name);
        return names.join(u',');
    }

    // What "presets.json" holds on disk.
    QList<SavedPreset> onDisk() const {
        // Reads the file anew at each call. When the read gives no list, the result is an empty
        // one, so a size check also fails if nothing was written.
        return app->workspace()
            .readStored<QList<SavedPreset>>(QueueDocuments::presetsName)
            .value_or(QList<SavedPreset>());
    }
};

// A recipe with every setting a preset replaces made different from the defaults.
ConversionRecipe editedRecipe() {
    ConversionRecipe recipe;
    recipe.format = OutputFormat::aiff;
    recipe.range = AudioRange::fromSeconds(1, 2);
    // One entry is enough, even with a default TagEdit: the map only has to be non-empty to differ
    // from that of a new recipe.
    recipe.tagEdits = QMap<QString, TagEdit>{{QStringLiteral("title"), TagEdit()}};
    // The apply test searches the saved draft for this file name to prove that the old recipe is
    // gone, so the two texts must agree.
    recipe.coverFile = QStringLiteral("cover.jpg");
    recipe.nameTemplate = QStringLiteral("{name} edit");
    recipe.gainDB = 3;
    return recipe;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name without the ending, so the two names must be kept in step.
class PresetsModelTest : public QObject {
    Q_OBJECT

private slots:
    void builtInProfilesInOrder_data();
    void builtInProfilesInOrder();
    void summaries_data();
    void summaries();
    void favouritesFirstInStoredOrder_data();
    void favouritesFirstInStoredOrder();
    void rowsFollowTheStoredListOneByOne();
    void languageChangeRetitlesRowsInPlace();
    void applyReplacesTheRecipeAndLeadsOn_data();
    void applyReplacesTheRecipeAndLeadsOn();
    void editMarksThePresetBeingEdited();
    void deletingThePresetBeingEditedEndsTheEdit_data();
    void deletingThePresetBeingEditedEndsTheEdit();
    void namesOfRenamesAndCopies_data();
    void namesOfRenamesAndCopies();
    void copyOfAFavouriteIsUnmarkedAndLast();
    void failedCopyShowsTheAlertAndStaysInMemory();
    void renamingAGonePresetChangesNothing();
};

// The row tags are not free text: the test turns them into list positions, counted from 1. A new
// profile in the middle means renumbering the rows after it.
void PresetsModelTest::builtInProfilesInOrder_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<qint64>("bitrate");
    QTest::addColumn<qint64>("channels");
    QTest::addColumn<qint64>("bitDepth");
    QTest::addColumn<bool>("fastExtract");
    QTest::addColumn<QString>("summary");
    QTest::newRow("1") << "balanced" << OutputFormat::mp3 << qint64(192) << qint64(0) << qint64(16)
                       << false << QStringLiteral("MP3 · 192 kbps");
    QTest::newRow("2") << "small" << OutputFormat::m4a << qint64(96) << qint64(0) << qint64(16)
                       << false << QStringLiteral("M4A · 96 kbps");
    QTest::newRow("3") << "quality" << OutputFormat::mp3 << qint64(320) << qint64(0) << qint64(16)
                       << false << QStringLiteral("MP3 · 320 kbps");
    QTest::newRow("4") << "speech" << OutputFormat::m4a << qint64(96) << qint64(1) << qint64(16)
                       << false << QStringLiteral("M4A · 96 kbps");
    // The whole recipe is compared, so a row also gives the fields its summary leaves out, here
    // the bitrate of 192 beside "WAV · 24 bit".
    QTest::newRow("5") << "editing" << OutputFormat::wav << qint64(192) << qint64(0) << qint64(24)
                       << false << QStringLiteral("WAV · 24 bit");
    QTest::newRow("6") << "original" << OutputFormat::m4a << qint64(192) << qint64(0) << qint64(16)
                       << true << QStringLiteral("M4A · 192 kbps");
}

void PresetsModelTest::builtInProfilesInOrder() {
    QFETCH(QString, id);
    QFETCH(OutputFormat, format);
    QFETCH(qint64, bitrate);
    QFETCH(qint64, channels);
    QFETCH(qint64, bitDepth);
    QFETCH(bool, fastExtract);
    QFETCH(QString, summary);
    Harness h;
    // Tag "1" becomes position 0 and tag "6" position 5. A tag that is not a number would give 0 -
    // 1 = -1, which is no valid index.
    const int position = QString::fromLatin1(QTest::currentDataTag()).toInt() - 1;
    // Checked before the list is indexed, so a shorter list ends the test here instead of being
    // read past its end.
    QCOMPARE(BuiltInProfile::all().size(), 6);
    const BuiltInProfile& profile = BuiltInProfile::all()[position];
    QCOMPARE(profile.id, id);
    // Only the named fields differ from a new recipe.
    ConversionRecipe expected;
    // Starting from a default recipe makes the comparison cover fields the table does not name: a
    // profile that also set a fade, for example, would fail.
    expected.format = format;
    expected.bitrate = bitrate;
    expected.channels = channels;
    expected.bitDepth = bitDepth;
    expected.fastExtract = fastExtract;
    QCOMPARE(profile.recipe, expected);

    const PresetListModel& list = *h.presets->builtIns();
    QCOMPARE(list.rowCount(), 6);
    // The same position is used in the model as in BuiltInProfile::all(), so this also proves that
    // the model keeps the profiles' order.
    const QModelIndex row = list.index(position);
    QCOMPARE(list.data(row, PresetListModel::presetIdRole).toString(), id);
    QCOMPARE(list.data(row, PresetListModel::summaryRole).toString(), summary);
    QCOMPARE(list.data(row, PresetListModel::favoriteRole).toBool(), false);
    const QString label = list.data(row, PresetListModel::nameRole).toString();
    QCOMPARE(label, L(QStringLiteral("profile.") + id));
    // The comparison above would also hold if L merely handed back the key. A label unlike its key
    // shows that there is a text for it.
    QVERIFY(label != QStringLiteral("profile.") + id);
}

void PresetsModelTest::summaries_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<QString>("summary");
    // A recipe of 128 kbit/s and 24 bit shows which figure each format takes.
    QTest::newRow("mp3") << "en" << OutputFormat::mp3 << QStringLiteral("MP3 · 128 kbps");
    QTest::newRow("m4a") << "en" << OutputFormat::m4a << QStringLiteral("M4A · 128 kbps");
    QTest::newRow("wav") << "en" << OutputFormat::wav << QStringLiteral("WAV · 24 bit");
    QTest::newRow("aiff") << "en" << OutputFormat::aiff << QStringLiteral("AIFF · 24 bit");
    QTest::newRow("aiff in German") << "de" << OutputFormat::aiff
                                    << L(QStringLiteral("profile.summary"))
                                           .arg(QStringLiteral("AIFF"), QStringLiteral("24 Bit"));
}

// No app model is needed: recipeSummary works from the recipe and the language in UserDefaults,
// which is why the language is set before the call.
void PresetsModelTest::summaries() {
    QFETCH(QString, language);
    QFETCH(OutputFormat, format);
    QFETCH(QString, summary);
    IsolatedHome home;
    UserDefaults().setValue(QStringLiteral("language"), language);
    ConversionRecipe recipe;
    recipe.format = format;
    recipe.bitrate = 128;
    recipe.bitDepth = 24;
    // Sample rate and channel count are set as well, although no expected summary mentions them. A
    // summary that began to include either would fail.
    recipe.sampleRate = 48000;
    recipe.channels = 1;
    QCOMPARE(recipeSummary(recipe), summary);
}

// A "*" in the stored column marks a favourite, as in Harness::save. The shown column lists the
// marked names first, and both groups keep their stored order: "A,B*,C,D*" splits into B,D and
// A,C.
void PresetsModelTest::favouritesFirstInStoredOrder_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two marked") << "A,B*,C,D*"
                                << "B,D,A,C";
    QTest::newRow("none marked") << "A,B,C"
                                 << "A,B,C";
    QTest::newRow("all marked") << "A*,B*,C*"
                                << "A,B,C";
    QTest::newRow("last marked") << "A,B,C*"
                                 << "C,A,B";
}

void PresetsModelTest::favouritesFirstInStoredOrder() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    Harness h;
    h.save(stored);
    QCOMPARE(h.shown(), shown);
    // The stored list must still be in the order of saving, here the input without its stars:
    // "A,B*,C,D*" gives "A,B,C,D".
    QCOMPARE(h.stored(), QString(stored).remove(u'*'));
}

// Takes one list through unmarking, marking, renaming and removing, and checks the signals as well
// as the names. Each step starts from the rows the step before it left, so the order of the steps
// matters.
void PresetsModelTest::rowsFollowTheStoredListOneByOne() {
    Harness h;
    h.save(QStringLiteral("A,B*,C,D*"));
    PresetListModel& list = *h.presets->saved();
    // This spy is read only at the end and never cleared, so it covers all four steps. A reset
    // would make a view rebuild all its rows.
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    // D is already a favourite, so this call takes the mark away. The rows go from B,D,A,C to
    // B,A,C,D: D falls back to its stored place among the unmarked ones.
    h.presets->favorite(h.idOf(QStringLiteral("D")));
    QCOMPARE(h.shown(), QStringLiteral("B,A,C,D"));
    QCOMPARE(h.stored(), QStringLiteral("A,B,C,D"));
    QVERIFY(!moved.isEmpty());
    // The rows that D passes only shift. The mark changes in D alone, so one dataChanged is
    // expected beside the move.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(list.data(list.index(3), PresetListModel::favoriteRole).toBool(), false);

    // A favourite field that is absent in the stored file sorts with the unmarked ones.
    QVERIFY(!h.onDisk()[0].favorite.has_value());
    // A comes before B in stored order, so once marked it also goes ahead of B, not behind the
    // favourites already there.
    h.presets->favorite(h.idOf(QStringLiteral("A")));
    QCOMPARE(h.shown(), QStringLiteral("A,B,C,D"));
    QCOMPARE(h.onDisk()[0].favorite, std::optional(true));

    // A new name changes its row alone, in place.
    moved.clear();
    // The earlier steps emitted both signals, so without clearing, the counts below would include
    // them.
    changed.clear();
    h.presets->rename(h.idOf(QStringLiteral("C")), QStringLiteral("Voice"));
    QCOMPARE(h.shown(), QStringLiteral("A,B,Voice,D"));
    QCOMPARE(moved.size(), 0);
    QCOMPARE(changed.size(), 1);
    // The first argument of dataChanged is the top left index. Row 2 is the place of C in A,B,C,D,
    // and the renamed preset is still there.
    QCOMPARE(changed[0][0].toModelIndex().row(), 2);

    h.presets->remove(h.idOf(QStringLiteral("B")));
    QCOMPARE(h.shown(), QStringLiteral("A,Voice,D"));
    QCOMPARE(reset.size(), 0);
}

void PresetsModelTest::languageChangeRetitlesRowsInPlace() {
    Harness h;
    ConversionRecipe wav;
    wav.format = OutputFormat::wav;
    wav.bitDepth = 24;
    h.batch().savePreset(QStringLiteral("Mine"), wav);
    const PresetListModel& builtIns = *h.presets->builtIns();
    const PresetListModel& saved = *h.presets->saved();
    // Taken while the language is still English, as the model gives other labels after retitle().
    const QStringList englishLabels = modelColumn(builtIns, "name");
    QCOMPARE(modelColumn(saved, "summary"), QStringList{"WAV · 24 bit"});
    QSignalSpy builtInsChanged(&builtIns, &QAbstractItemModel::dataChanged);
    QSignalSpy builtInsReset(&builtIns, &QAbstractItemModel::modelReset);
    QSignalSpy builtInsRemoved(&builtIns, &QAbstractItemModel::rowsRemoved);
    QSignalSpy savedChanged(&saved, &QAbstractItemModel::dataChanged);

    // The test sets the language and then calls retitle() itself. The order matters, since the new
    // texts are looked up in the language set at that moment.
    UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("de"));
    h.presets->retitle();
    QStringList germanLabels;
    for (const BuiltInProfile& profile : BuiltInProfile::all())
        germanLabels.append(L(QStringLiteral("profile.") + profile.id));
    QVERIFY(germanLabels != englishLabels);
    QCOMPARE(modelColumn(builtIns, "name"), germanLabels);
    QCOMPARE(modelColumn(saved, "summary"), QStringList{"WAV · 24 Bit"});
    // The summary is translated, but the name is the user's own text and stays as it was.
    QCOMPARE(modelColumn(saved, "name"), QStringList{"Mine"});
    // Every row keeps its place and its delegate.
    QCOMPARE(builtInsReset.size(), 0);
    QCOMPARE(builtInsRemoved.size(), 0);
    QVERIFY(!builtInsChanged.isEmpty());
    // There is one saved preset, so one change signal is expected. The built-in list is only
    // required to report some change, whether row by row or as a range.
    QCOMPARE(savedChanged.size(), 1);
}

// The sources column gives the number of imported files, and selected says whether the last of
// them is selected. Only a selection leads on to the editor: with one file imported and none
// selected the tools tab stays open.
void PresetsModelTest::applyReplacesTheRecipeAndLeadsOn_data() {
    QTest::addColumn<int>("sources");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("saved");
    QTest::newRow("built-in, nothing imported") << 0 << false << false;
    QTest::newRow("built-in, imported, none selected") << 1 << false << false;
    QTest::newRow("built-in, one selected") << 2 << true << false;
    QTest::newRow("saved, nothing imported") << 0 << false << true;
    QTest::newRow("saved, one selected") << 1 << true << true;
}

void PresetsModelTest::applyReplacesTheRecipeAndLeadsOn() {
    QFETCH(int, sources);
    QFETCH(bool, selected);
    QFETCH(bool, saved);
    Harness h;
    AppModel& app = *h.app;
    for (int i = 0; i < sources; ++i)
        app.appendSource(MediaSource());
    if (selected)
        app.insertSelectedID(app.sources().last().id);
    // Merge is switched on to show later that applying a preset leaves it alone: it belongs to the
    // app, not to the recipe.
    app.setMerge(true);
    // Starts on tab 1, so that both results can be told apart: a move to tab 0 with a selection,
    // no move without one.
    app.setTab(1);
    app.setRecipe(editedRecipe());
    ConversionRecipe chosen = BuiltInProfile::named(QStringLiteral("editing"))->recipe;
    if (saved) {
        // Makes the saved preset differ from the built-in profile it was copied from, so a mix-up
        // of the two would fail the recipe comparison.
        chosen.fadeIn = 2;
        h.batch().savePreset(QStringLiteral("Mine"), chosen);
        // Puts this very preset under edit first. Applying it must end the edit even though the
        // ids are the same.
        app.setEditingPresetID(h.batch().presets().first().id);
        h.presets->apply(h.idOf(QStringLiteral("Mine")));
    } else {
        h.presets->applyBuiltIn(QStringLiteral("editing"));
    }

    // Every setting comes from the preset: trims, tags, cover and name template are gone.
    QCOMPARE(app.recipe(), chosen);
    QVERIFY(!app.editingPresetID());
    QVERIFY(app.merge());
    QCOMPARE(app.sources().size(), sources);
    QCOMPARE(app.showEditor(), selected);
    QCOMPARE(app.tab(), selected ? 1 : 0);
    // The draft has to be written out before the file is read, or the checks below could see an
    // older one.
    app.finishDraftSaves();
    const QByteArray draft =
        TestFiles::read(app.workspace().root() + QStringLiteral("/draft.json"));
    // The text is matched as compact JSON, without a space after the colon.
    QVERIFY(draft.contains(R"("format":"wav")"));
    QVERIFY(!draft.contains("cover.jpg"));
}

void PresetsModelTest::editMarksThePresetBeingEdited() {
    Harness h;
    h.save(QStringLiteral("A,B"));
    h.presets->edit(h.idOf(QStringLiteral("B")));
    // idOf gives text while the app model keeps a QUuid, so the text is parsed back before
    // comparing.
    QCOMPARE(h.app->editingPresetID(), std::optional(QUuid(h.idOf(QStringLiteral("B")))));
    QCOMPARE(h.app->tab(), 0);
    // Choosing a row applies without editing.
    h.presets->apply(h.idOf(QStringLiteral("B")));
    QVERIFY(!h.app->editingPresetID());
}

// B is under edit in both rows of the table, so deleting A shows that only the removal of the
// edited preset ends the edit.
void PresetsModelTest::deletingThePresetBeingEditedEndsTheEdit_data() {
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<bool>("stillEditing");
    QTest::newRow("the edited one") << "B" << false;
    QTest::newRow("another") << "A" << true;
}

void PresetsModelTest::deletingThePresetBeingEditedEndsTheEdit() {
    QFETCH(QString, deleted);
    QFETCH(bool, stillEditing);
    Harness h;
    h.save(QStringLiteral("A,B"));
    h.presets->edit(h.idOf(QStringLiteral("B")));
    h.presets->remove(h.idOf(deleted));
    QCOMPARE(h.app->editingPresetID().has_value(), stillEditing);
    QCOMPARE(h.onDisk().size(), 1);
    // The count alone would not tell which preset went, so the one left must not bear the deleted
    // name.
    QVERIFY(h.onDisk()[0].name != deleted);
}

// A slash, a colon and a tab each become one underscore, so "a:b\tc" turns into "a_b_c". A name
// that is empty or only blanks becomes "Audio". A copy gets " 2" added without looking at a number
// already there, hence "Voice 2 2". The given column is not used for copies.
void PresetsModelTest::namesOfRenamesAndCopies_data() {
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("after");
    QTest::newRow("rename") << false << "Voice"
                            << "Podcast"
                            << "Podcast";
    QTest::newRow("rename to empty") << false << "Voice"
                                     << ""
                                     << "Audio";
    QTest::newRow("rename to blanks") << false << "Voice"
                                      << "   "
                                      << "Audio";
    QTest::newRow("rename with a slash") << false << "Voice"
                                         << "a/b"
                                         << "a_b";
    QTest::newRow("rename with a colon and tab") << false << "Voice"
                                                 << "a:b\tc"
                                                 << "a_b_c";
    QTest::newRow("duplicate") << true << "Voice"
                               << ""
                               << "Voice 2";
    QTest::newRow("duplicate a copy") << true << "Voice 2"
                                      << ""
                                      << "Voice 2 2";
}

void PresetsModelTest::namesOfRenamesAndCopies() {
    QFETCH(bool, duplicate);
    QFETCH(QString, before);
    QFETCH(QString, given);
    QFETCH(QString, after);
    Harness h;
    h.batch().savePreset(before, ConversionRecipe());
    // Fetched before the action, since after a rename the old name no longer finds the preset.
    const QString id = h.idOf(before);
    if (duplicate)
        h.presets->duplicate(id);
    else
        h.presets->rename(id, given);
    const QList<SavedPreset> stored = h.onDisk();
    QCOMPARE(stored.size(), duplicate ? 2 : 1);
    QCOMPARE(stored.last().name, after);
    // A rename keeps the id, and a copy leaves the original in first place with its own. In both
    // cases the first stored preset must be the one saved above.
    QCOMPARE(uuidText(stored.first().id), id);
    if (duplicate)
        QVERIFY(stored.last().id != stored.first().id);
}

void PresetsModelTest::copyOfAFavouriteIsUnmarkedAndLast() {
    Harness h;
    h.save(QStringLiteral("A*,B,C*"));
    // The copy goes to the end of the stored list without A's mark. The rows therefore show the
    // favourites A and C, then B, then "A 2".
    h.presets->duplicate(h.idOf(QStringLiteral("A")));
    QCOMPARE(h.stored(), QStringLiteral("A,B,C,A 2"));
    QCOMPARE(h.shown(), QStringLiteral("A,C,B,A 2"));
    QVERIFY(!h.batch().presets().last().favorite.value_or(false));
    QCOMPARE(h.batch().presets().last().recipe, h.batch().presets().first().recipe);
}

void PresetsModelTest::failedCopyShowsTheAlertAndStaysInMemory() {
    // Captured by reference and declared before the harness, so the file system can still read it
    // while the harness is being destroyed.
    bool broken = false;
    Harness h(std::make_shared<FaultyFileSystem>(
        [&broken](int, FileSystem::Operation operation, const QString& path) {
            return broken && operation == FileSystem::Operation::rename &&
                           path.endsWith(u"/presets.json")
                       ? EIO
                       : 0;
        }));
    // Saved while the disk still works, so presets.json holds one preset before the failure
    // begins.
    h.save(QStringLiteral("A"));
    broken = true;
    h.presets->duplicate(h.idOf(QStringLiteral("A")));
    QVERIFY(h.app->error());
    QVERIFY(!h.app->error()->isEmpty());
    // The copy stays in the list although it could not be stored, while the file keeps its earlier
    // content with A alone.
    QCOMPARE(h.shown(), QStringLiteral("A,A 2"));
    QCOMPARE(h.onDisk().size(), 1);
}

void PresetsModelTest::renamingAGonePresetChangesNothing() {
    Harness h;
    h.save(QStringLiteral("A,B"));
    // Kept from before the removal, because idOf would give an empty string afterwards and the
    // test would no longer use a real, outdated id.
    const QString gone = h.idOf(QStringLiteral("A"));
    h.presets->remove(gone);
    h.presets->rename(gone, QStringLiteral("Back"));
    // Neither is the gone preset brought back as "Back" nor is the remaining one renamed by
    // mistake.
    QCOMPARE(h.stored(), QStringLiteral("B"));
    QCOMPARE(h.onDisk().size(), 1);
}

// The models need an event loop but no window, so a main without a GUI is enough. The include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PresetsModelTest)

#include "tst_presetsmodel.moc"
