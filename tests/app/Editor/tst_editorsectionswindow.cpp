/*
 * Works the editor's sections by clicks, keys, menus and a swipe in an app window, then checks
 * what came of it: the recipe in the model, the draft on disk, the list of presets, or the
 * converted file itself, which is probed or decoded and measured. Each test builds an EditorWindow
 * of its own, so no state passes from one test to the next. The window imports tones written into
 * a temporary folder, opens the editor sheet and scrolls a control into view before using it. Work
 * in the background is awaited with the QTRY_ macros, which keep the event loop running until
 * their condition holds.
 */
#include "AppHarness.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "DecodedAudio.h"
#include "EditorHarness.h"
#include "EditorModel.h"
#include "EmbeddedArtwork.h"
#include "FallbackChooser.h"
#include "Localization.h"
#include "LoudnessMeter.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "OrientedPicture.h"
#include "QueueDocuments.h"
#include "RenderTable.h"
#include "TestFiles.h"
#include "Tone.h"
#include "UuidText.h"

#include <QBuffer>
#include <QCoroTask>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// In milliseconds: one minute, where the plain QTRY_ macros give up after five seconds. Decoding,
// filtering and encoding whole files may need more than that.
constexpr int conversionDeadline = 60'000;

// The app with the editor's controls at hand. The QTRY_ and QCOMPARE macros leave a function with
// a bare return when they fail, so the helpers that use them return void, and a result such as
// convert's output path goes out through a reference.
class EditorWindow {
public:
    explicit EditorWindow(QSize size = {1040, 900},
                          std::shared_ptr<const FileSystem> disk = FileSystem::standard())
        : app(size, {}, std::move(disk)), media(folder.path()) {
        // The batch may still be recovering when the window appears. The tests count its library
        // entries and watch its active job, so they start from a batch at rest.
        QTRY_VERIFY(!app.model().batch()->recovering());
    }

    // Imports each file (all selected) and opens the editor.
    void open(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        // The editor is shown only after the import has ended, so it opens on sources that are
        // already there and selected.
        awaitImport(urls);
        app.model().setShowEditor(true);
        QTRY_VERIFY(app.opened(QStringLiteral("editorSheet")));
    }

    // Starts the import and runs the event loop until the model reports it done. The size check
    // counts all the sources the model holds, not just the new ones, so it is a full check for the
    // first import into a window, which is how open() uses it.
    void awaitImport(const QList<QUrl>& urls) {
        QCoro::Task<> importing = app.model().importURLs(urls);
        QTRY_VERIFY(!app.model().importing());
        QTRY_COMPARE(app.model().sources().size() >= urls.size(), true);
    }

    QString tone(const QString& name, double seconds, const QStringList& options = {},
                 MediaFixtures::Format format = MediaFixtures::Format::wav,
                 double frequency = 440) const {
        // The rate sets both the number of frames made and the rate written to the file, so the
        // length comes out as asked: 3 seconds give 132,300 frames in each of two channels. A
        // fraction of a frame is cut off by the cast.
        const int rate = 44100;
        return media.write(name, format, makeTone(qint64(seconds * rate), 2, rate, frequency, 0.5f),
                           rate, 2, options);
    }

    // Finds the model in the object tree below the window, where it stands while the editor
    // exists. The result is null before that, and the tests use it without asking, so the sheet
    // has to be open first.
    EditorModel* editor() const {
        const QList<EditorModel*> editors = app.window()->findChildren<EditorModel*>();
        return editors.isEmpty() ? nullptr : editors.first();
    }

    // Scrolls the item's scroll area until the item stands in the window.
    void reveal(const QString& name) const {
        // The item is looked up afresh at every poll, because a section that has just been
        // unfolded may not have made its controls yet. The name goes into the failure message, as
        // the macro's own text would show just the expression.
        QTRY_VERIFY2(app.item(name) && app.item(name)->isVisible(), qPrintable(name));
        QQuickItem* target = app.item(name);
        // A section made a moment ago has its place only once the layout has run.
        QTRY_VERIFY(app.settled());
        // Goes on to the top of the tree instead of stopping at the first scroll area, so a
        // control in a nested area is brought into view at every level. The class is matched by
        // name because QQuickFlickable has no public header.
        for (QQuickItem* parent = target->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            // Measured against the content and not the window, the item's place doesn't depend on
            // how far the area is scrolled now.
            QQuickItem* content = parent->property("contentItem").value<QQuickItem*>();
            const double y = target->mapToItem(content, QPointF(0, 0)).y();
            // The furthest the area can scroll. It is negative when the content is shorter than
            // the view, and the max below then turns it into 0, since std::clamp needs its upper
            // bound at or above the lower one. For example, an item at 1500 in a view of 900 with
            // 2000 of content aims at 1200, a third of the view above it, and is held to 1100.
            const double room = parent->property("contentHeight").toDouble() - parent->height();
            parent->setProperty("contentY",
                                std::clamp(y - parent->height() / 3, 0.0, std::max(room, 0.0)));
        }
    }

    // Scrolls first, then clicks. A test that must not move the form, or that clicks in a dialog
    // where nothing needs scrolling, calls app.click directly.
    void click(const QString& name) const {
        reveal(name);
        app.click(name);
    }

    // Types into a field and finishes editing, as a person does.
    void type(const QString& field, const QString& text) const {
        click(field);
        // Selects what the field holds, so that the typed text replaces it instead of joining it.
        // Return then commits the value, which the tests read from the model straight afterwards.
        app.press(Qt::Key_A, Qt::ControlModifier);
        keyText(text);
        app.press(Qt::Key_Return);
    }

    // Keys go to the window and so to whatever has the focus, which the caller has to set.
    // toLatin1 gives 0 for a character outside Latin-1, so the text must stay within that set.
    void keyText(const QString& text) const {
        for (const QChar character : text)
            QTest::keyClick(app.window(), character.toLatin1());
    }

    // Moves a menu of options `steps` places down from where it stands, by keyboard.
    void choose(const QString& box, int steps) const {
        reveal(box);
        // The focus is set without a click, since a click would open the popup. On a closed combo
        // box each Down moves the choice by one option, so the steps count from the current option
        // and not from the top.
        app.item(box)->forceActiveFocus();
        for (int step = 0; step < steps; ++step)
            app.press(Qt::Key_Down);
    }

    // Converts and waits for the library's newest file.
    void convert(QString& output) {
        // Taken before the click, so that growth of the library marks this conversion's file. Any
        // other job that finishes in the meantime would also make it grow, so the queue has to be
        // empty by now.
        const qsizetype before = app.model().batch()->library().size();
        click(QStringLiteral("convertButton"));
        // An error ends the wait as well, so a failed conversion shows its message at once through
        // the comparison below instead of running into the deadline.
        QTRY_VERIFY_WITH_TIMEOUT(app.model().batch()->library().size() > before ||
                                     app.model().error().has_value(),
                                 conversionDeadline);
        QCOMPARE(app.model().error().value_or(QString()), QString());
        output = app.model().workspace().outputURL(app.model().batch()->library().first());
        // Converting brings up the queue, which would cover the editor and take the clicks that
        // follow.
        app.model().setShowQueue(false);
    }

    // Members are built in this order, and media takes its path from folder, so folder has to stay
    // declared before it.
    AppHarness app;
    QTemporaryDir folder;
    MediaFixtures media;
};

// Measures the loudness over the whole decoded file, in LUFS, the unit of the recipe's target. A
// test can so compare the figure with what it typed.
double loudnessOf(const QString& path) {
    const DecodedAudio audio = decodeWithFFmpeg(path);
    LoudnessMeter meter(audio.sampleRate, audio.channels);
    meter.add(audio.samples);
    return meter.integratedLoudness();
}

} // namespace

// Tests that need rows have a slot of the same name ending in _data, which Qt Test runs first to
// fill the table that QFETCH reads.
class EditorSectionsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Checks both ends: the typed values have to reach the recipe, and the converted file has to
    // keep to them. 250,000 bytes for 20 seconds leave at most 100,000 bits a second, so the size
    // limit really weighs on the encoder while the loudness is being corrected.
    void loudnessAndSizeTargetsReachTheOutput() {
        EditorWindow window;
        const int rate = 44100;
        // A tone keeps its loudness through a low bit rate, where noise would lose its highs.
        window.open({window.media.write(QStringLiteral("tone.wav"), MediaFixtures::Format::wav,
                                        makeTone(20 * rate, 2, rate, 440, 0.6f), rate, 2)});
        window.click(QStringLiteral("advancedDisclosure"));
        window.click(QStringLiteral("loudness"));
        window.type(QStringLiteral("loudnessTargetInput"), QStringLiteral("-20"));
        // The switch brings up the field for the size, so it has to be on before anything can be
        // typed there.
        window.click(QStringLiteral("sizeTarget"));
        window.type(QStringLiteral("sizeMBInput"), QStringLiteral("0.25"));
        QCOMPARE(window.app.model().recipe().targetLUFS, std::optional(-20.0));
        // A megabyte counts as a million bytes here: 0.25 becomes 250,000, not 262,144.
        QCOMPARE(window.app.model().recipe().maxBytes, std::optional<qint64>(250'000));

        QString output;
        window.convert(output);
        QVERIFY(QFileInfo(output).size() <= 250'000);
        // Passes between -21 and -19 LUFS. The measured value goes into the message, since the
        // failed expression alone wouldn't show how far off it was.
        QVERIFY2(std::abs(loudnessOf(output) + 20) < 1,
                 qPrintable(QString::number(loudnessOf(output))));
    }

    // Takes one tag through each way of handling it: the title is set, the artist is cleared and
    // the album is left alone. The cover goes in through the file dialog and is then read back out
    // of the converted file.
    void tagsAndCoverReachTheOutput() {
        EditorWindow window;
        window.open({window.tone(QStringLiteral("tagged.mp3"), 3,
                                 {QStringLiteral("-metadata"), QStringLiteral("artist=Old Band"),
                                  QStringLiteral("-metadata"), QStringLiteral("album=Kept")},
                                 MediaFixtures::Format::mp3)});
        window.choose(QStringLiteral("tag.titleBox"), 1); // set
        window.type(QStringLiteral("tagValue.title"), QStringLiteral("Night Song"));
        window.choose(QStringLiteral("tag.artistBox"), 2); // clear

        // Stored landscape with a red left edge; its EXIF orientation turns it a quarter
        // clockwise, so upright it stands portrait with the red edge on top.
        QImage picture(1600, 800, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < 400; ++x)
                picture.setPixel(x, y, qRgb(255, 0, 0));
        // The picture is encoded into memory first, because the orientation is added to the
        // finished PNG bytes before they are written to the file.
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        const QString cover = window.folder.filePath(QStringLiteral("cover.png"));
        TestFiles::write(cover, withOrientation(png, 6));
        window.click(QStringLiteral("coverButton"));
        QFileDialog* picker = FallbackChooser::shown();
        QVERIFY(picker);
        // The filter offers the picture's kind.
        QVERIFY(picker->selectedNameFilter().contains(QStringLiteral("*.png")));
        FallbackChooser::typeName(picker, cover);
        FallbackChooser::accept(picker);
        // Either outcome ends the wait. The line after it then prints the error's text if there is
        // one, which a plain timeout on the cover would hide.
        QTRY_VERIFY(window.app.model().recipe().coverFile.has_value() ||
                    window.app.model().error().has_value());
        QCOMPARE(window.app.model().error().value_or(QString()), QString());
        QTRY_VERIFY(window.app.model().recipe().coverFile.has_value());
        QTRY_COMPARE(window.app.item(QStringLiteral("coverButton"))->property("text").toString(),
                     L(QStringLiteral("cover.replace")));

        QString output;
        window.convert(output);
        const MediaSource probed = MediaProbe().inspect(output, std::nullopt, std::nullopt);
        QCOMPARE(probed.tags.title, QStringLiteral("Night Song"));
        // A cleared tag reads back as an empty string. The source carried Old Band here, so the
        // value can't have been empty all along.
        QCOMPARE(probed.tags.artist, QString());
        QCOMPARE(probed.tags.album, QStringLiteral("Kept"));
        const std::optional<QByteArray> art = EmbeddedArtwork::firstPicture(output);
        QVERIFY(art);
        const QImage embedded = QImage::fromData(*art, "JPEG");
        // Upright the picture is 800 by 1600, and scaling it by 0.32 gives 256 by 512. The
        // unturned picture would have come out wider than tall.
        QCOMPARE(embedded.size(), QSize(256, 512));
        // The red edge is 400 of 1600 rows, so it fills the top 128 of 512: row 20 lies well
        // inside it and row 490 far below, where the dark cyan has no red at all. The limits of
        // 200 and 60 leave room for what JPEG does to colours.
        QVERIFY(embedded.pixelColor(128, 20).red() > 200);
        QVERIFY(embedded.pixelColor(128, 490).red() < 60);
    }

    // Three sources merged with a crossfade: the first join is heard while a queue job runs, and
    // the merged file lasts as long as its parts less the crossfades, with no silence between.
    void mergePreviewedBesideTheQueueThenConverted() {
        // Kept by the test as well as by the app, so that the test can hold and release the disk's
        // gate while the app is working.
        const auto disk = std::make_shared<EditorDisk>();
        EditorWindow window({1040, 900}, disk);
        AppModel& model = window.app.model();
        BatchCoordinator& batch = *model.batch();
        // With a crossfade of one second, the first join lasts 3 + 4 - 1 = 6 seconds and the whole
        // merge 3 + 4 + 5 - 2 = 10.
        const QList<double> seconds = {3, 4, 5};
        // Three different pitches, so that two overlapping parts can't cancel each other out, as
        // equal tones in opposite phase would, and pass for silence.
        const QList<double> frequencies = {330, 550, 770};
        QStringList files = {window.tone(QStringLiteral("queued.wav"), 2)};
        for (int part = 0; part < 3; ++part)
            files.append(window.tone(QStringLiteral("part%1.wav").arg(part + 1), seconds[part], {},
                                     MediaFixtures::Format::wav, frequencies[part]));
        window.open(files);
        QList<MediaSource> queued;
        QSet<QUuid> merged;
        // The names decide which sources are merged and which one goes to the queue. The import
        // selected all four, so the selection is narrowed to the three parts before merging is
        // switched on.
        for (const MediaSource& source : model.sources()) {
            if (source.originalName.startsWith(u"part"))
                merged.insert(source.id);
            else
                queued.append(source);
        }
        model.setSelectedIDs(merged);
        window.click(QStringLiteral("mergeToggle"));
        window.click(QStringLiteral("format.WAV"));
        window.type(QStringLiteral("crossfadeSecondsInput"), QStringLiteral("1"));
        QCOMPARE(model.recipe().crossfadeSeconds, 1.0);

        // The queued job holds at its free-space check until the gate opens.
        disk->holdNextSpaceCheck();
        // The hold is asked for before the job is queued. The other way round, the job could be
        // past its check already and nothing would stop it.
        batch.enqueue(queued, ConversionRecipe(), false);
        QTRY_VERIFY(disk->gate.holding());
        // Remembered so that the test can tell later that this same job is still the active one,
        // not merely that some job is.
        const QUuid held = batch.activeID();
        QVERIFY(!held.isNull());

        PlaybackService& player = *model.playback();
        window.click(QStringLiteral("mergePreview"));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying() || model.error(), conversionDeadline);
        QCOMPARE(model.error().value_or(QString()), QString());
        // The gate is opened further down, so if it still holds while the player is playing, the
        // preview was rendered without the queued job ending first.
        QVERIFY2(disk->gate.holding(), "the preview waited for the queue");
        QCOMPARE(batch.activeID(), held);
        // The first join: all of the first part and of the second, overlapping by a second.
        const int rate = 44100;
        // The player has to be on a merged file and not on one of the parts. Its length of 264,600
        // frames, give or take one, then shows that the overlap was taken off.
        QVERIFY(player.loadedURL().contains(u"/merge-"));
        QVERIFY(std::abs(decodeWithFFmpeg(player.loadedURL()).frames - 6 * rate) <= 1);
        QTRY_COMPARE(window.app.item(QStringLiteral("mergePreview"))->property("text").toString(),
                     L(QStringLiteral("merge.preview")));

        disk->gate.open();
        // The queued job's file has to be in the library before convert() takes its count, or that
        // file could be mistaken for the merged one.
        QTRY_VERIFY_WITH_TIMEOUT(batch.library().size() == 1, conversionDeadline);
        QString output;
        window.convert(output);
        const DecodedAudio audio = decodeWithFFmpeg(output);
        // 441,000 frames at 44,100 a second. One frame either way is allowed for rounding.
        QVERIFY2(std::abs(audio.frames - 10 * rate) <= 1,
                 qPrintable(QString::number(audio.frames)));
        // Every hundredth of a second sounds, the joins too.
        const qint64 slice = rate / 100;
        // A slice is 441 frames, so 10 seconds make 1,000 of them, and a shorter remainder at the
        // end is left out. The samples are interleaved, which is why frame positions are
        // multiplied by the channel count.
        for (qint64 start = 0; start + slice <= audio.frames; start += slice) {
            const std::vector<float> part(audio.samples.begin() + start * audio.channels,
                                          audio.samples.begin() + (start + slice) * audio.channels);
            // A sine with a peak of 0.5 has an RMS of about 0.35. A limit of 0.1 leaves room for
            // the fades at the joins while still catching a gap.
            QVERIFY2(channelRms(part, audio.channels, 0) > 0.1,
                     qPrintable(QStringLiteral("silent at %1 s").arg(double(start) / rate)));
        }
    }

    // A control that already shows keeps its place when it takes the keyboard focus, so the
    // next click lands where the person aims.
    void controlsOnScreenKeepTheFormStill_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("a switch") << "peakNormalize";
        QTest::newRow("a switch that shows a field") << "sizeTarget";
        QTest::newRow("an extra format") << "extraFormat.m4a";
        QTest::newRow("a number field") << "fadeInInput";
    }

    void controlsOnScreenKeepTheFormStill() {
        QFETCH(QString, control);
        EditorWindow window;
        window.open({window.tone(QStringLiteral("tone.wav"), 2)});
        window.click(QStringLiteral("advancedDisclosure"));
        window.reveal(control);
        // The object named editorForm wraps the scroll area, and contentY belongs to the area
        // inside it.
        QObject* form = window.app.item(QStringLiteral("editorForm"))
                            ->property("contentItem")
                            .value<QObject*>();
        const double before = form->property("contentY").toDouble();
        // The form has to be scrolled down at this point, so that a jump back towards the top
        // would show as a change.
        QVERIFY(before > 0);
        // Clicked through the app and not through window.click, which would scroll the form itself
        // and spoil the comparison.
        window.app.click(control);
        QTRY_VERIFY(window.app.settled());
        QCOMPARE(form->property("contentY").toDouble(), before);
        // The click reached the control, which keeps the keyboard.
        QTRY_VERIFY(window.app.item(control)->hasActiveFocus());
        QObject* toggle = window.app.find(control);
        // A number field has no checkable property, so the first half is true for it and it
        // passes. A switch must have been turned on by the click.
        QVERIFY(!toggle->property("checkable").toBool() || toggle->property("checked").toBool());
    }

    // Follows presets through their life: one is saved, applied, rewritten and deleted from its
    // menu, and a second is deleted by a swipe.
    void presetsSavedAppliedEditedDeleted() {
        EditorWindow window;
        window.open({window.tone(QStringLiteral("tone.wav"), 2)});
        BatchCoordinator& batch = *window.app.model().batch();
        window.click(QStringLiteral("format.M4A"));
        // The name field takes what is typed at once, while the dialog is still opening.
        window.click(QStringLiteral("savePreset"));
        window.keyText(QStringLiteral("Talk"));
        window.app.click(QStringLiteral("presetSave"));
        QTRY_VERIFY(window.app.closed(QStringLiteral("savePresetDialog")));
        QCOMPARE(batch.presets().size(), 1);
        QCOMPARE(batch.presets()[0].name, QStringLiteral("Talk"));

        // Moves the format away from what the preset holds, so that the return to M4A shows the
        // preset was really applied.
        window.click(QStringLiteral("format.WAV"));
        window.click(QStringLiteral("preset.Talk"));
        QCOMPARE(window.app.model().recipe().format, OutputFormat::m4a);
        QVERIFY(window.editor()->canUndo());

        // With a preset marked as being edited, saving rewrites it: the count stays at 1 and its
        // format becomes AIFF, with no name typed again. The mark is gone after the save.
        window.app.model().setEditingPresetID(batch.presets()[0].id);
        window.click(QStringLiteral("format.AIFF"));
        window.click(QStringLiteral("savePreset"));
        QTRY_VERIFY(window.app.opened(QStringLiteral("savePresetDialog")));
        window.app.click(QStringLiteral("presetSave"));
        QTRY_VERIFY(window.app.closed(QStringLiteral("savePresetDialog")));
        QCOMPARE(batch.presets().size(), 1);
        QCOMPARE(batch.presets()[0].recipe.format, OutputFormat::aiff);
        QCOMPARE(window.app.model().editingPresetID(), std::nullopt);

        window.reveal(QStringLiteral("preset.Talk"));
        QQuickItem* row = window.app.item(QStringLiteral("preset.Talk"));
        // The event takes window coordinates, so the row's centre is mapped to the scene first.
        QTest::mouseClick(window.app.window(), Qt::RightButton, {},
                          row->mapToScene(row->boundingRect().center()).toPoint());
        window.app.click(QStringLiteral("presetMenuDelete.Talk"));
        QTRY_VERIFY(batch.presets().isEmpty());

        // A full swipe deletes at once; the button it uncovers goes with its row. The dialog
        // proposes the last typed name again.
        window.click(QStringLiteral("savePreset"));
        QTRY_VERIFY(window.app.opened(QStringLiteral("savePresetDialog")));
        QCOMPARE(window.app.find(QStringLiteral("presetNameField"))->property("text"),
                 QStringLiteral("Talk"));
        window.click(QStringLiteral("presetNameField"));
        window.app.press(Qt::Key_A, Qt::ControlModifier);
        window.keyText(QStringLiteral("Voice"));
        window.app.click(QStringLiteral("presetSave"));
        QTRY_VERIFY(window.app.closed(QStringLiteral("savePresetDialog")));
        window.reveal(QStringLiteral("preset.Voice"));
        // The check is handed to swipe as a callback because the button has to be looked at while
        // the row still exists; afterwards both are gone.
        window.app.swipe(QStringLiteral("preset.Voice"), [&] {
            QCOMPARE(window.app.find(QStringLiteral("presetDelete.Voice"))->parent(),
                     window.app.item(QStringLiteral("preset.Voice")));
        });
        QTRY_VERIFY(batch.presets().isEmpty());
    }

    // The sheet works on its own copy: the recipe has no adjustments until Save is clicked, which
    // the test checks just before doing so. The result is then read from the draft on disk. Of the
    // two sources only the first is adjusted, so exactly one entry may be stored.
    void adjustmentSheetWritesGainAndTrim() {
        EditorWindow window;
        window.open(
            {window.tone(QStringLiteral("a.wav"), 6), window.tone(QStringLiteral("b.wav"), 4)});
        const MediaSource first = window.app.model().sources().first();
        window.editor()->setAdjustingSourceId(uuidText(first.id));
        QTRY_VERIFY(window.app.opened(QStringLiteral("adjustmentSheet")));
        window.click(QStringLiteral("adjustmentTrim"));
        window.type(QStringLiteral("adjustmentStartInput"), QStringLiteral("1"));
        window.type(QStringLiteral("adjustmentEndInput"), QStringLiteral("3.5"));
        window.reveal(QStringLiteral("adjustmentGainSlider"));
        // The gain's title stands over its slider, not under it.
        QVERIFY(window.app.item(QStringLiteral("adjustmentGain"))->mapToScene({0, 0}).y() <
                window.app.item(QStringLiteral("adjustmentGainSlider"))->mapToScene({0, 0}).y());
        // The slider is moved by keys, which go in fixed steps where a drag would depend on its
        // width. The two presses have to add up to the gain of 1 dB checked below.
        window.app.item(QStringLiteral("adjustmentGainSlider"))->forceActiveFocus();
        window.app.press(Qt::Key_Right);
        window.app.press(Qt::Key_Right);
        QVERIFY(!window.app.model().recipe().sourceAdjustments);
        window.app.click(QStringLiteral("adjustmentSave"));
        QTRY_VERIFY(window.app.closed(QStringLiteral("adjustmentSheet")));

        // Waits for pending saves to land, since the next line reads the file and not the model.
        window.app.model().finishDraftSaves();
        const EditorDraft draft = QueueDocuments::readDraft(window.app.model().workspace());
        const SourceAdjustment stored = draft.recipe.sourceAdjustments->value(uuidText(first.id));
        QCOMPARE(stored.gainDB, 1.0);
        QCOMPARE(stored.range, std::optional(AudioRange::fromSeconds(1, 3.5)));
        QCOMPARE(draft.recipe.sourceAdjustments->size(), 1);
    }

    // One row for each picture. The row's name becomes the picture's name, and renders() also
    // looks for -wav- in it, so renaming a row can change what it shows.
    void renders_data() {
        RenderTable::addColumns();
        QTest::addColumn<QString>("shown"); // the section scrolled to, or the popup opened
        const QSize wide(1040, 900);
        const QSize narrow(400, 900);
        QTest::newRow("sections-format-wide") << wide << "light"
                                              << "en"
                                              << "formatSection";
        QTest::newRow("sections-format-wav-narrow") << narrow << "light"
                                                    << "en"
                                                    << "formatSection";
        QTest::newRow("sections-format-wav-russian-narrow") << narrow << "light"
                                                            << "ru"
                                                            << "formatSection";
        QTest::newRow("sections-advanced-wide") << wide << "light"
                                                << "en"
                                                << "advancedSection";
        QTest::newRow("sections-advanced-dark") << wide << "dark"
                                                << "en"
                                                << "advancedSection";
        QTest::newRow("sections-advanced-german-narrow") << narrow << "light"
                                                         << "de"
                                                         << "advancedSection";
        QTest::newRow("sections-metadata-wide") << wide << "light"
                                                << "en"
                                                << "metadataSection";
        QTest::newRow("sections-metadata-arabic") << wide << "light"
                                                  << "ar"
                                                  << "metadataSection";
        QTest::newRow("sections-merge-wide") << wide << "light"
                                             << "en"
                                             << "mergeSection";
        QTest::newRow("sections-merge-german-narrow") << narrow << "light"
                                                      << "de"
                                                      << "mergeSection";
        QTest::newRow("sections-presets-dark") << wide << "dark"
                                               << "en"
                                               << "summarySection";
        QTest::newRow("sections-presets-arabic-narrow") << narrow << "light"
                                                        << "ar"
                                                        << "summarySection";
        QTest::newRow("save-preset-dialog") << wide << "light"
                                            << "en"
                                            << "savePresetDialog";
        QTest::newRow("save-preset-dialog-arabic") << narrow << "dark"
                                                   << "ar"
                                                   << "savePresetDialog";
        QTest::newRow("adjustment-sheet") << wide << "light"
                                          << "en"
                                          << "adjustmentSheet";
        QTest::newRow("adjustment-sheet-german-narrow") << narrow << "light"
                                                        << "de"
                                                        << "adjustmentSheet";
        QTest::newRow("adjustment-sheet-dark-arabic") << wide << "dark"
                                                      << "ar"
                                                      << "adjustmentSheet";
    }

    void renders() {
        QFETCH(QString, shown);
        EditorWindow window(RenderTable::size());
        RenderTable::apply(window.app);
        window.open({window.tone(QStringLiteral("Concert recording with a long name.wav"), 6),
                     window.tone(QStringLiteral("b.wav"), 4),
                     window.tone(QStringLiteral("c.wav"), 4)});
        AppModel& model = window.app.model();
        window.app.model().batch()->savePreset(QStringLiteral("Podcast"), model.recipe());
        model.setMerge(shown == u"mergeSection");
        // The recipe is copied, changed and set back in one go. The values are there to fill the
        // sections' fields for the picture, not to be converted.
        ConversionRecipe recipe = model.recipe();
        recipe.targetLUFS = -16;
        recipe.maxBytes = 5'000'000;
        recipe.splitSeconds = 30;
        // True for the two narrow format rows with -wav- in their names; the others keep the
        // format the recipe came with.
        if (QByteArray(QTest::currentDataTag()).contains("-wav-"))
            recipe.format = OutputFormat::wav;
        recipe.tagEdits = QMap<QString, TagEdit>{{"title", {TagEdit::Mode::apply, "Night"}}};
        model.setRecipe(recipe);
        // Both sections start folded, so their contents have to be opened before the section is
        // scrolled to.
        if (shown == u"advancedSection")
            window.click(QStringLiteral("advancedDisclosure"));
        if (shown == u"metadataSection")
            window.click(QStringLiteral("templateDisclosure"));
        if (shown == u"savePresetDialog") {
            window.click(QStringLiteral("savePreset"));
        } else if (shown == u"adjustmentSheet") {
            window.editor()->setAdjustingSourceId(uuidText(model.sources().first().id));
            QTRY_VERIFY(window.app.opened(shown));
            // The sheet opens before the source's waveform has been read. Without this wait the
            // picture could show an empty one.
            QTRY_VERIFY(!window.app.find(QStringLiteral("adjustmentModel"))
                             ->property("waveform")
                             .value<QList<float>>()
                             .isEmpty());
        } else {
            window.reveal(shown);
        }
        window.app.render(QString::fromLatin1(QTest::currentDataTag()));
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for its Q_OBJECT has
// to be included at the end of this same file.
QTEST_MAIN(EditorSectionsWindowTest)
#include "tst_editorsectionswindow.moc"
