/*
 * Checks that typed trim times and the displayed gain use the decimal comma of the region set
 * through LC_ALL. The main function sets that region before the application object exists and then
 * hands the tests to QTest::qExec. Each test opens an editor on an imported tone, attaches view
 * models to it and compares the text they show or the range that was stored.
 */
#include "EditorFormatModel.h"
#include "EditorHarness.h"
#include "EditorTrimModel.h"
#include "SourceAdjustmentModel.h"
#include "UuidText.h"

#include <QCoreApplication>

// The device's region uses a decimal comma while the app's interface language is English: the
// typed numbers, and the gain shown beside them, follow the device.
class EditorLocaleTest : public QObject {
    Q_OBJECT

private slots:
    void typedTimesFollowTheDevice() {
        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 10);
        harness.setRange(2.5, 7);
        EditorModel& editor = harness.open();
        EditorTrimModel trim;
        trim.setEditor(&editor);
        QCOMPARE(trim.startText(), QStringLiteral("2,5"));
        // A whole number shows no decimals: "7", not "7,0".
        QCOMPARE(trim.endText(), QStringLiteral("7"));

        trim.typeStart(QStringLiteral("1,25"));
        QCOMPARE(harness.stored().recipe.range, AudioRange::fromSeconds(1.25, 7));
        QCOMPARE(trim.startText(), QStringLiteral("1,25"));
        trim.typeEnd(QStringLiteral("8,5"));
        QCOMPARE(harness.stored().recipe.range, AudioRange::fromSeconds(1.25, 8.5));
        // Each accepted entry leaves one undo point, so two entries leave two.
        QCOMPARE(editor.history().undoStack().size(), 2);
    }

    void gainReadsLikeTheFieldsBesideIt() {
        EditorHarness harness;
        const MediaSource source = harness.import(QStringLiteral("tone.wav"), 2);
        EditorModel& editor = harness.open();
        EditorFormatModel format;
        format.setEditor(&editor);
        format.setGain(-3.5);
        QCOMPARE(format.gainText(), QStringLiteral("-3,5 dB"));
        SourceAdjustmentModel sheet;
        sheet.setEditor(&editor);
        sheet.setSourceId(uuidText(source.id));
        // Only the format model set a gain; the sheet, attached later, shows it in the same
        // notation.
        QCOMPARE(sheet.gainText(), QStringLiteral("-3,5 dB"));
    }
};

// Written out in place of a QTEST_MAIN macro, which leaves no room to set the region before the
// application is built.
int main(int argc, char** argv) {
    // Read once, when the first locale is made.
    qputenv("LC_ALL", "de_DE.UTF-8");
    QCoreApplication app(argc, argv);
    EditorLocaleTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorlocale.moc"
