/*
 * Checks how an app model keeps its edit on disk and takes in files, by plain imports, shared
 * folders, picked videos and a demo file, up to handing a selection to the queue. Each test gets a
 * fresh home folder, lays out files and settings there, starts the model on a disk that can count
 * and refuse renames, then compares the model's state with what was stored. Imports are
 * coroutines, so a test either awaits one to its end or keeps the task and acts while it is
 * suspended. Draft saves land off the main thread, so the writer has to be finished before a count
 * or a stored draft means anything.
 */
#include "AppModel.h"
#include "AudioError.h"
#include "AwaitTask.h"
#include "FaultyFileSystem.h"
#include "IsolatedHome.h"
#include "Localization.h"
#include "QueueDocuments.h"
#include "TestFiles.h"
#include "UserDefaults.h"
#include "WorkerGate.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// What the test files hold: a file named "corrupt-..." holds what the fake import refuses.
QByteArray contentFor(const QString& name) {
    // The fake import judges by content, so a copy of a corrupt file still fails under whatever
    // name it was copied to.
    return name.startsWith(u"corrupt-") ? QByteArrayLiteral("BAD") : QByteArrayLiteral("RIFF");
}

// Stands in for the import service: a file holding "BAD" fails as corrupt, a name in
// `failingFull` with a full disk, a missing file as unsupported; every other file becomes a
// source after a short wait, so a run is under way across the event loop as a real import is.
struct FakeImports {
    // Names in the order the imports got past their wait, with the failed ones included.
    QStringList seen;
    QStringList seenPaths;
    QSet<QString> failingFull;

    // The returned lambda is itself a coroutine: its captures live in the lambda object and the
    // URL is taken by reference, so both must outlive the task, as must this object. The stop
    // token is ignored, so a run on this fake cannot be cut short.
    FileImporter operator()(const Workspace& workspace, std::stop_token) {
        return [this, workspace](const QUrl& url) -> QCoro::Task<MediaSource> {
            co_await QCoro::sleepFor(5ms);
            const QString path = url.toLocalFile();
            const QString name = url.fileName();
            // Noted before any check, so tests can also count attempts on files that are missing
            // or refused.
            seen.append(name);
            seenPaths.append(path);
            if (!QFileInfo(path).isFile())
                throw AudioError(AudioError::Code::unsupported);
            if (TestFiles::read(path) == "BAD")
                throw AudioError(AudioError::Code::corrupt);
            if (failingFull.contains(name))
                throw AudioError(AudioError::Code::diskFull);
            MediaSource source;
            // The stored name comes from the id and not from the picked file, so two files picked
            // under one name do not overwrite each other.
            source.relativePath = source.id.toString(QUuid::WithoutBraces) + QStringLiteral(".wav");
            source.originalName = name;
            // The file has to exist behind the source, as a model restoring a draft drops sources
            // whose file is gone.
            TestFiles::write(workspace.sourceURL(source), "RIFF");
            co_return source;
        };
    }
};

// A model on a fresh home folder whose disk counts the writes of "draft.json" and can be made to
// refuse them.
struct Harness {
    // The order of the members matters. They are destroyed in reverse, so the model goes before
    // the disk, the counters and the importer it calls into, and the home folder goes last.
    IsolatedHome home;
    FakeImports imports;
    // Both touched by the model's draft writer, off the main thread.
    std::atomic<int> draftWritesSeen = 0;
    std::atomic<bool> diskFails = false;
    bool queueSaveFails = false;
    // The callback is asked before each operation is carried out. Zero lets it go ahead, and an
    // errno value makes it fail with that error.
    std::shared_ptr<FaultyFileSystem> disk = std::make_shared<FaultyFileSystem>(
        [this](int, FileSystem::Operation operation, const QString& path) {
            // A save shows here as the rename onto its final name, so one rename stands for one
            // finished write and the other operations pass uncounted.
            if (operation != FileSystem::Operation::rename)
                return 0;
            if (queueSaveFails && path.endsWith(u'/' + QueueDocuments::snapshotName))
                return ENOSPC;
            // The ending is matched together with its slash, so a rename onto
            // "draft.json.previous" does not count as a draft write.
            if (!path.endsWith(u"/draft.json"))
                return 0;
            // Asked before the counter goes up, so a refused write is not counted as one that
            // landed.
            if (diskFails)
                return ENOSPC;
            ++draftWritesSeen;
            return 0;
        });
    // Null until start(), so the helpers below that use the model must not be called earlier.
    std::unique_ptr<AppModel> model;
    // Holds each picked video's copy, on the worker that makes it, until opened.
    std::optional<WorkerGate> copyGate;

    // The settings file is found once per process, so each case starts by emptying it.
    Harness() { UserDefaults().clear(); }

    // The same folder as Workspace::live(), but reached through the counting disk. What a test
    // stores through live() before the start therefore leaves the counts at zero.
    Workspace workspace() const { return Workspace(Workspace::live().root(), std::nullopt, disk); }

    // Builds the model, which restores the draft and reads the settings at once. Files and
    // settings a test wants found at start-up must be in place before this call.
    AppModel& start(const QString& demoFile = {}) {
        AppModel::Options options;
        options.makeImporter = [this](const Workspace& w, std::stop_token stop) {
            return imports(w, stop);
        };
        options.demoFile = demoFile;
        // Looked at only here, so a test that wants to hold the copies must set the gate before it
        // starts the model.
        if (copyGate) {
            options.pickMovie = [this](const QUrl& video) {
                copyGate->hold();
                return PickedMovie::transferRepresentation(video);
            };
        }
        model = std::make_unique<AppModel>(workspace(), options);
        return *model;
    }

    QString inbox() const { return ShareInboxFolder(); }
    // Reads XDG_DATA_HOME anew at each call, so the path follows the home that is set up at that
    // moment.
    static QString ShareInboxFolder() {
        return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
               QStringLiteral("/BrevantaShared/Inbox");
    }

    // A share folder with the files (each holding a few bytes) and the manifest text.
    QString share(const QString& folder, const QStringList& files, const QByteArray& manifest) {
        const QString path = inbox() + QLatin1Char('/') + folder;
        QDir().mkpath(path);
        for (const QString& file : files)
            TestFiles::write(path + QLatin1Char('/') + file, contentFor(file));
        // A null manifest writes no file at all, while an empty but non-null one would write an
        // empty file. The rows for "no manifest yet" rest on this difference.
        if (!manifest.isNull())
            TestFiles::write(path + QStringLiteral("/manifest.json"), manifest);
        return path;
    }

    // Creates the file as a side effect, with content chosen by its name. A name starting with
    // "missing" gives a URL with nothing behind it.
    QUrl file(const QString& name) const {
        const QString path = home.path() + QStringLiteral("/picked/") + name;
        if (!name.startsWith(u"missing"))
            TestFiles::write(path, contentFor(name));
        return QUrl::fromLocalFile(path);
    }

    QStringList originalNames() const {
        QStringList names;
        for (const MediaSource& source : model->sources())
            names.append(source.originalName);
        return names;
    }

    // The writes of "draft.json" so far, once the model's saves have landed.
    int draftWrites() const {
        // Waits for the writer first; read straight away, the count could miss saves that are
        // still queued.
        model->finishDraftSaves();
        return draftWritesSeen;
    }
    void countDraftWritesAfresh() {
        // Without this wait a save from the set-up could land after the reset and be counted for
        // the step under test.
        model->finishDraftSaves();
        draftWritesSeen = 0;
    }

    EditorDraft storedDraft() const {
        model->finishDraftSaves();
        // Read without the harness's disk in between. The result is dereferenced unchecked, so a
        // readable draft has to be stored by now.
        return *Workspace::live().readStored<EditorDraft>(QStringLiteral("draft.json"));
    }
};

// Writes the JSON array by hand. The text starts as "[", so a size above 1 means an entry is
// already there and a comma is due. Names are not escaped and must hold no quote or backslash;
// duplicates are kept.
QByteArray manifestOf(const QStringList& names) {
    QByteArray json = "[";
    for (const QString& name : names)
        json += (json.size() > 1 ? ",\"" : "\"") + name.toUtf8() + '"';
    return json + ']';
}

// Expected messages go through the same lookup as the app's own, so the tests do not depend on the
// wording.
QString text(const char* key) {
    return L(QString::fromLatin1(key));
}

} // namespace

// QtTest runs each private slot as a test, and a slot with a "_data" twin once for each row that
// twin adds. Every test sets up its own home folder, so none relies on what another left behind.
class AppModelTest : public QObject {
    Q_OBJECT

private slots:
    void firstLaunchDefaults_data();
    void firstLaunchDefaults();
    void restoreDropsVanishedSources();
    void draftWrites_data();
    void draftWrites();
    void failedDraftSaveShowsDiskFull();
    void draftSavesLandInOrderAndAQuitWaitsForTheLast();
    void selectedSourcesFollowSourceOrder();
    void presetBeingEditedFollowsThePresets_data();
    void presetBeingEditedFollowsThePresets();
    void importRuns_data();
    void importRuns();
    void importRunSaysAFileIsMissing();
    void importsRefuseWhileBusy();
    void inboxPickUp_data();
    void inboxPickUp();
    void inboxManifestLimits_data();
    void inboxManifestLimits();
    void inboxPassingFailureKeepsFolderForRetry();
    void inboxReimportsRemovedSource();
    void inboxRemovesLinkedFolderAsLink();
    void demoImportsShippedFile();
    void pickedVideosImportOneRunEach();
    void pickedVideoCopiesAsideWhileOthersWait();
    void convert_data();
    void convert();
};

void AppModelTest::firstLaunchDefaults_data() {
    QTest::addColumn<QByteArray>("draft");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<QVariant>("defaultFormat");
    QTest::addColumn<QVariant>("preserveMusicTags");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("preserveTags");

    // A null array means that no draft file is written, and an invalid QVariant that the setting
    // stays unset.
    const QByteArray none;
    QTest::newRow("no draft, settings unset")
        << none << false << QVariant() << QVariant() << "mp3" << true;
    QTest::newRow("no draft, wav without tags")
        << none << false << QVariant("wav") << QVariant(false) << "wav" << false;
    QTest::newRow("no draft, unknown format")
        << none << false << QVariant("flac") << QVariant() << "mp3" << true;
    QTest::newRow("no draft, tags not a boolean")
        << none << false << QVariant("m4a") << QVariant("maybe") << "m4a" << true;
    // A draft file that exists but cannot be read is no first launch: the result is mp3 with tags,
    // although the settings ask for wav without them.
    QTest::newRow("unreadable draft ignores settings")
        << QByteArray("{broken") << false << QVariant("wav") << QVariant(false) << "mp3" << true;
    // The copy holds an AIFF recipe with merging on. Merging comes back from it, but wav without
    // tags is expected, since with no "draft.json" in place the settings still decide the format
    // and the tags.
    QTest::newRow("only the previous copy: restored, then defaults")
        << none << true << QVariant("wav") << QVariant(false) << "wav" << false;
}

void AppModelTest::firstLaunchDefaults() {
    QFETCH(QByteArray, draft);
    QFETCH(bool, previous);
    QFETCH(QVariant, defaultFormat);
    QFETCH(QVariant, preserveMusicTags);
    QFETCH(QString, format);
    QFETCH(bool, preserveTags);

    Harness h;
    const QString root = Workspace::live().root();
    if (!draft.isNull())
        TestFiles::write(root + QStringLiteral("/draft.json"), draft);
    if (previous) { // an AIFF edit with merging on, saved and then left only as its copy
        ConversionRecipe recipe;
        recipe.format = OutputFormat::aiff;
        Workspace::live().prepare();
        Workspace::live().save(EditorDraft{{}, {}, recipe, true}, QStringLiteral("draft.json"));
        QVERIFY(QFile::rename(root + QStringLiteral("/draft.json"),
                              root + QStringLiteral("/draft.json.previous")));
    }
    {
        UserDefaults defaults;
        if (defaultFormat.isValid())
            defaults.setValue(QStringLiteral("defaultFormat"), defaultFormat);
        if (preserveMusicTags.isValid())
            defaults.setValue(QStringLiteral("preserveMusicTags"), preserveMusicTags);
    }
    AppModel& model = h.start();
    QCOMPARE(rawValue(model.recipe().format), format);
    QCOMPARE(model.recipe().preserveTags, preserveTags);
    QCOMPARE(model.merge(), previous);
    // Start-up writes nothing; the defaults reach the disk with the first change.
    QCOMPARE(h.draftWrites(), 0);
    // True only for the row that wrote a draft itself: start-up neither moves the previous copy
    // back into place nor removes an unreadable draft.
    QCOMPARE(QFileInfo::exists(root + QStringLiteral("/draft.json")), !draft.isNull());
    // Merging is already off in the rows without a previous copy. The setter has to save all the
    // same, or there would be no readable draft for the next line.
    model.setMerge(false);
    QCOMPARE(rawValue(h.storedDraft().recipe.format), format);
}

void AppModelTest::restoreDropsVanishedSources() {
    Harness h;
    const Workspace workspace = Workspace::live();
    QList<MediaSource> sources(3);
    for (int i = 0; i < 3; ++i) {
        sources[i].relativePath = QStringLiteral("%1.wav").arg(i);
        sources[i].originalName = QStringLiteral("song %1.wav").arg(i);
        // Source 1 gets no file, which is the plain case of a vanished source.
        if (i != 1)
            TestFiles::write(workspace.sourceURL(sources[i]), "RIFF");
    }
    sources.append(sources[0]);
    // A fresh id, as the copy would otherwise share the id of source 0 and the selection could not
    // tell the two apart.
    sources.last().id = QUuid::createUuid();
    sources.last().relativePath = QStringLiteral("../escapes.wav");
    // The file outside the sources folder really exists, so the path leading out is the only
    // reason left for dropping this source.
    TestFiles::write(workspace.sources() + QStringLiteral("/../escapes.wav"), "RIFF");
    workspace.prepare();
    workspace.save(
        EditorDraft{
            sources, {sources[0].id, sources[1].id, sources[3].id}, ConversionRecipe(), false},
        QStringLiteral("draft.json"));

    AppModel& model = h.start();
    QCOMPARE(h.originalNames(), (QStringList{"song 0.wav", "song 2.wav"}));
    // Of the three selected ids, those of sources 1 and 3 go with their sources. Source 2 is kept
    // but was not selected, and stays that way.
    QCOMPARE(model.selectedIDs(), (QSet<QUuid>{sources[0].id}));
    // The shortened lists live in memory only; start-up does not write them back.
    QCOMPARE(h.draftWrites(), 0);
}

void AppModelTest::draftWrites_data() {
    QTest::addColumn<QString>("change");
    // Sources, selection, recipe and merging belong to the draft, and their setters save on every
    // call, even with an equal value. The other properties are not stored, so they expect no
    // write.
    QTest::addColumn<int>("writes");
    // Signals, unlike saves, are sent only when the value really changes.
    QTest::addColumn<int>("announcements");
    QTest::newRow("sources, same value") << "sources same" << 1 << 0;
    QTest::newRow("sources, appended") << "append" << 1 << 1;
    QTest::newRow("selection, same value") << "selection same" << 1 << 0;
    QTest::newRow("selection, inserted") << "insert" << 1 << 1;
    QTest::newRow("recipe, one field") << "recipe" << 1 << 1;
    QTest::newRow("recipe, same value") << "recipe same" << 1 << 0;
    QTest::newRow("merge") << "merge" << 1 << 1;
    QTest::newRow("tab") << "tab" << 0 << 1;
    QTest::newRow("editor flag") << "showEditor" << 0 << 1;
    // The row sets an empty text, which still differs from having no error and so is announced.
    QTest::newRow("error") << "error" << 0 << 1;
    QTest::newRow("preset being edited") << "preset" << 0 << 1;
}

void AppModelTest::draftWrites() {
    QFETCH(QString, change);
    QFETCH(int, writes);
    QFETCH(int, announcements);
    Harness h;
    AppModel& model = h.start();
    int announced = 0;
    // One counter serves all eight signals, so a change that also sets off a signal of another
    // property fails the row too.
    const auto count = [&] { ++announced; };
    connect(&model, &AppModel::sourcesChanged, this, count);
    connect(&model, &AppModel::selectedIDsChanged, this, count);
    connect(&model, &AppModel::recipeChanged, this, count);
    connect(&model, &AppModel::mergeChanged, this, count);
    connect(&model, &AppModel::tabChanged, this, count);
    connect(&model, &AppModel::showEditorChanged, this, count);
    connect(&model, &AppModel::errorChanged, this, count);
    connect(&model, &AppModel::editingPresetIDChanged, this, count);

    // Used by the "recipe" row alone; the bitrate must differ from the default for the row to be a
    // change.
    ConversionRecipe recipe = model.recipe();
    recipe.bitrate = 320;
    if (change == u"sources same")
        model.setSources(model.sources());
    else if (change == u"append")
        model.appendSource(MediaSource());
    else if (change == u"selection same")
        model.setSelectedIDs(model.selectedIDs());
    else if (change == u"insert")
        model.insertSelectedID(QUuid::createUuid());
    else if (change == u"recipe")
        model.setRecipe(recipe);
    else if (change == u"recipe same")
        model.setRecipe(model.recipe());
    else if (change == u"merge")
        model.setMerge(true);
    else if (change == u"tab")
        model.setTab(2);
    else if (change == u"showEditor")
        model.setShowEditor(true);
    else if (change == u"error")
        model.setError(QString());
    else if (change == u"preset")
        model.setEditingPresetID(QUuid::createUuid());
    QCOMPARE(h.draftWrites(), writes);
    QCOMPARE(announced, announcements);
    // The counter is a local declared after the harness, so it is gone before the model is. A
    // signal sent while the model is destroyed must not reach it.
    disconnect(&model, nullptr, this, nullptr);
}

void AppModelTest::failedDraftSaveShowsDiskFull() {
    Harness h;
    AppModel& model = h.start();
    h.diskFails = true;
    model.setMerge(true);
    // The save fails on the writer, so the message can be relied on only after this wait.
    model.finishDraftSaves();
    QCOMPARE(model.error(), text("error.diskFull"));
    QVERIFY(model.merge()); // the edit stays in memory
    // Cleared so that the second failure has to set the text anew; a model that reports only the
    // first failure would not pass.
    model.setError(std::nullopt);
    model.setMerge(false);
    model.finishDraftSaves();
    QCOMPARE(model.error(), text("error.diskFull"));
    h.diskFails = false;
    model.setMerge(true);
    QVERIFY(h.storedDraft().merge);
}

void AppModelTest::draftSavesLandInOrderAndAQuitWaitsForTheLast() {
    IsolatedHome home;
    UserDefaults().clear();
    const Workspace plain = Workspace::live();
    // Gives -1 for no draft and for a draft without a trim range. The ends used below run from 1
    // to 20, so -1 cannot be mistaken for one of them.
    const auto endOf = [](const std::optional<EditorDraft>& draft) {
        return draft && draft->recipe.range ? draft->recipe.range->endSeconds() : -1.0;
    };
    // At each write of "draft.json" the disk notes the trim end of the draft being replaced; it
    // holds the first write until the test lets it go.
    WorkerGate gate;
    std::atomic<bool> first = true;
    QList<double> replaced; // the writer's alone until the model is gone
    auto disk = std::make_shared<FaultyFileSystem>(
        [&](int, FileSystem::Operation operation, const QString& path) {
            if (operation != FileSystem::Operation::rename || !path.endsWith(u"/draft.json"))
                return 0;
            // The exchange returns true just once, so only the first write waits at the gate and
            // the later ones run through.
            if (first.exchange(false))
                gate.hold();
            // Runs before the rename takes place, so the file still holds the older draft. Reading
            // through the plain workspace keeps this callback from being entered again.
            replaced.append(endOf(plain.readStored<EditorDraft>(QueueDocuments::draftName)));
            return 0;
        });
    auto model = std::make_unique<AppModel>(Workspace(plain.root(), std::nullopt, disk));

    // A slider dragged over twenty values saves twenty times; the edit goes on while the first
    // save still waits for the disk.
    ConversionRecipe recipe = model->recipe();
    // All twenty calls must return although no save can finish yet. If the setter waited for the
    // disk, the loop would never end, because the gate is opened only after it.
    for (int end = 1; end <= 20; ++end) {
        recipe.range = AudioRange::fromSeconds(0, end);
        model->setRecipe(recipe);
    }
    QTRY_VERIFY(gate.holding());
    gate.open();
    // Destroying the model has to wait for the saves still queued. Only then has the writer
    // stopped, so that the list it filled may be read here.
    model.reset(); // as the app quits

    // The first write replaces nothing and notes -1, the second replaces the draft ending at 1,
    // and the twentieth the one ending at 19. That makes twenty entries, so a skipped, joined or
    // swapped save shows up.
    QList<double> expected{-1};
    for (int end = 1; end < 20; ++end)
        expected.append(end);
    QCOMPARE(replaced, expected);
    QCOMPARE(endOf(plain.readStored<EditorDraft>(QueueDocuments::draftName)), 20.0);
    // The draft before the last one stays behind as the previous copy, which is why it ends at 19.
    QCOMPARE(endOf(plain.readStored<EditorDraft>(QueueDocuments::draftName +
                                                 QStringLiteral(".previous"))),
             19.0);
}

void AppModelTest::presetBeingEditedFollowsThePresets_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("stillEditing");
    QTest::newRow("the edited one deleted") << "delete edited" << false;
    QTest::newRow("another deleted") << "delete other" << true;
    QTest::newRow("the edited one renamed") << "rename edited" << true;
}

// The presets are changed through the batch coordinator and the model is told nothing, so it has
// to follow the change by itself.
void AppModelTest::presetBeingEditedFollowsThePresets() {
    QFETCH(QString, change);
    QFETCH(bool, stillEditing);
    Harness h;
    AppModel& model = h.start();
    BatchCoordinator& batch = *model.batch();
    batch.savePreset(QStringLiteral("A"), ConversionRecipe());
    batch.savePreset(QStringLiteral("B"), ConversionRecipe());
    const QUuid edited = batch.presets().last().id;
    const QUuid other = batch.presets().first().id;
    model.setEditingPresetID(edited);
    if (change == u"delete edited")
        batch.removePreset(edited);
    else if (change == u"delete other")
        batch.removePreset(other);
    else
        batch.renamePreset(edited, QStringLiteral("C"));
    QCOMPARE(model.editingPresetID(), stillEditing ? std::optional(edited) : std::nullopt);
}

void AppModelTest::selectedSourcesFollowSourceOrder() {
    Harness h;
    AppModel& model = h.start();
    QList<MediaSource> sources(3);
    model.setSources(sources);
    // Selected in the order 2, 0 and expected back as 0, 2: the source list sets the order, not
    // the order of clicks. The unknown id adds nothing, so the size is 2 and not 3.
    model.insertSelectedID(sources[2].id);
    model.insertSelectedID(sources[0].id);
    model.insertSelectedID(QUuid::createUuid()); // names no source
    const QList<MediaSource> selected = model.selectedSources();
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected[0].id, sources[0].id);
    QCOMPARE(selected[1].id, sources[2].id);
}

void AppModelTest::importRuns_data() {
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("imported");
    QTest::addColumn<QStringList>("failures");
    // The editor is expected open whenever there are sources after the run, even if the run itself
    // brought in none.
    QTest::addColumn<bool>("editor");

    QTest::newRow("second of three fails")
        << QStringList() << QStringList{"a.mp3", "corrupt-b.mp3", "c.wav"}
        << QStringList{"a.mp3", "c.wav"} << QStringList{"corrupt-b.mp3: " + text("error.corrupt")}
        << true;
    QTest::newRow("all fail, nothing before")
        << QStringList() << QStringList{"corrupt-a.mp3", "missing.wav"} << QStringList()
        << QStringList{"corrupt-a.mp3: " + text("error.corrupt"),
                       "missing.wav: " + text("error.unsupported")}
        << false;
    QTest::newRow("all fail, sources before")
        << QStringList{"old.wav"} << QStringList{"corrupt-a.mp3"} << QStringList{"old.wav"}
        << QStringList{"corrupt-a.mp3: " + text("error.corrupt")} << true;
    QTest::newRow("empty list, sources before") << QStringList{"old.wav"} << QStringList()
                                                << QStringList{"old.wav"} << QStringList() << true;
    QTest::newRow("empty list, nothing before")
        << QStringList() << QStringList() << QStringList() << QStringList() << false;
}

void AppModelTest::importRuns() {
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, files);
    QFETCH(QStringList, imported);
    QFETCH(QStringList, failures);
    QFETCH(bool, editor);

    Harness h;
    AppModel& model = h.start();
    QList<QUrl> urls;
    for (const QString& name : earlier)
        urls.append(h.file(name));
    awaitTask(model.importURLs(urls));
    // The first run may have opened the editor; closed again, it can only be open later because of
    // the second run.
    model.setShowEditor(false);
    h.countDraftWritesAfresh();

    urls.clear();
    for (const QString& name : files)
        urls.append(h.file(name));
    QSignalSpy importing(&model, &AppModel::importingChanged);
    awaitTask(model.importURLs(urls));
    // One signal for the start and one for the end, and an empty list of files goes through both
    // as well.
    QCOMPARE(importing.size(), 2);
    QVERIFY(!model.importing());
    QCOMPARE(h.originalNames(), imported);
    // Earlier sources stay selected and new ones join them, so after a run everything in the list
    // is selected.
    QCOMPARE(model.selectedIDs().size(), imported.size());
    QCOMPARE(model.importFailures(), failures);
    QCOMPARE(model.error(),
             failures.isEmpty() ? std::nullopt : std::optional(failures.join(QLatin1Char('\n'))));
    QCOMPARE(model.showEditor(), editor);
    // Two saves for each new source: the list, then the selection.
    QCOMPARE(h.draftWrites(), 2 * int(imported.size() - earlier.size()));
    QCOMPARE(h.storedDraft().sources.size(), imported.size());
}

// Through the real import: a file that is not there is called missing, not unsupported.
void AppModelTest::importRunSaysAFileIsMissing() {
    Harness h;
    // Built directly, because start() would put the fake importer in place of the real one.
    AppModel model(h.workspace(), AppModel::Options());
    awaitTask(model.importURLs({QUrl::fromLocalFile(h.home.path() + QStringLiteral("/nope.mp3"))}));
    QCOMPARE(model.error(), QStringLiteral("nope.mp3: ") + text("error.fileNotFound"));
    QVERIFY(model.sources().isEmpty());
}

void AppModelTest::importsRefuseWhileBusy() {
    Harness h;
    AppModel& model = h.start();
    h.share(QStringLiteral("S"), {QStringLiteral("shared.wav")}, manifestOf({"shared.wav"}));

    // An import run, then a second run and a pick-up asked for while it waits.
    QCoro::Task<> run = model.importURLs({h.file(QStringLiteral("a.wav"))});
    // A QCoro task starts running when it is called, so the run is already under way here,
    // suspended in the fake's wait.
    QVERIFY(model.importing());
    awaitTask(model.importURLs({h.file(QStringLiteral("b.wav"))}));
    QCOMPARE(model.error(), text("import.busy"));
    // The error still holds the text of the refused import, so what shows the skip is the share
    // folder that is still there further down.
    awaitTask(model.receiveInbox()); // skipped without a message
    awaitTask(std::move(run));
    QCOMPARE(h.originalNames(), QStringList{"a.wav"});
    QVERIFY(QFileInfo::exists(h.inbox() + QStringLiteral("/S")));

    // A pick-up, then an import run asked for while it waits.
    model.setError(std::nullopt);
    QCoro::Task<> pickUp = model.receiveInbox();
    // Refused at its very start, while the pick-up is still suspended; "c.wav" is therefore absent
    // from the final list.
    awaitTask(model.importURLs({h.file(QStringLiteral("c.wav"))}));
    QCOMPARE(model.error(), text("import.busy"));
    awaitTask(std::move(pickUp));
    QCOMPARE(h.originalNames(), (QStringList{"a.wav", "shared.wav"}));
}

void AppModelTest::inboxPickUp_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QStringList>("imported");
    // A folder is kept as long as its manifest cannot be used, and goes once every listed file is
    // dealt with.
    QTest::addColumn<bool>("folderKept");
    QTest::addColumn<QString>("error");

    const QString prefix = QStringLiteral("0F8A62D4-1C2B-4E5F-9A7B-3C4D5E6F7A8B-");
    // The manifest order wins over the alphabet, and the unlisted "extra.txt" is neither imported
    // nor a reason to keep the folder.
    QTest::newRow("two files, in manifest order")
        << QStringList{"b.wav", "a.mp3", "extra.txt"} << manifestOf({"b.wav", "a.mp3"})
        << QStringList{"b.wav", "a.mp3"} << false << QString();
    QTest::newRow("share prefix left out of the name")
        << QStringList{prefix + "song.mp3"} << manifestOf({prefix + "song.mp3"})
        << QStringList{"song.mp3"} << false << QString();
    // Only a name that is exactly ".." is refused, as a row further down shows; dots inside a
    // longer name are fine.
    QTest::newRow("two dots inside a name") << QStringList{"song..mp3"} << manifestOf({"song..mp3"})
                                            << QStringList{"song..mp3"} << false << QString();
    QTest::newRow("listed twice, imported once")
        << QStringList{"a.wav"} << manifestOf({"a.wav", "a.wav"}) << QStringList{"a.wav"} << false
        << QString();
    // An empty array is a complete manifest, so the folder is done with and goes, together with
    // the unlisted file.
    QTest::newRow("empty manifest")
        << QStringList{"a.wav"} << QByteArray("[]") << QStringList() << false << QString();
    QTest::newRow("no manifest yet")
        << QStringList{"a.wav"} << QByteArray() << QStringList() << true << QString();
    QTest::newRow("not an array of strings") << QStringList{"a.wav"} << QByteArray(R"({"a.wav":1})")
                                             << QStringList() << true << QString();
    // One unusable name spoils the whole manifest: "a.wav" is listed correctly and present, yet it
    // is not imported either.
    QTest::newRow("a name with a slash")
        << QStringList{"a.wav"} << manifestOf({"a.wav", "../a.wav"}) << QStringList() << true
        << QString();
    QTest::newRow("a name that is ..")
        << QStringList{"a.wav"} << manifestOf({".."}) << QStringList() << true << QString();
    // Two files fail here, first the corrupt one and then the missing one. The message left
    // standing is that of the last failure, without a file name in front, and neither failure
    // holds the folder back.
    QTest::newRow("lasting failure counts as done")
        << QStringList{"a.wav", "corrupt-b.wav", "c.wav"}
        << manifestOf({"a.wav", "corrupt-b.wav", "missing.wav", "c.wav"})
        << QStringList{"a.wav", "c.wav"} << false << text("error.unsupported");
}

void AppModelTest::inboxPickUp() {
    QFETCH(QStringList, files);
    QFETCH(QByteArray, manifest);
    QFETCH(QStringList, imported);
    QFETCH(bool, folderKept);
    QFETCH(QString, error);

    Harness h;
    AppModel& model = h.start();
    const QString folder = h.share(QStringLiteral("F1"), files, manifest);
    awaitTask(model.receiveInbox());
    QCOMPARE(h.originalNames(), imported);
    QCOMPARE(QFileInfo::exists(folder), folderKept);
    QCOMPARE(model.error().value_or(QString()), error);
    QCOMPARE(model.showEditor(), !imported.isEmpty());
    QCOMPARE(model.selectedIDs().size(), imported.size());
    // Three saves per shared file: before it joins, then the list and the selection.
    QCOMPARE(h.draftWrites(), 3 * int(imported.size()));
    // The token starts with the name of the share folder, which ties a source to the place it came
    // from.
    for (const MediaSource& source : model.sources())
        QVERIFY(source.importToken->startsWith(u"F1/"));
    QCOMPARE(h.storedDraft().sources, model.sources());

    // A later pick-up imports nothing again and reports nothing.
    model.setError(std::nullopt);
    // This counts most for the rows whose folder stayed: the same manifest is met a second time
    // and must again be passed over in silence.
    awaitTask(model.receiveInbox());
    QCOMPARE(h.originalNames(), imported);
    QVERIFY(!model.error());
}

void AppModelTest::inboxManifestLimits_data() {
    QTest::addColumn<int>("names");
    // Zero means that the size does not matter and the manifest is made from the number of names
    // alone.
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("read");
    QTest::newRow("100 names") << 100 << 0 << true;
    QTest::newRow("101 names") << 101 << 0 << false;
    // The two limits differ at their edge: 100 names are still read, while a manifest of exactly
    // 100,000 bytes is not.
    QTest::newRow("99,999 bytes") << 1 << 99'999 << true;
    QTest::newRow("100,000 bytes") << 1 << 100'000 << false;
}

void AppModelTest::inboxManifestLimits() {
    QFETCH(int, names);
    QFETCH(int, bytes);
    QFETCH(bool, read);
    Harness h;
    AppModel& model = h.start();
    QStringList list;
    for (int i = 0; i < names; ++i)
        list.append(QStringLiteral("%1.wav").arg(i));
    // Brackets and quotes take four bytes, so 99,996 letters make a manifest of 100,000.
    if (bytes > 0) // one name padded so that the whole manifest has exactly this size
        list = QStringList{QString(bytes - 4, u'x')};
    const QByteArray manifest = manifestOf(list);
    if (bytes > 0)
        QCOMPARE(manifest.size(), bytes);
    const QString folder = h.share(QStringLiteral("L"), {}, manifest);
    awaitTask(model.receiveInbox());
    // Read manifests name files that were never copied: each fails for good and the folder goes.
    QCOMPARE(h.imports.seen.size(), read ? names : 0);
    QCOMPARE(QFileInfo::exists(folder), !read);
}

void AppModelTest::inboxPassingFailureKeepsFolderForRetry() {
    Harness h;
    AppModel& model = h.start();
    const QString folder = h.share(QStringLiteral("P"), {"a.wav", "b.wav", "c.wav"},
                                   manifestOf({"a.wav", "b.wav", "c.wav"}));
    // A full disk may pass, unlike a corrupt or missing file, so this failure has to keep the
    // folder.
    h.imports.failingFull.insert(QStringLiteral("b.wav"));
    awaitTask(model.receiveInbox());
    // The failure in the middle does not end the pick-up: "c.wav" is still imported after it.
    QCOMPARE(h.originalNames(), (QStringList{"a.wav", "c.wav"}));
    QCOMPARE(model.error(), text("error.diskFull"));
    QVERIFY(QFileInfo::exists(folder));

    h.imports.failingFull.clear();
    h.imports.seen.clear();
    awaitTask(model.receiveInbox());
    // The folder still lists all three files, but those already among the sources are not imported
    // a second time.
    QCOMPARE(h.imports.seen, QStringList{"b.wav"});
    QCOMPARE(h.originalNames(), (QStringList{"a.wav", "c.wav", "b.wav"}));
    QVERIFY(!QFileInfo::exists(folder));
}

void AppModelTest::inboxReimportsRemovedSource() {
    Harness h;
    AppModel& model = h.start();
    const QString folder =
        h.share(QStringLiteral("R"), {"a.wav", "b.wav"}, manifestOf({"a.wav", "b.wav"}));
    h.imports.failingFull.insert(QStringLiteral("b.wav"));
    awaitTask(model.receiveInbox());
    // The folder is still there because of "b.wav". Whether a file counts as picked up depends on
    // the sources in the edit, so with the list emptied "a.wav" is due again.
    model.setSources({}); // the user removed the shared file from the edit
    h.imports.failingFull.clear();
    awaitTask(model.receiveInbox());
    QCOMPARE(h.originalNames(), (QStringList{"a.wav", "b.wav"}));
    QVERIFY(!QFileInfo::exists(folder));

    // A draft that cannot be saved keeps the shared file in the inbox for the next pick-up.
    h.share(QStringLiteral("D"), {"d.wav"}, manifestOf({"d.wav"}));
    h.diskFails = true;
    awaitTask(model.receiveInbox());
    // The draft is saved before a shared file joins the list. With that save refused the file
    // never joins, and the count stays at the two from before.
    QCOMPARE(h.originalNames().size(), 2);
    QVERIFY(model.error().has_value());
    QVERIFY(QFileInfo::exists(h.inbox() + QStringLiteral("/D")));
    h.diskFails = false;
    awaitTask(model.receiveInbox());
    QCOMPARE(h.originalNames().last(), QStringLiteral("d.wav"));
    QVERIFY(!QFileInfo::exists(h.inbox() + QStringLiteral("/D")));
}

void AppModelTest::inboxRemovesLinkedFolderAsLink() {
    Harness h;
    AppModel& model = h.start();
    const QString outside = h.home.path() + QStringLiteral("/elsewhere");
    TestFiles::write(outside + QStringLiteral("/a.wav"), "RIFF");
    TestFiles::write(outside + QStringLiteral("/manifest.json"), manifestOf({"a.wav"}));
    // No share() call has made the inbox yet, and the link needs its parent folder.
    QDir().mkpath(h.inbox());
    QVERIFY(QFile::link(outside, h.inbox() + QStringLiteral("/link")));
    awaitTask(model.receiveInbox());
    QCOMPARE(h.originalNames(), QStringList{"a.wav"});
    // Asks about the link itself, where exists() would follow it to its target. The two checks
    // after this make sure that removing the folder did not reach through the link into the files
    // behind it.
    QVERIFY(!QFileInfo(h.inbox() + QStringLiteral("/link")).isSymLink());
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/a.wav")));
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/manifest.json")));
}

void AppModelTest::demoImportsShippedFile() {
    Harness h;
    // The file is made before the start because its path is handed to the model as an option.
    const QString demo = h.file(QStringLiteral("Brevanta Demo.wav")).toLocalFile();
    AppModel& model = h.start(demo);
    awaitTask(model.demo());
    QCOMPARE(h.originalNames(), QStringList{"Brevanta Demo.wav"});
    QVERIFY(model.showEditor());

    Harness without;
    // A demo path with no file behind it: asking for the demo then imports nothing and reports
    // nothing.
    AppModel& plain = without.start(without.home.path() + QStringLiteral("/none.wav"));
    awaitTask(plain.demo());
    QVERIFY(plain.sources().isEmpty());
    QVERIFY(!plain.error());
}

void AppModelTest::pickedVideosImportOneRunEach() {
    Harness h;
    AppModel& model = h.start();
    QSignalSpy runs(&model, &AppModel::importFailuresChanged);
    const QList<QUrl> videos{
        h.file(QStringLiteral("one.mp4")), h.file(QStringLiteral("missing.mov")),
        h.file(QStringLiteral("corrupt-two.mp4")), h.file(QStringLiteral("Three Ways.mkv"))};
    awaitTask(model.importVideos(videos));
    // The missing video fails to copy; the others are imported from copies, which are gone after.
    QCOMPARE(h.imports.seenPaths.size(), 3);
    // The importer gets paths outside the home folder, so it worked on copies and not on the
    // picked files, and each copy has to be gone, including that of the video that failed.
    for (const QString& copy : h.imports.seenPaths) {
        QVERIFY(!copy.startsWith(h.home.path()));
        QVERIFY(!QFileInfo::exists(copy));
    }
    // Each source and each failure carries the name of the file the user picked.
    QCOMPARE(h.originalNames(), (QStringList{"one.mp4", "Three Ways.mkv"}));
    QCOMPARE(h.storedDraft().sources.last().originalName, QStringLiteral("Three Ways.mkv"));
    // The text of "corrupt-two.mp4" has replaced that of the missing video before it, and the
    // successful import after it does not clear it.
    QCOMPARE(model.error(), QStringLiteral("corrupt-two.mp4: ") + text("error.corrupt"));
    QVERIFY(!model.importing());
    QVERIFY(QFileInfo::exists(videos[0].toLocalFile())); // the picked file itself stays

    // A video picked while another import runs is refused, and nothing of it is left behind.
    h.imports.seenPaths.clear();
    QCoro::Task<> run = model.importURLs({h.file(QStringLiteral("a.wav"))});
    // Taken with the first run under way and just before the refused pick, so a copy left by that
    // pick would show as an extra entry.
    const QStringList before = QDir::temp().entryList(QDir::Files);
    awaitTask(model.importVideos({h.file(QStringLiteral("four.mp4"))}));
    QCOMPARE(model.error(), text("import.busy"));
    QCOMPARE(QDir::temp().entryList(QDir::Files), before);
    awaitTask(std::move(run));
    // The two videos from before and "a.wav"; the refused "four.mp4" is not among them.
    QCOMPARE(h.originalNames().size(), 3);
}

// The copy of a large video runs on a worker while the window goes on; the video's run is busy
// from before its copy, so what the user asks for meanwhile is refused, not the video.
void AppModelTest::pickedVideoCopiesAsideWhileOthersWait() {
    Harness h;
    h.copyGate.emplace();
    AppModel& model = h.start();
    const QList<QUrl> videos{h.file(QStringLiteral("Holiday.mov")),
                             h.file(QStringLiteral("Second.mp4"))};
    QCoro::Task<> picking = model.importVideos(videos);
    // The main thread turns while the copy is held.
    QTRY_VERIFY(h.copyGate->holding());
    QVERIFY(model.importing());
    awaitTask(model.importURLs({h.file(QStringLiteral("dropped.wav"))}));
    QCOMPARE(model.error(), text("import.busy"));
    // Cleared so that the check at the end speaks for the videos alone and not for the refused
    // drop.
    model.setError(std::nullopt);

    // Opened once for both videos: the second one's copy reaches the gate later and has to pass
    // without waiting.
    h.copyGate->open();
    awaitTask(std::move(picking));
    QCOMPARE(h.originalNames(), (QStringList{"Holiday.mov", "Second.mp4"}));
    // A refused import is dropped and not queued for later, so its file never reached the
    // importer.
    QVERIFY(!h.imports.seen.contains(QStringLiteral("dropped.wav")));
    QVERIFY(!model.error());
    QVERIFY(!model.importing());
}

// Makes a main() with a core application only, so the tests need no display. The moc output is
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(AppModelTest)
#include "tst_appmodel.moc"

void AppModelTest::convert_data() {
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("queueSaveFails");
    QTest::addColumn<bool>("mergeAndSplit");
    QTest::addColumn<QString>("error");
    QTest::newRow("selected source") << true << false << false << QString();
    QTest::newRow("nothing selected") << false << false << false << text("error.missingSource");
    // A disk with no room left reads as such, whichever save ran out of it.
    QTest::newRow("queue cannot be saved") << true << true << false << text("error.diskFull");
    // A merge needs two selected sources: one alone is split as without it.
    QTest::newRow("merge flag with one source") << true << false << true << QString();
}

// A conversion queues the selection, stops the preview and opens the queue; a refused one only
// shows its text.
void AppModelTest::convert() {
    QFETCH(bool, select);
    QFETCH(bool, queueSaveFails);
    QFETCH(bool, mergeAndSplit);
    QFETCH(QString, error);
    Harness h;
    AppModel& model = h.start();
    MediaSource source;
    source.relativePath = source.id.toString(QUuid::WithoutBraces) + QStringLiteral(".wav");
    source.originalName = QStringLiteral("song.wav");
    // One second of stereo sound is only claimed here, as the file written below holds four bytes.
    // The claimed duration is what the split works from.
    source.tracks = {AudioTrackInfo{}};
    source.tracks[0].sampleRate = 44100;
    source.tracks[0].channels = 2;
    source.tracks[0].duration = 1;
    source.duration = 1;
    TestFiles::write(h.workspace().sourceURL(source), "RIFF");
    model.appendSource(source);
    if (select)
        model.insertSelectedID(source.id);
    // Set so that there is something to lose: whether it is still there afterwards tells if the
    // preview was stopped.
    model.playback()->setSelection(AudioRange{250000, 500000});
    h.queueSaveFails = queueSaveFails;
    if (mergeAndSplit) {
        model.setMerge(true);
        ConversionRecipe recipe = model.recipe();
        // Half-second parts of a one-second source give 1 / 0.5 = 2 jobs, the count expected
        // below.
        recipe.splitSeconds = 0.5;
        model.setRecipe(recipe);
    }

    model.convert();

    const bool queued = error.isEmpty();
    // Compared by its ending, which leaves room for text in front of the expected message.
    QVERIFY2(queued ? !model.error() : model.error()->endsWith(error),
             qPrintable(model.error().value_or(QStringLiteral("no error"))));
    QCOMPARE(model.showQueue(), queued);
    QCOMPARE(model.hasJobs(), queued);
    // A queued conversion clears the selection, while a refused one leaves the user's range as it
    // was.
    QCOMPARE(model.playback()->selection().has_value(), !queued);
    if (queued) {
        QCOMPARE(model.batch()->jobs().size(), mergeAndSplit ? 2 : 1);
        QCOMPARE(model.batch()->jobs().first().sources, QList{source});
        // The file is no audio; the queue is left only once it is done with its jobs.
        QTRY_VERIFY_WITH_TIMEOUT(model.batch()->jobs().last().state == JobState::failed, 30000);
    }
}
