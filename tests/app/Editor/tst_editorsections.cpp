/*
 * Drives the editor's section models the way a view would and checks what reaches the conversion
 * recipe. A test builds an EditorHarness with sources, opens an editor, attaches one or more
 * section models to it with setEditor, then calls their setters. The effects are read back mainly
 * through harness.stored() and harness.model->recipe(), and WriteCounter tells how many draft
 * saves they cost. Failures and background work show up in the shared model's error or in the
 * section model's own state, so those tests wait with the QTRY macros. List models run under
 * QAbstractItemModelTester, and persistent indexes or a signal spy show that rows survive a
 * change.
 */
#include "EditorFormatModel.h"
#include "EditorHarness.h"
#include "EditorMergeModel.h"
#include "EditorMetadataModel.h"
#include "EditorPresetsModel.h"
#include "EditorSummaryModel.h"
#include "Localization.h"
#include "SourceAdjustmentModel.h"
#include "SourceWithTracks.h"
#include "TestFiles.h"
#include "UuidText.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QSignalSpy>

namespace {

// Draft writes since the last call.
struct WriteCounter {
    // Must stay the first member: the initializer of the next one reads it, and members are
    // initialized in the order they are declared.
    EditorHarness& harness;
    // The baseline is taken on construction, so a counter created after the setup leaves out the
    // writes the setup made.
    int before = harness.draftWrites();
    int operator()() {
        const int now = harness.draftWrites();
        // Moves the baseline while returning the difference: with 3 writes before and 5 now it
        // returns 2, and a second call right after returns 0.
        return now - std::exchange(before, now);
    }
};

// One step on the format model, as the view makes it.
void perform(EditorFormatModel& format, const QString& step) {
    const QStringList words = step.split(u' ');
    const QString& action = words.first();
    // value() gives an empty string when the step has no argument, where at() or operator[] would
    // be out of range.
    const QString argument = words.value(1);
    if (action == u"format")
        format.setFormatIndex(argument.toInt());
    else if (action == u"bitrate")
        format.setBitrateIndex(argument.toInt());
    else if (action == u"gain")
        format.setGain(argument.toDouble());
    else if (action == u"fadeIn")
        format.typeFadeIn(argument);
    else if (action == u"loudness")
        format.setLoudness(argument == u"on");
    else if (action == u"target")
        format.typeTarget(argument);
    else if (action == u"size")
        format.setSizeTarget(argument == u"on");
    else if (action == u"sizeMB")
        format.typeSize(argument);
    else if (action == u"split")
        format.setSplit(argument == u"on");
    else if (action == u"splitSeconds")
        format.typeSplit(argument);
    else if (action == u"extraFormat")
        format.setExtraFormat(argument, words.value(2) == u"on");
    else
        QFAIL("unknown step");
}

} // namespace

class EditorSectionsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row's writes of "draft.json", read back from disk; none adds an undo point.
    void formatRows_data() {
        QTest::addColumn<QString>("steps"); // separated by ";"
        QTest::addColumn<int>("writes");
        // Five fields: format, bit rate, gain, loudness target and size limit in bytes, with "-"
        // for an optional that is not set. An untouched recipe reads "mp3 192 0 - -".
        QTest::addColumn<QString>("stored");
        QTest::newRow("format WAV") << "format 2" << 1 << "wav 192 0 - -";
        QTest::newRow("bit rate 320") << "bitrate 5" << 1 << "mp3 320 0 - -";
        QTest::newRow("gain") << "gain 6" << 1 << "mp3 192 6 - -";
        // One write for the gain and three for the loudness switch make four. Turning loudness on
        // also puts the gain back to 0 and sets the target to -16.
        QTest::newRow("loudness on: three saves") << "gain 6;loudness on" << 4 << "mp3 192 0 -16 -";
        // Three writes for switching on and one for switching off; the target goes back to unset.
        QTest::newRow("loudness off") << "loudness on;loudness off" << 4 << "mp3 192 0 - -";
        QTest::newRow("target typed") << "loudness on;target -23" << 4 << "mp3 192 0 -23 -";
        // A target that is not a number is refused without a write, so only the three of the
        // switch remain and -16 stays.
        QTest::newRow("target NaN") << "loudness on;target nan" << 3 << "mp3 192 0 -16 -";
        QTest::newRow("size on") << "size on" << 1 << "mp3 192 0 - 10000000";
        // A megabyte is a million bytes here: 2.5 becomes 2500000, and the 10000000 that the
        // switch starts with is 10 MB.
        QTest::newRow("size 2.5 MB") << "size on;sizeMB 2.5" << 2 << "mp3 192 0 - 2500000";
        // A negative size is not refused like the two below: it is stored as 0 and costs a write.
        QTest::newRow("size -3 MB") << "size on;sizeMB -3" << 2 << "mp3 192 0 - 0";
        QTest::newRow("size inf") << "size on;sizeMB inf" << 1 << "mp3 192 0 - 10000000";
        QTest::newRow("size no number") << "size on;sizeMB abc" << 1 << "mp3 192 0 - 10000000";
        // An infinite fade never reaches the draft, hence no write at all.
        QTest::newRow("fade -inf") << "fadeIn -inf" << 0 << "mp3 192 0 - -";
    }

    void formatRows() {
        QFETCH(QString, steps);
        QFETCH(int, writes);
        QFETCH(QString, stored);
        EditorHarness harness;
        // The second argument is the length of the source in seconds.
        harness.import(QStringLiteral("tone.wav"), 2);
        EditorModel& editor = harness.open();
        EditorFormatModel format;
        format.setEditor(&editor);
        // Created after the import, the opening and setEditor, so that only the steps of the row
        // are counted.
        WriteCounter counted{harness};
        for (const QString& step : steps.split(u';'))
            perform(format, step);
        QCOMPARE(counted(), writes);
        const ConversionRecipe recipe = harness.stored().recipe;
        // Generic because the two optionals hold different types. The byte count prints with all
        // its digits only as an integer; a double of that size would come out as "1e+07".
        const auto optional = [](const auto& value) {
            return value ? QString::number(*value) : QStringLiteral("-");
        };
        // The round brackets around the list keep its commas from splitting the macro's arguments.
        QCOMPARE(QStringList({rawValue(recipe.format), QString::number(recipe.bitrate),
                              QString::number(recipe.gainDB), optional(recipe.targetLUFS),
                              optional(recipe.maxBytes)})
                     .join(u' '),
                 stored);
        QVERIFY(!editor.canUndo());
    }

    void formatVisibilityKeepsHiddenFields() {
        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 2);
        EditorModel& editor = harness.open();
        EditorFormatModel format;
        format.setEditor(&editor);
        // Bit rate and VBR are set while the format is still MP3, then hidden by the change to
        // WAV; the checks after the return to index 0 show that both values outlived it.
        format.setBitrateIndex(1);
        format.setVbr(true);
        format.setFormatIndex(2); // WAV
        QVERIFY(!format.lossy());
        QVERIFY(!format.vbrVisible());
        format.setFormatIndex(1); // M4A
        QVERIFY(format.lossy() && !format.vbrVisible() && format.fastExtractVisible());
        format.setFormatIndex(0);
        QCOMPARE(format.bitrateIndex(), 1);
        QVERIFY(format.vbr());
        // One row fewer than there are formats, since the main format is not offered as an extra.
        QCOMPARE(format.extraFormats()->rowCount(), 3);
        format.setExtraFormat(QStringLiteral("m4a"), true);
        // M4A is now both the main format and a chosen extra. Its switch disappears, but the
        // stored choice stays, so going back to another main format can show it again.
        format.setFormatIndex(1);
        QCOMPARE(harness.stored().recipe.extraFormats, QList<OutputFormat>{OutputFormat::m4a});
        // With M4A as the main format, the first row offers MP3 in its place.
        const EditorSwitchList& extras = *format.extraFormats();
        QCOMPARE(extras.data(extras.index(0), EditorSwitchList::titleRole).toString(),
                 QStringLiteral("+ MP3"));
    }

    // A switch whose choice stays through a change of the recipe keeps its row, and so its
    // place and the keyboard focus; only the switch of the choice that went or came changes.
    void extraSwitchesKeepTheirRows() {
        EditorHarness harness;
        const MediaSource source = sourceWithTracks(QStringLiteral("hall.m4a"), {10, 10, 10}, 10);
        harness.model->setSources({source});
        harness.model->setSelectedIDs({source.id});
        EditorModel& editor = harness.open();
        EditorFormatModel format;
        format.setEditor(&editor);
        EditorSwitchList& tracks = *format.extraTracks();
        EditorSwitchList& formats = *format.extraFormats();
        // The tester checks the model's signals and indexes on each change and reports a breach as
        // a failure of this test. It is declared after the format model that owns the list, so it
        // is destroyed first.
        const QAbstractItemModelTester trackTester(
            &tracks, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QAbstractItemModelTester formatTester(
            &formats, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Writes the list as switch ids in row order with "+" after a chosen one: "0 2+" is track
        // 0 off and track 2 on.
        const auto shown = [](const EditorSwitchList& list) {
            QStringList rows;
            for (int row = 0; row < list.rowCount(); ++row) {
                const QModelIndex index = list.index(row);
                QString shown = index.data(EditorSwitchList::switchIdRole).toString();
                if (index.data(EditorSwitchList::chosenRole).toBool())
                    shown += u'+';
                rows.append(shown);
            }
            return rows.join(u' ');
        };
        // Ids count from 0 and the main track 0 is left out, while the title counts from 1: id 1
        // reads "track 2".
        QCOMPARE(shown(tracks), QStringLiteral("1 2"));
        QCOMPARE(tracks.data(tracks.index(0), EditorSwitchList::titleRole).toString(),
                 QStringLiteral("Also export track 2"));

        format.setExtraTrack(QStringLiteral("2"), true);
        QCOMPARE(harness.stored().recipe.extraTracks, QList<qint64>{2});
        // An id that is not a number changes nothing; taken as 0 it would have added the main
        // track.
        format.setExtraTrack(QStringLiteral("two"), true);
        QCOMPARE(harness.stored().recipe.extraTracks, QList<qint64>{2});
        // Points at the row of id 2. A model reset, or removing and inserting the row again, would
        // make this index invalid and its row() -1.
        const QPersistentModelIndex third = tracks.index(1);
        ConversionRecipe recipe = harness.model->recipe();
        // Making track 1 the main one turns row 0 from id 1 into id 0, while the chosen id 2 keeps
        // row 1.
        recipe.trackIndex = 1;
        harness.model->setRecipe(recipe);
        QCOMPARE(shown(tracks), QStringLiteral("0 2+"));
        QCOMPARE(third.row(), 1);

        // The same check for formats: when M4A becomes the main format, row 0 changes to MP3 and
        // WAV stays at row 1.
        const QPersistentModelIndex wav = formats.index(1);
        QCOMPARE(shown(formats), QStringLiteral("m4a wav aiff"));
        format.setFormatIndex(1);
        QCOMPARE(shown(formats), QStringLiteral("mp3 wav aiff"));
        QCOMPARE(wav.row(), 1);
    }

    void summaryFollowsTheRecipe() {
        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 50);
        EditorModel& editor = harness.open();
        EditorSummaryModel summary;
        summary.setEditor(&editor);
        QCOMPARE(summary.durationText(), QStringLiteral("0:50"));
        harness.setRange(10, 40);
        QCOMPARE(summary.durationText(), QStringLiteral("0:30"));
        // 192 kbit/s over the 30 seconds of the range is 5760 kbit, and divided by 8 that is 720
        // KB.
        QCOMPARE(summary.estimateText(), QStringLiteral("720 KB"));
        QVERIFY(summary.estimateVisible());
        ConversionRecipe recipe = harness.model->recipe();
        recipe.format = OutputFormat::aiff;
        recipe.fastExtract = true;
        harness.model->setRecipe(recipe);
        // With AIFF and fast extraction both set the size estimate disappears and the note about
        // passthrough takes over.
        QVERIFY(!summary.estimateVisible());
        QCOMPARE(summary.noteKey(), QStringLiteral("passthrough.note"));
    }

    void tagRowsWriteThroughTheMap() {
        EditorHarness harness;
        harness.import(QStringLiteral("Song.wav"), 2);
        EditorModel& editor = harness.open();
        EditorMetadataModel metadata;
        metadata.setEditor(&editor);
        EditorTagList& tags = *metadata.tags();
        const QAbstractItemModelTester tester(
            &tags, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Counts removed rows over all the tag edits that follow; a view would lose the field
        // being typed in if its row were removed.
        const QSignalSpy removed(&tags, &QAbstractItemModel::rowsRemoved);
        WriteCounter counted{harness};

        metadata.setTagMode(QStringLiteral("title"), 1);
        // The first edit of a tag costs two writes; typing the value and changing the mode again
        // cost two together.
        QCOMPARE(counted(), 2);
        metadata.setTagValue(QStringLiteral("title"), QStringLiteral("Night"));
        metadata.setTagMode(QStringLiteral("title"), 2);
        QCOMPARE(counted(), 2);
        const TagEdit cleared = harness.stored().recipe.tagEdits->value(QStringLiteral("title"));
        // Mode 2 is stored as clear, yet the typed value stays beside it.
        QCOMPARE(cleared, (TagEdit{TagEdit::Mode::clear, QStringLiteral("Night")}));
        // Back at mode 0 the entry is kept in the map rather than erased, which is why the row can
        // still show "Night".
        metadata.setTagMode(QStringLiteral("title"), 0);
        QVERIFY(harness.stored().recipe.tagEdits->contains(QStringLiteral("title")));
        QCOMPARE(tags.data(tags.index(0), EditorTagList::keyRole).toString(),
                 QStringLiteral("title"));
        QCOMPARE(tags.data(tags.index(0), EditorTagList::valueRole).toString(),
                 QStringLiteral("Night"));
        // The rows and their fields stay while the edits change.
        QCOMPARE(removed.size(), 0);

        QCOMPARE(metadata.preview(), QStringLiteral("Song"));
        // Index and part are filled up to three digits, so the first of each reads 001.
        metadata.setNameTemplate(QStringLiteral("{name}-{index}-{part}"));
        QCOMPARE(metadata.preview(), QStringLiteral("Song-001-001"));
        metadata.setNameTemplate(QString());
        // The emptied template is stored as an empty string, which is not the same as an unset
        // optional.
        QCOMPARE(harness.stored().recipe.nameTemplate, std::optional<QString>(QString()));
        // An emptied template is no template: the output takes the source's name.
        QCOMPARE(metadata.preview(), QStringLiteral("Song"));

        QVERIFY(!metadata.removeCover());
        metadata.setRemoveCover(true);
        // Switching on and off again leaves an explicit false, not the unset value the recipe
        // began with.
        metadata.setRemoveCover(false);
        QCOMPARE(harness.stored().recipe.removeCover, std::optional(false));
        QVERIFY(!editor.canUndo());
    }

    // The import ends after the editor has gone and still lands in the recipe: the file, then
    // the flag cleared.
    void coverImportOutlivesTheEditor() {
        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 2);
        ConversionRecipe recipe = harness.model->recipe();
        // Set beforehand, so that the check below can tell that the import cleared it.
        recipe.removeCover = true;
        harness.model->setRecipe(recipe);
        QImage picture(1200, 600, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = harness.home.path() + QStringLiteral("/cover.png");
        QVERIFY(picture.save(path));
        WriteCounter counted{harness};
        {
            EditorMetadataModel metadata;
            metadata.setEditor(&harness.open());
            metadata.importCover(QUrl::fromLocalFile(path));
            // Destroys the editor while the import may still be running; the metadata model
            // follows at the end of the block. The result therefore has to reach harness.model
            // without either of them.
            harness.editor.reset();
        }
        QTRY_VERIFY(harness.model->recipe().coverFile.has_value());
        QCOMPARE(counted(), 2);
        QCOMPARE(harness.stored().recipe.removeCover, std::optional(false));
        // The recipe holds only a name relative to the workspace's sources folder, so the folder
        // is put in front.
        const QImage stored(harness.model->workspace().sources() + QLatin1Char('/') +
                            *harness.stored().recipe.coverFile);
        // The longer side is brought down to 512 and the proportions are kept: 1200 by 600 becomes
        // 512 by 256.
        QCOMPARE(stored.size(), QSize(512, 256));
    }

    void coverImportFailureChangesNothing() {
        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 2);
        const QString path = harness.home.path() + QStringLiteral("/not-a-picture.png");
        QFile file(path);
        // The name says PNG but the content is no picture, so the import can fail only once it
        // reads the file.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("no picture"));
        file.close();
        EditorMetadataModel metadata;
        metadata.setEditor(&harness.open());
        const ConversionRecipe before = harness.model->recipe();
        metadata.importCover(QUrl::fromLocalFile(path));
        QTRY_VERIFY(harness.model->error().has_value());
        QCOMPARE(*harness.model->error(), L(QStringLiteral("error.metadata")));
        QCOMPARE(harness.model->recipe(), before);
    }

    // The cover picker offers the pictures this Qt reads, under a filter named for pictures: a
    // picture of each offered kind becomes the cover.
    void coverFilterOffersWhatQtReads_data() {
        QTest::addColumn<QString>("extension");
        const QString filter = EditorMetadataModel().coverFilters(0).constFirst();
        QVERIFY2(filter.startsWith(L(QStringLiteral("files.images")) + QStringLiteral(" (")),
                 qPrintable(filter));
        // Takes what follows the first bracket and drops the closing one: "Name (*.png *.jpg)"
        // gives "*.png *.jpg", and mid(2) then turns "*.png" into "png".
        const QString patterns = filter.section(u'(', 1).chopped(1);
        for (const QString& pattern : patterns.split(u' ')) {
            const QString extension = pattern.mid(2);
            // Skips patterns with capitals, so a kind listed in both spellings gets a single row.
            if (extension == extension.toLower())
                QTest::newRow(qPrintable(extension)) << extension;
        }
    }

    void coverFilterOffersWhatQtReads() {
        QFETCH(QString, extension);
        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 2);
        const QString path = harness.home.path() + QStringLiteral("/cover.") + extension;
        const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                               R"(<rect width="40" height="20" fill="#0a8"/></svg>)";
        // Kinds that Qt can also write are made on the spot; those it can only read need a ready
        // sample in the branches below.
        if (QImageWriter::supportedImageFormats().contains(extension.toLatin1())) {
            QImage picture(40, 20, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(path, extension.toLatin1().constData()));
        } else if (extension == u"gif") {
            TestFiles::write(path, QByteArray::fromBase64(
                                       "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"));
        } else if (extension == u"svg") {
            TestFiles::write(path, svg);
        } else if (extension == u"svgz") {
            QProcess gzip;
            gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
            gzip.write(svg);
            // gzip ends only when its input ends, so without closing the channel waitForFinished
            // would time out.
            gzip.closeWriteChannel();
            QVERIFY(gzip.waitForFinished());
            TestFiles::write(path, gzip.readAllStandardOutput());
        } else {
            // A Qt with a further image plugin adds a row by itself and lands here until a sample
            // exists for it.
            QFAIL("no sample picture of this kind: add one");
        }
        EditorMetadataModel metadata;
        metadata.setEditor(&harness.open());
        metadata.importCover(QUrl::fromLocalFile(path));
        // Waits for either outcome, so that a failed import ends the wait at once and the next
        // comparison prints its message.
        QTRY_VERIFY(harness.model->recipe().coverFile || harness.model->error());
        QCOMPARE(harness.model->error().value_or(QString()), QString());
    }

    void presetsSaveApplyEditDelete() {
        EditorHarness harness;
        harness.import(QStringLiteral("tone.wav"), 2);
        EditorModel& editor = harness.open();
        EditorPresetsModel presets;
        presets.setEditor(&editor);
        PresetListModel& list = *presets.presets();
        const QAbstractItemModelTester tester(
            &list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto names = [&] {
            QStringList shown;
            for (int row = 0; row < list.rowCount(); ++row)
                shown.append(list.data(list.index(row), PresetListModel::nameRole).toString());
            return shown;
        };
        BatchCoordinator& batch = *harness.model->batch();

        ConversionRecipe recipe = harness.model->recipe();
        recipe.format = OutputFormat::m4a;
        harness.model->setRecipe(recipe);
        // Saved without a typed name, the preset is called after its format, "M4A", and carries
        // the default bit rate of 192.
        presets.save();
        editor.setPresetName(QStringLiteral("Podcast"));
        recipe.bitrate = 64;
        harness.model->setRecipe(recipe);
        presets.save();
        QCOMPARE(batch.presets()[0].name, QStringLiteral("M4A"));
        QCOMPARE(batch.presets()[1].name, QStringLiteral("Podcast"));
        // The stored order: a favourite does not come first here.
        batch.favoritePreset(batch.presets()[1].id);
        QCOMPARE(names(), (QStringList{"M4A", "Podcast"}));
        QCOMPARE(editor.presetName(), QStringLiteral("Podcast"));

        // Applying records an undo point even for the recipe already current.
        presets.apply(uuidText(batch.presets()[1].id));
        // Exactly one entry also shows that the setRecipe calls and the saves above added no undo
        // point.
        QCOMPARE(editor.history().undoStack().size(), 1);
        presets.apply(uuidText(batch.presets()[0].id));
        QCOMPARE(harness.stored().recipe.bitrate, 192);
        // Takes back only the second apply, so the bit rate returns from 192 to the 64 of
        // "Podcast".
        editor.undo();
        QCOMPARE(harness.stored().recipe.bitrate, 64);

        // Saving while a preset is edited updates it and ends the editing.
        const QUuid edited = batch.presets()[0].id;
        harness.model->setEditingPresetID(edited);
        presets.save();
        QCOMPARE(batch.presets().size(), 2);
        // The edited preset takes over the current 64 in place of its 192 but keeps its own name
        // and its position.
        QCOMPARE(batch.presets()[0].recipe.bitrate, 64);
        QCOMPARE(batch.presets()[0].name, QStringLiteral("M4A"));
        QCOMPARE(harness.model->editingPresetID(), std::nullopt);

        // Deleting the preset being edited ends the editing, so a later save adds a preset.
        harness.model->setEditingPresetID(edited);
        presets.remove(uuidText(edited));
        QCOMPARE(harness.model->editingPresetID(), std::nullopt);
        presets.save();
        // The new preset gets the name still in the editor; two presets may share a name, since
        // they are told apart by id.
        QCOMPARE(names(), (QStringList{"Podcast", "Podcast"}));
    }

    void mergeFieldsAndJoins() {
        EditorHarness harness;
        const MediaSource a = harness.import(QStringLiteral("a.wav"), 2);
        EditorModel& editor = harness.open();
        EditorMergeModel merge;
        merge.setEditor(&editor);
        QVERIFY(merge.joinTexts().isEmpty());
        harness.import(QStringLiteral("b.wav"), 2);
        harness.import(QStringLiteral("c.wav"), 2);
        // Three sources have two joins. The model was attached before these imports, so the texts
        // must follow the selection.
        QCOMPARE(merge.joinTexts(), QStringList({"1 → 2", "2 → 3"}));
        WriteCounter counted{harness};
        // 61 is stored although it is beyond the limit, which is checked only by the preview.
        // "nan" is refused on typing, so just two writes are counted.
        merge.typeGap(QStringLiteral("61"));
        merge.typeCrossfade(QStringLiteral("2.5"));
        merge.typeGap(QStringLiteral("nan"));
        QCOMPARE(counted(), 2);
        QCOMPARE(harness.stored().recipe.gapSeconds, 61.0);
        QCOMPARE(harness.stored().recipe.crossfadeSeconds, 2.5);

        // Out of the recipe's limits: the preview fails with a message naming the setting.
        merge.preview();
        QVERIFY(merge.previewing());
        QTRY_VERIFY(!merge.previewing());
        QCOMPARE(harness.model->error(),
                 std::optional(
                     L(QStringLiteral("error.setting")).arg(L(QStringLiteral("gap.seconds")))));
        // Cleared so that the next failure cannot be mistaken for this one.
        harness.model->setError(std::nullopt);

        // A join the selection no longer has fails the same way; the choice stays.
        merge.setBoundary(1);
        harness.select({a});
        QCOMPARE(merge.boundary(), 1);
        ConversionRecipe recipe = harness.model->recipe();
        // Back within the limits, otherwise the preview would fail on the gap again and not on the
        // missing join.
        recipe.gapSeconds = 0;
        recipe.crossfadeSeconds = 0;
        harness.model->setRecipe(recipe);
        merge.preview();
        QTRY_VERIFY(!merge.previewing());
        QCOMPARE(harness.model->error(), std::optional(L(QStringLiteral("error.invalidSettings"))));
    }

    // A second press cancels the render: no message, nothing plays, the button comes back and the
    // cache is free again.
    void mergePreviewCancelled() {
        EditorHarness harness;
        harness.import(QStringLiteral("a.wav"), 20);
        harness.import(QStringLiteral("b.wav"), 20);
        EditorModel& editor = harness.open();
        EditorMergeModel merge;
        merge.setEditor(&editor);
        merge.preview();
        // The render writes where clearing the cache would delete it.
        QVERIFY(harness.model->busyWithCache());
        merge.preview();
        // Cancelling is only a request: the preview still counts as running until the render has
        // stopped.
        QVERIFY(merge.previewing());
        QTRY_VERIFY(!merge.previewing());
        QCOMPARE(harness.model->error(), std::nullopt);
        QVERIFY(!harness.model->playback()->isPlaying());
        // Waited for separately, because the cache may be released a little after previewing()
        // turns false.
        QTRY_VERIFY(!harness.model->busyWithCache());
    }

    void adjustmentSheetSavesAndResets() {
        EditorHarness harness;
        const MediaSource a = harness.import(QStringLiteral("a.wav"), 10);
        const MediaSource b = harness.import(QStringLiteral("b.wav"), 10);
        ConversionRecipe recipe = harness.model->recipe();
        recipe.gainDB = -2;
        harness.model->setRecipe(recipe);
        EditorModel& editor = harness.open();
        auto sheet = std::make_unique<SourceAdjustmentModel>();
        sheet->setEditor(&editor);
        sheet->setSourceId(uuidText(a.id));
        // A source without an override of its own starts from the recipe's gain.
        QCOMPARE(sheet->gain(), -2.0);
        // The waveform arrives later from the background, always as 8192 values once loaded.
        QTRY_COMPARE(sheet->waveform().size(), 8192);

        WriteCounter counted{harness};
        sheet->setGain(4.5);
        sheet->setTrimEnabled(true);
        sheet->typeStart(QStringLiteral("2"));
        sheet->typeEnd(QStringLiteral("99"));
        sheet->typeStart(QStringLiteral("inf"));
        // The sheet keeps its edits to itself; nothing reaches the draft before save().
        QCOMPARE(counted(), 0);
        QVERIFY(sheet->save());
        QCOMPARE(counted(), 2);
        const SourceAdjustment stored =
            harness.stored().recipe.sourceAdjustments->value(uuidText(a.id));
        QCOMPARE(stored.gainDB, 4.5);
        // The end of 99 is cut to the source's 10 seconds, and the infinite start was ignored, so
        // the range runs from 2 to 10.
        QCOMPARE(stored.range, std::optional(AudioRange::fromSeconds(2, 10)));
        QCOMPARE(harness.model->recipe().gainDB, -2.0);

        // Opening again starts from the stored override; a bad fade stays in the sheet's alert.
        sheet = std::make_unique<SourceAdjustmentModel>();
        sheet->setEditor(&editor);
        sheet->setSourceId(uuidText(a.id));
        QCOMPARE(sheet->gain(), 4.5);
        sheet->typeFadeIn(QStringLiteral("-1"));
        // The negative fade is accepted while typing and refused on saving, with no write.
        QVERIFY(!sheet->save());
        QCOMPARE(sheet->error().toString(),
                 L(QStringLiteral("error.setting")).arg(L(QStringLiteral("fade.in"))));
        QCOMPARE(harness.model->error(), std::nullopt);
        QCOMPARE(counted(), 0);

        // Reset drops only this source's entry, with one save.
        SourceAdjustmentModel other;
        other.setEditor(&editor);
        other.setSourceId(uuidText(b.id));
        // Saving an untouched sheet still stores an entry, which gives the reset below a second
        // one to leave alone.
        QVERIFY(other.save());
        // Throws away the writes of that save, so that the next count is the reset alone.
        counted();
        sheet->reset();
        QCOMPARE(counted(), 1);
        QCOMPARE(harness.stored().recipe.sourceAdjustments->keys(), QStringList{uuidText(b.id)});
    }
};

// Supplies main() with the application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(EditorSectionsTest)
#include "tst_editorsections.moc"
