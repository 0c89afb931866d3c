/*
 * Checks the list of tools and what each tool does to the edit in progress. The main test is
 * driven by a table: it starts from a recipe full of unusual values, runs one tool, and compares
 * the saved draft with the same recipe altered by the row's own function. It also counts the draft
 * writes and checks where the user ends up, in the editor or on the home tab. Saves may still be
 * pending when a tool returns, so finishDraftSaves() comes before a draft is read back. The other
 * tests cover retitling in place, a second run after the sources change order, and an unknown key.
 */
#include "AppModel.h"
#include "DraftCountingModel.h"
#include "Localization.h"
#include "ModelColumn.h"
#include "QueueDocuments.h"
#include "ToolsModel.h"
#include "UserDefaults.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// What a tool is expected to do to the edit it finds.
using EditChange = std::function<void(ConversionRecipe&, bool& merge)>;

// The counted model, with sources to hand.
struct Harness : DraftCountingModel {
    // Sources of these durations, in this order; only the last is selected.
    void addSources(const QList<double>& durations) {
        for (double duration : durations) {
            MediaSource source;
            source.duration = duration;
            model->appendSource(source);
        }
        // last() needs a list with something in it, hence the guard. With {12, 95} the 95 s source
        // is selected while the 12 s one stays first, which tells the two choices apart.
        if (!durations.isEmpty())
            model->setSelectedIDs({model->sources().last().id});
    }
};

// An edit far from the defaults, so that a field a tool must leave alone shows when it does not.
ConversionRecipe busyRecipe() {
    // The main test calls this twice, for the starting edit and for the expected one, so it must
    // return equal recipes each time. The values also differ from those the tools set, for example
    // 256 against 96 for the bitrate and 45 against 30 for the split, so a tool that does nothing
    // is noticed.
    ConversionRecipe recipe;
    recipe.format = OutputFormat::aiff;
    recipe.bitrate = 256;
    recipe.range = AudioRange::fromSeconds(5, 8);
    recipe.removeSelection = true;
    recipe.extraRanges = {AudioRange::fromSeconds(10, 11)};
    recipe.fadeIn = 2;
    recipe.fadeOut = 3;
    recipe.targetLUFS = -16;
    recipe.splitSeconds = 45;
    recipe.gainDB = -3;
    return recipe;
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside the unnamed namespace, and
// before the type is used as a test data column.
Q_DECLARE_METATYPE(EditChange)

class ToolsModelTest : public QObject {
    Q_OBJECT

private slots:
    void toolsInListOrderRetitledByLanguage();
    void toolChangesTheDraftThenLeadsOn_data();
    void toolChangesTheDraftThenLeadsOn();
    void ringtoneAgainTakesTheNewFirstSource();
    void unknownToolChangesNothing();
};

void ToolsModelTest::toolsInListOrderRetitledByLanguage() {
    Harness h;
    // The language is stored before the model is built, so that the first titles are the English
    // ones.
    UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("en"));
    ToolsModel tools(h.model.get());
    ChoiceListModel& list = *tools.tools();
    const QAbstractItemModelTester tester(&list,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList keys{"audio.trim",  "audio.merge",    "audio.small",
                           "split.equal", "normalize.peak", "ringtone"};
    // The keys are looked up anew at each call, so the same lambda gives the English titles first
    // and the Arabic ones after the switch.
    const auto titles = [&keys] {
        QStringList found;
        for (const QString& key : keys)
            found.append(L(key));
        return found;
    };
    QCOMPARE(modelColumn(list, "value"), keys);
    QCOMPARE(
        modelColumn(list, "symbol"),
        (QStringList{"scissors", "rectangle.stack.badge.plus", "arrow.down.right.and.arrow.up.left",
                     "square.split.2x1", "waveform.path", "bell"}));
    QCOMPARE(modelColumn(list, "title"), titles());
    // One title is pinned literally, because the comparison above would also hold if both sides
    // returned the bare key.
    QCOMPARE(modelColumn(list, "title").first(), QStringLiteral("Trim audio"));

    // The spies are attached after the first checks, so they record only what retitle() causes.
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("ar"));
    tools.retitle();
    QCOMPARE(modelColumn(list, "title"), titles());
    // Rules out a lookup that ignores the language, with which the line above would still pass.
    QVERIFY(modelColumn(list, "title").first() != QStringLiteral("Trim audio"));
    QCOMPARE(modelColumn(list, "value"), keys);
    // Every row changes in place: the changes, neighbours joined, cover all of them.
    qsizetype covered = 0;
    // One signal for rows 0 to 5 adds 5 - 0 + 1 = 6, and six signals for single rows add 1 each,
    // so either way of reporting reaches the six keys.
    for (const QList<QVariant>& change : changed)
        covered += change[1].toModelIndex().row() - change[0].toModelIndex().row() + 1;
    QCOMPARE(covered, keys.size());
    QCOMPARE(reset.size(), 0);
    QCOMPARE(removed.size(), 0);
}

void ToolsModelTest::toolChangesTheDraftThenLeadsOn_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QList<double>>("durations");
    QTest::addColumn<EditChange>("change");
    // The expected count equals the number of fields that the row's function sets: one for trim,
    // two for small, three for a ringtone with a source.
    QTest::addColumn<int>("writes");

    const QList<QList<double>> sourceSets{{}, {12}};
    // These tools are expected to make the same change with and without a source; only the place
    // they lead to differs.
    for (const QList<double>& durations : sourceSets) {
        const char* with = durations.isEmpty() ? "without sources" : "with a source";
        // The edit starts merged here and unmerged in the merge row, so in both the flag has to
        // flip.
        QTest::addRow("trim %s", with)
            << "audio.trim" << true << durations
            << EditChange([](ConversionRecipe&, bool& merge) { merge = false; }) << 1;
        QTest::addRow("merge %s", with)
            << "audio.merge" << false << durations
            << EditChange([](ConversionRecipe&, bool& merge) { merge = true; }) << 1;
        QTest::addRow("small %s", with) << "audio.small" << true << durations
                                        << EditChange([](ConversionRecipe& recipe, bool&) {
                                               recipe.format = OutputFormat::m4a;
                                               recipe.bitrate = 96;
                                           })
                                        << 2;
        QTest::addRow("split %s", with)
            << "split.equal" << true << durations
            << EditChange([](ConversionRecipe& recipe, bool&) { recipe.splitSeconds = 30; }) << 1;
        QTest::addRow("peak %s", with)
            << "normalize.peak" << true << durations
            << EditChange([](ConversionRecipe& recipe, bool&) { recipe.peakNormalize = true; })
            << 1;
    }
    // The caller passes the end already capped at 30 seconds: a 12 s source ends at 12 and a 95 s
    // source at 30.
    const auto ringtone = [](double end) {
        return EditChange([end](ConversionRecipe& recipe, bool&) {
            recipe.format = OutputFormat::m4a;
            recipe.range = AudioRange::fromSeconds(0, end);
            recipe.fadeOut = 0.1;
        });
    };
    // With no source there is no length to take a range from, so the old range of 5 to 8 seconds
    // stays and one write fewer is expected.
    QTest::addRow("ringtone without sources")
        << "ringtone" << true << QList<double>{} << EditChange([](ConversionRecipe& recipe, bool&) {
               recipe.format = OutputFormat::m4a;
               recipe.fadeOut = 0.1;
           })
        << 2;
    QTest::addRow("ringtone of 12 s")
        << "ringtone" << true << QList<double>{12} << ringtone(12) << 3;
    QTest::addRow("ringtone of 95 s")
        << "ringtone" << true << QList<double>{95} << ringtone(30) << 3;
    QTest::addRow("ringtone of exactly 30 s")
        << "ringtone" << true << QList<double>{30} << ringtone(30) << 3;
    // The first in the list counts, though only the last is selected.
    QTest::addRow("ringtone of the first of several")
        << "ringtone" << true << QList<double>{12, 95} << ringtone(12) << 3;
    // Going by the selected source would give an end of 4 seconds instead of 30.
    QTest::addRow("ringtone of 95 s before a short one")
        << "ringtone" << true << QList<double>{95, 4} << ringtone(30) << 3;
    // An empty range, which the conversion refuses with its own message.
    QTest::addRow("ringtone of a source without length")
        << "ringtone" << true << QList<double>{0} << ringtone(0) << 3;
}

void ToolsModelTest::toolChangesTheDraftThenLeadsOn() {
    QFETCH(QString, key);
    QFETCH(bool, merged);
    QFETCH(QList<double>, durations);
    QFETCH(EditChange, change);
    QFETCH(int, writes);
    Harness h;
    AppModel& app = *h.model;
    app.setRecipe(busyRecipe());
    app.setMerge(merged);
    h.addSources(durations);
    app.setTab(1);
    // The setup above changes the draft as well, so counting starts again just before the tool
    // runs.
    h.countDraftWritesAfresh();

    ToolsModel(&app).useTool(key);

    // The row's function works on a fresh copy, so the fields it does not touch, such as the gain
    // and the extra ranges, are expected to survive the tool.
    ConversionRecipe expected = busyRecipe();
    bool expectedMerge = merged;
    change(expected, expectedMerge);
    app.finishDraftSaves();
    const EditorDraft stored = QueueDocuments::readDraft(app.workspace());
    QCOMPARE(stored.recipe, expected);
    QCOMPARE(stored.merge, expectedMerge);
    QCOMPARE(stored.sources, app.sources());
    QCOMPARE(app.recipe(), expected);
    QCOMPARE(h.draftWrites(), writes);
    // Any source opens the editor, selected or not; without one the user goes home to pick files.
    QCOMPARE(app.showEditor(), !durations.isEmpty());
    // The test began on tab 1: with a source the tool stays there, without one it moves to tab 0.
    QCOMPARE(app.tab(), durations.isEmpty() ? 0 : 1);
}

// The first run leaves a range of 0 to 30 seconds in the recipe. The second must replace it by 0
// to 12, so a range that is already set does not stop the tool.
void ToolsModelTest::ringtoneAgainTakesTheNewFirstSource() {
    Harness h;
    AppModel& app = *h.model;
    h.addSources({95, 12});
    ToolsModel tools(&app);
    tools.useTool(QStringLiteral("ringtone"));
    app.finishDraftSaves();
    QCOMPARE(QueueDocuments::readDraft(app.workspace()).recipe.range,
             AudioRange::fromSeconds(0, 30));

    app.setSources({app.sources().last(), app.sources().first()});
    tools.useTool(QStringLiteral("ringtone"));
    app.finishDraftSaves();
    QCOMPARE(QueueDocuments::readDraft(app.workspace()).recipe.range,
             AudioRange::fromSeconds(0, 12));
}

void ToolsModelTest::unknownToolChangesNothing() {
    Harness h;
    AppModel& app = *h.model;
    app.setTab(1);
    h.countDraftWritesAfresh();
    // This key begins with the key of a real tool, so a lookup by prefix would run the ringtone
    // tool and fail the checks below.
    ToolsModel(&app).useTool(QStringLiteral("ringtone.guide"));
    QCOMPARE(h.draftWrites(), 0);
    QCOMPARE(app.tab(), 1);
    QVERIFY(!app.showEditor());
}

QTEST_GUILESS_MAIN(ToolsModelTest)
#include "tst_toolsmodel.moc"
