/*
 * Checks how a Workspace lays out its folders under a root, refuses file names that would leave
 * them, keeps a margin of free disk space, and sets up and clears its folders. The path tests work
 * on strings alone, while the folder tests build a real tree in a temporary directory and compare
 * what is left on disk. The capacity rows feed figures in through a FaultyFileSystem, so they
 * don't depend on the machine. Tests of clearing run prepare() first, since clearing fails when
 * the waveform folder is absent, and journal records written by a helper decide which cached names
 * survive.
 */
#include "AudioError.h"
#include "FaultyFileSystem.h"
#include "IsolatedHome.h"
#include "OutputPromotion.h"
#include "TestFiles.h"
#include "Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// The cache directory tagging convention requires these bytes at the very start of a CACHEDIR.TAG,
// and backup tools that honour it then skip the folder's contents.
const QByteArray cacheTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

// Compares the beginning of the tag alone, so explanatory text after the signature may change
// without breaking the tests.
bool isTagged(const QString& folder) {
    return TestFiles::read(folder + QStringLiteral("/CACHEDIR.TAG")).startsWith(cacheTagSignature);
}

// Puts a readable promotion record into the journal. Callers choose the journal file name as well
// as the temporary name, so a record can be given an odd or set-aside name while its content stays
// valid. The tests never create the journal folder themselves, so they rely on TestFiles::write
// making missing parents.
void writeRecord(const Workspace& workspace, const QString& name, const QString& temporaryName) {
    OutputPromotion record;
    record.item.id = QUuid::createUuid();
    record.item.fileName = QStringLiteral("out.mp3");
    record.temporaryName = temporaryName;
    record.sha256 = QString(64, QLatin1Char('0'));
    record.fromLibrary = false;
    TestFiles::write(workspace.journal() + QLatin1Char('/') + name, encodeDocument(record));
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the test of the same name. Renaming one of a pair without the other leaves the test without its
// rows.
class TestWorkspace : public QObject {
    Q_OBJECT

private slots:
    void foldersFollowRoot_data();
    void foldersFollowRoot();
    void liveWorkspaceLivesInUserData();
    void locatorsRefuseNamesThatLeaveTheFolder_data();
    void locatorsRefuseNamesThatLeaveTheFolder();
    void checkSpaceKeepsMargin_data();
    void checkSpaceKeepsMargin();
    void checkSpaceAsksTheRealVolume();
    void prepareCreatesOwnerOnlyFoldersAndTagsCaches();
    void prepareIsRepeatable();
    void prepareWithSourceRootLeavesRootSourcesAlone();
    void prepareStopsAtFirstFailingFolder();
    void prepareRemovesWhatKilledSavesLeft();
    void clearCacheEmptiesBothCachesButKeepsTags();
    void clearCacheSparesPendingNames();
    void clearCacheNeedsWaveforms();
    void clearCacheNeverFollowsLinks();
};

void TestWorkspace::foldersFollowRoot_data() {
    QTest::addColumn<QString>("sourceRoot");
    QTest::newRow("own sources") << QString();
    QTest::newRow("shared sources") << QStringLiteral("/shared/Sources");
}

// Pins the folder names other tests reach through the accessors. The cache folder is called
// Waveforms on disk and the journal OutputJournal, so changing either would strand the data of
// existing installations.
void TestWorkspace::foldersFollowRoot() {
    QFETCH(QString, sourceRoot);
    // The trailing slash must be dropped from the root: otherwise joined paths would hold a double
    // slash and fail the comparisons below. An empty row value stands for no separate source
    // folder, passed as nullopt rather than as an empty path.
    const Workspace workspace(QStringLiteral("/data/Brevanta/"),
                              sourceRoot.isEmpty() ? std::nullopt : std::optional(sourceRoot));
    QCOMPARE(workspace.root(), QStringLiteral("/data/Brevanta"));
    QCOMPARE(workspace.sources(),
             sourceRoot.isEmpty() ? QStringLiteral("/data/Brevanta/Sources") : sourceRoot);
    QCOMPARE(workspace.library(), QStringLiteral("/data/Brevanta/Library"));
    QCOMPARE(workspace.temporary(), QStringLiteral("/data/Brevanta/Temporary"));
    QCOMPARE(workspace.cache(), QStringLiteral("/data/Brevanta/Waveforms"));
    QCOMPARE(workspace.journal(), QStringLiteral("/data/Brevanta/OutputJournal"));

    MediaSource source;
    source.relativePath = QStringLiteral("A.wav");
    QCOMPARE(workspace.sourceURL(source), workspace.sources() + QStringLiteral("/A.wav"));
    LibraryItem item;
    item.fileName = QStringLiteral("Song-12345678.mp3");
    QCOMPARE(workspace.outputURL(item), QStringLiteral("/data/Brevanta/Library/Song-12345678.mp3"));
}

void TestWorkspace::liveWorkspaceLivesInUserData() {
    // Must be constructed before live() is called and outlive it, because the expected root lies
    // inside this isolated home.
    const IsolatedHome home;
    const Workspace live = Workspace::live();
    QCOMPARE(live.root(), home.path() + QStringLiteral("/data/Brevanta"));
    QVERIFY(!live.sourceRoot());
}

// A name is bare when it is one path component that stays in its folder. Dots are refused only
// when the whole name is "." or "..", so "..hidden", "..." and "5F0C." pass, while a slash
// anywhere disqualifies a name, even at the end.
void TestWorkspace::locatorsRefuseNamesThatLeaveTheFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bare");
    QTest::newRow("plain") << QStringLiteral("Song-12345678.mp3") << true;
    QTest::newRow("leading dots") << QStringLiteral("..hidden") << true;
    QTest::newRow("three dots") << QStringLiteral("...") << true;
    QTest::newRow("ends in dot") << QStringLiteral("5F0C.") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("parent path") << QStringLiteral("../secret") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
    QTest::newRow("trailing slash") << QStringLiteral("a/") << false;
    // System calls take paths that end at the first NUL, so this name would reach the disk as just
    // "a", a different file from the one asked for.
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
}

// Holds the predicate and both locators to the same verdict, so that neither locator can drift
// from isBareName().
void TestWorkspace::locatorsRefuseNamesThatLeaveTheFolder() {
    QFETCH(QString, name);
    QFETCH(bool, bare);
    const Workspace workspace(QStringLiteral("/data/Brevanta"));
    MediaSource source;
    source.relativePath = name;
    LibraryItem item;
    item.fileName = name;
    QCOMPARE(Workspace::isBareName(name), bare);
    // The std::function wrappers give both lambdas one type, which the braced list needs, as each
    // lambda has a type of its own.
    for (const auto& locate : {std::function([&] { workspace.sourceURL(source); }),
                               std::function([&] { workspace.outputURL(item); })}) {
        try {
            locate();
            // Reached when the locator accepted the name; a refusal jumps to the handler, where
            // the error must also carry the validation code.
            QVERIFY(bare);
        } catch (const AudioError& error) {
            QVERIFY(!bare);
            QCOMPARE(error.code(), AudioError::Code::validation);
        }
    }
}

// The rule under test is that the smallest reported figure must be at least the required size plus
// a margin of 50,000,000 bytes.
void TestWorkspace::checkSpaceKeepsMargin_data() {
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::addColumn<QList<qint64>>("figures");
    QTest::addColumn<qint64>("required");
    QTest::addColumn<bool>("passes");
    // With no figure to judge by, the check lets even the largest size through rather than block
    // the work.
    QTest::newRow("no figures, any size") << QList<qint64>{} << largest << true;
    // 1,000 + 50,000,000 = 50,001,000, so an equal figure passes and the next row, one byte lower,
    // fails.
    QTest::newRow("exactly enough") << QList<qint64>{50'001'000} << qint64(1000) << true;
    QTest::newRow("one byte short") << QList<qint64>{50'000'999} << qint64(1000) << false;
    QTest::newRow("nothing required, margin missing")
        << QList<qint64>{49'999'999} << qint64(0) << false;
    // 20,000,000 plus the margin is 70,000,000. The smaller figure, 60,000,000, is below that
    // although the first would do. The next row swaps the order and has exactly 70,000,000 as its
    // minimum, so it passes.
    QTest::newRow("smaller figure decides")
        << QList<qint64>{90'000'000, 60'000'000} << qint64(20'000'000) << false;
    QTest::newRow("smaller figure first")
        << QList<qint64>{70'000'000, 90'000'000} << qint64(20'000'000) << true;
    // Adding the margin to the largest qint64 would overflow, so the sum has to stop at that
    // largest value. A figure equal to it then still passes.
    QTest::newRow("huge size saturates, full volume passes")
        << QList<qint64>{largest} << largest << true;
    // The size is 10,000,000 below the limit, so the margin again takes the sum past it. Capped at
    // the limit, it exceeds the figure by one byte; a sum that wrapped round to a negative number
    // would wrongly pass.
    QTest::newRow("huge size saturates, fails")
        << QList<qint64>{largest - 1} << largest - 10'000'000 << false;
}

void TestWorkspace::checkSpaceKeepsMargin() {
    QFETCH(QList<qint64>, figures);
    QFETCH(qint64, required);
    QFETCH(bool, passes);
    const auto volume = std::make_shared<FaultyFileSystem>();
    volume->setCapacityFigures(figures);
    // The root doesn't exist, so the rows that pass show that the figures come from the file
    // system handed in and not from the disk.
    const Workspace workspace(QStringLiteral("/nowhere"), std::nullopt, volume);
    try {
        workspace.checkSpace(required);
        QVERIFY(passes);
    } catch (const AudioError& error) {
        QVERIFY(!passes);
        QCOMPARE(error.code(), AudioError::Code::diskFull);
    }
}

// Uses the default file system. Even a request for 0 bytes needs the margin, so this test requires
// 50,000,000 free bytes on the volume of the temporary directory.
void TestWorkspace::checkSpaceAsksTheRealVolume() {
    const QTemporaryDir dir;
    Workspace(dir.path()).checkSpace(0);
    // A folder whose volume can't be asked is a platform error, not a full disk and not a pass.
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             Workspace(dir.path() + QStringLiteral("/missing")).checkSpace(0));
}

// The missing parent "a" is created by prepare() too and must be as private as the folders below
// it.
void TestWorkspace::prepareCreatesOwnerOnlyFoldersAndTagsCaches() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.path() + QStringLiteral("/a/Brevanta"));
    workspace.prepare();
    for (const QString& folder :
         {dir.path() + QStringLiteral("/a"), workspace.root(), workspace.sources(),
          workspace.library(), workspace.temporary(), workspace.cache()})
        QCOMPARE(TestFiles::mode(folder), 0700u);
    QVERIFY(isTagged(workspace.sources()));
    QVERIFY(isTagged(workspace.temporary()));
    QVERIFY(isTagged(workspace.cache()));
    // The root and the library hold data worth backing up, so a tag there would make backup tools
    // skip the user's songs. The journal isn't created at this stage at all.
    QVERIFY(!QFileInfo::exists(workspace.root() + QStringLiteral("/CACHEDIR.TAG")));
    QVERIFY(!QFileInfo::exists(workspace.library() + QStringLiteral("/CACHEDIR.TAG")));
    QVERIFY(!QFileInfo::exists(workspace.journal()));
    QCOMPARE(TestFiles::entries(workspace.root()),
             QStringList({"Library", "Sources", "Temporary", "Waveforms"}));
}

// A second run must keep existing files, put back a tag that has gone missing and leave no working
// files of its own behind in Temporary.
void TestWorkspace::prepareIsRepeatable() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.path());
    workspace.prepare();
    TestFiles::write(workspace.library() + QStringLiteral("/kept.mp3"), "x");
    QFile::remove(workspace.cache() + QStringLiteral("/CACHEDIR.TAG"));
    workspace.prepare();
    QCOMPARE(TestFiles::read(workspace.library() + QStringLiteral("/kept.mp3")), QByteArray("x"));
    QVERIFY(isTagged(workspace.cache()));
    QCOMPARE(TestFiles::entries(workspace.temporary()), QStringList{"CACHEDIR.TAG"});
}

// With a source folder elsewhere, prepare() creates and tags that one and makes no unused Sources
// folder under the root.
void TestWorkspace::prepareWithSourceRootLeavesRootSourcesAlone() {
    const QTemporaryDir dir;
    const QString shared = dir.path() + QStringLiteral("/app/Sources");
    const Workspace workspace(dir.path() + QStringLiteral("/merge-1"), shared);
    workspace.prepare();
    QVERIFY(isTagged(shared));
    QVERIFY(!QFileInfo::exists(workspace.root() + QStringLiteral("/Sources")));
}

// A plain file where Library belongs makes that step fail. Sources already exists by then, while
// Temporary and Waveforms don't, which fixes the order of creation and shows that nothing is
// rolled back.
void TestWorkspace::prepareStopsAtFirstFailingFolder() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.path());
    TestFiles::write(workspace.library(), "not a folder");
    QVERIFY_THROWS_EXCEPTION(PlatformError, workspace.prepare());
    QVERIFY(QFileInfo(workspace.sources()).isDir());
    QVERIFY(!QFileInfo::exists(workspace.temporary()));
    QVERIFY(!QFileInfo::exists(workspace.cache()));
}

// An interrupted save leaves a hidden file named dot, document name, dot, upper-case UUID, ".tmp".
// The spared names each miss one part of that: the leading dot, the upper case, the last of the
// UUID's 36 characters, the ending, or the document name.
void TestWorkspace::prepareRemovesWhatKilledSavesLeft() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.path());
    const QString uuid = QStringLiteral("0C5F3E2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B");
    const QStringList leftovers{".queue-library.json." + uuid + ".tmp",
                                ".draft.json.previous." + uuid + ".tmp"};
    // Only that exact form goes: whatever else lies there is not the save's to remove.
    const QStringList others{"queue-library.json",
                             "queue-library.json." + uuid + ".tmp",
                             ".queue-library.json." + uuid.toLower() + ".tmp",
                             ".queue-library.json." + uuid.left(35) + ".tmp",
                             ".queue-library.json." + uuid + ".tmp.kept",
                             "." + uuid + ".tmp"};
    const QString record = uuid + ".json";
    for (const QString& name : leftovers + others)
        TestFiles::write(workspace.root() + QLatin1Char('/') + name, "x");
    // The journal is swept by the same rule: the record stays, even though it is just an empty
    // object, and its hidden leftover goes.
    TestFiles::write(workspace.journal() + QLatin1Char('/') + record, "{}");
    TestFiles::write(workspace.journal() + QStringLiteral("/.") + record + "." + uuid + ".tmp",
                     "{}");
    // A folder is kept even when its name has the exact leftover form.
    QVERIFY(QDir().mkpath(workspace.root() + QStringLiteral("/.folder.") + uuid +
                          QStringLiteral(".tmp")));
    // The sweep doesn't reach into the library, so the very name that is removed from the root
    // survives there.
    TestFiles::write(workspace.library() + QLatin1Char('/') + leftovers[0], "x");

    workspace.prepare();

    const QStringList root = TestFiles::entries(workspace.root());
    QCOMPARE(TestFiles::entries(workspace.journal()), QStringList{record});
    QVERIFY(QFileInfo::exists(workspace.library() + QLatin1Char('/') + leftovers[0]));
    for (const QString& name : leftovers)
        QVERIFY2(!root.contains(name), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(root.contains(name), qPrintable(name));
    QVERIFY(root.contains(QStringLiteral(".folder.") + uuid + QStringLiteral(".tmp")));
}

// Hidden entries and nested folders must go as well, including hidden folders inside them. Sources
// is tagged as a cache but isn't cleared.
void TestWorkspace::clearCacheEmptiesBothCachesButKeepsTags() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.path());
    workspace.prepare();
    for (const QString& folder : {workspace.cache(), workspace.temporary()}) {
        TestFiles::write(folder + QStringLiteral("/wave-v2-A-0.json"), "{}");
        TestFiles::write(folder + QStringLiteral("/.hidden"), "h");
        TestFiles::write(folder + QStringLiteral("/merge-B/Library/x.mp3"), "m");
        TestFiles::write(folder + QStringLiteral("/merge-B/.Temporary/y"), "m");
    }
    // With the tag gone beforehand, finding it afterwards shows that clearing writes the tag anew
    // and doesn't merely spare it.
    QFile::remove(workspace.temporary() + QStringLiteral("/CACHEDIR.TAG"));
    TestFiles::write(workspace.sources() + QStringLiteral("/A.wav"), "s");
    workspace.clearCache();
    QCOMPARE(TestFiles::entries(workspace.cache()), QStringList{"CACHEDIR.TAG"});
    QCOMPARE(TestFiles::entries(workspace.temporary()), QStringList{"CACHEDIR.TAG"});
    QVERIFY(isTagged(workspace.cache()));
    QVERIFY(isTagged(workspace.temporary()));
    QVERIFY(QFileInfo::exists(workspace.sources() + QStringLiteral("/A.wav")));
}

// A name is spared in both folders when a journal record gives it as its temporaryName, since that
// file is still waiting to be promoted.
void TestWorkspace::clearCacheSparesPendingNames() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.path());
    workspace.prepare();
    writeRecord(workspace, QStringLiteral("5E1B6C1A-0000-4000-8000-000000000001.json"),
                QStringLiteral("pending.mp3"));
    // Every readable record counts, whatever it is called; unreadable ones protect nothing, nor
    // do the records a recovery has set aside for good.
    writeRecord(workspace, QStringLiteral("odd-name.txt"), QStringLiteral("odd.mp3"));
    writeRecord(workspace,
                QStringLiteral("5E1B6C1A-0000-4000-8000-000000000002.json.damaged-"
                               "0C5F3E2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B"),
                QStringLiteral("set-aside.mp3"));
    // Neither a truncated record nor a folder with a record-like name may stop the clearing. The
    // cached "broken.json" is removed too, so a journal file's own name protects nothing.
    TestFiles::write(workspace.journal() + QStringLiteral("/broken.json"), "{\"item\":");
    TestFiles::write(workspace.journal() + QStringLiteral("/folder.json/x"), "");
    for (const QString& folder : {workspace.cache(), workspace.temporary()}) {
        for (const char* name :
             {"pending.mp3", "odd.mp3", "other.mp3", "broken.json", "set-aside.mp3"})
            TestFiles::write(folder + QLatin1Char('/') + QLatin1String(name), "x");
    }
    workspace.clearCache();
    for (const QString& folder : {workspace.cache(), workspace.temporary()})
        QCOMPARE(TestFiles::entries(folder),
                 QStringList({"CACHEDIR.TAG", "odd.mp3", "pending.mp3"}));
}

// A missing Waveforms folder makes clearCache() throw before it has removed anything from
// Temporary, so a failed call leaves the work files there.
void TestWorkspace::clearCacheNeedsWaveforms() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.path());
    workspace.prepare();
    TestFiles::write(workspace.temporary() + QStringLiteral("/work.mp3"), "x");
    QVERIFY(QDir(workspace.cache()).removeRecursively());
    QVERIFY_THROWS_EXCEPTION(PlatformError, workspace.clearCache());
    QVERIFY(QFileInfo::exists(workspace.temporary() + QStringLiteral("/work.mp3")));
}

// Links must be removed as links. Following one while deleting would wipe music that lies outside
// the workspace.
void TestWorkspace::clearCacheNeverFollowsLinks() {
    const QTemporaryDir dir;
    const Workspace workspace(dir.path() + QStringLiteral("/Brevanta"));
    workspace.prepare();
    const QString outside = dir.path() + QStringLiteral("/Music");
    TestFiles::write(outside + QStringLiteral("/song.mp3"), "keep me");
    QVERIFY(QFile::link(outside, workspace.temporary() + QStringLiteral("/to-music")));
    // Links below a subfolder are covered separately, because a recursive delete meets them at a
    // different point than the entries at the top.
    QVERIFY(QDir().mkpath(workspace.cache() + QStringLiteral("/nested")));
    QVERIFY(QFile::link(outside + QStringLiteral("/song.mp3"),
                        workspace.cache() + QStringLiteral("/nested/song-link")));
    QVERIFY(QFile::link(outside, workspace.cache() + QStringLiteral("/nested/music-link")));
    workspace.clearCache();
    QCOMPARE(TestFiles::entries(workspace.temporary()), QStringList{"CACHEDIR.TAG"});
    QCOMPARE(TestFiles::entries(workspace.cache()), QStringList{"CACHEDIR.TAG"});
    QCOMPARE(TestFiles::read(outside + QStringLiteral("/song.mp3")), QByteArray("keep me"));
}

// Runs the tests without a GUI application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_workspace.moc"
