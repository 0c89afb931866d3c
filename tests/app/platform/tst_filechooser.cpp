/*
 * Opens FileChooser objects in save, open and folder mode and checks what comes back through their
 * chosen and cancelled signals. A test builds its chooser with chooser(), attaches its spies,
 * calls open() and then works the Qt dialog that FallbackChooser finds, while portalAnswers()
 * first lets a StandInPortal reply over D-Bus. Which of the two is met depends on the portal's
 * service name being on the bus, so cleanup() takes that name away after each row. The rows share
 * one home, one music folder that init() builds afresh, and one portal object whose fields hold
 * both the prepared reply and the last request.
 */
#include "FallbackChooser.h"
#include "FileChooser.h"
#include "IsolatedHome.h"
#include "QtTranslations.h"
#include "StandInPortal.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// The choosers as a person meets them: the desktop's own through the portal where one answers,
// Qt's dialog where none does, each handing back the files or the place chosen.
class FileChooserTest : public QObject {
    Q_OBJECT

private:
    IsolatedHome m_home;
    // Empty until initTestCase() fills it; cleanup() and portalAnswers() dereference it without a
    // check and rely on that order. Declared after m_home, it is also destroyed before it.
    std::optional<StandInPortal> m_portal;
    QString m_music;

    // A chooser as the screens set one up, opening in the music folder.
    std::unique_ptr<FileChooser> chooser(FileChooser::Mode mode) {
        auto made = std::make_unique<FileChooser>();
        // Properties are set by name, so a misspelt or renamed one still compiles: setProperty()
        // would merely attach a dynamic property that the chooser never reads.
        made->setProperty("mode", QVariant::fromValue(mode));
        made->setProperty("folder", QUrl::fromLocalFile(m_music));
        return made;
    }

    // Reads the file list from the first emission only, so callers check the count beforehand. An
    // empty spy gives an empty list, because first() on it would be invalid.
    static QList<QUrl> chosen(const QSignalSpy& spy) {
        return spy.isEmpty() ? QList<QUrl>() : spy.first().first().value<QList<QUrl>>();
    }

private slots:
    void initTestCase() {
        // Its bus becomes the session bus; without the portal's name on it, nothing answers.
        m_portal.emplace();
    }

    // Runs before every data row, not once per test. Emptying the home drops files left by earlier
    // rows, and the single mkpath() then restores the home, Music and Other together, even after a
    // row that deleted the music folder.
    void init() {
        m_music = m_home.path() + QStringLiteral("/Music");
        QDir(m_home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_music + QStringLiteral("/Other")));
    }

    // Runs even when a row fails or skips half-way, so a name claimed in portalAnswers() cannot
    // leak into a later test that expects Qt's dialog. Where the bus never started there is no
    // name to give up.
    void cleanup() {
        if (m_portal->started())
            m_portal->connection().unregisterService(
                QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // A name typed over the proposed one is saved in whatever folder the dialog shows when it is
    // accepted; going into another folder keeps the typed name, and a name without an extension
    // gets the file's.
    void savesATypedNameInAnyFolder_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("saved");
        // An empty "typed" leaves the proposed name alone and an empty "folder" stays in the music
        // folder; "saved" is relative to the music folder.
        QTest::newRow("proposed name") << QString() << QString() << "Take.mp3";
        QTest::newRow("typed name") << "Renamed Copy.mp3" << QString() << "Renamed Copy.mp3";
        QTest::newRow("typed, then another folder") << "My take"
                                                    << "Other"
                                                    << "Other/My take.mp3";
    }

    void savesATypedNameInAnyFolder() {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        QFETCH(QString, saved);
        const auto save = chooser(FileChooser::Mode::SaveFile);
        save->setProperty("currentName", QStringLiteral("Take.mp3"));
        save->setProperty("defaultSuffix", QStringLiteral("mp3"));
        QSignalSpy picked(save.get(), &FileChooser::chosen);
        save->open();
        QFileDialog* dialog = FallbackChooser::shown();
        QVERIFY(dialog);
        QCOMPARE(FallbackChooser::nameField(dialog)->text(), QStringLiteral("Take.mp3"));
        if (!typed.isEmpty())
            FallbackChooser::typeName(dialog, typed);
        if (!folder.isEmpty()) {
            QVERIFY(FallbackChooser::enterFolder(dialog, folder));
            // The field still reads "My take" here, without an extension. The suffix appears only
            // in the result, as Other/My take.mp3.
            QCOMPARE(FallbackChooser::nameField(dialog)->text(), typed);
        }
        FallbackChooser::accept(dialog);
        // Polls with the event loop running, so the signal may arrive after accept() has returned.
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(chosen(picked), QList<QUrl>{QUrl::fromLocalFile(m_music + u'/' + saved)});
        QVERIFY(!save->visible());
    }

    // A Shift-click takes the run up to the row, a Ctrl-click adds one more.
    void takesSeveralFilesWithCtrlAndShift() {
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
            TestFiles::write(m_music + u'/' + QLatin1String(name), "ID3");
        const auto open = chooser(FileChooser::Mode::OpenFiles);
        open->setProperty("nameFilters", QStringList{QStringLiteral("Audio (*.mp3)")});
        QSignalSpy picked(open.get(), &FileChooser::chosen);
        open->open();
        QFileDialog* dialog = FallbackChooser::shown();
        QVERIFY(dialog);
        QVERIFY(FallbackChooser::clickRow(dialog, QStringLiteral("a.mp3")));
        // The plain click on a.mp3 is where this run starts, so the selection becomes a, b and c.
        QVERIFY(FallbackChooser::clickRow(dialog, QStringLiteral("c.mp3"), Qt::ShiftModifier));
        // Skips d.mp3 on purpose: were this click to extend the run instead of adding one row, d
        // would turn up in the result.
        QVERIFY(FallbackChooser::clickRow(dialog, QStringLiteral("e.mp3"), Qt::ControlModifier));
        FallbackChooser::accept(dialog);
        QTRY_COMPARE(picked.count(), 1);
        QStringList paths;
        for (const QUrl& url : chosen(picked))
            paths.append(url.toLocalFile());
        // The order in which the dialog lists the files is not part of the check.
        paths.sort();
        QCOMPARE(paths, (QStringList{m_music + "/a.mp3", m_music + "/b.mp3", m_music + "/c.mp3",
                                     m_music + "/e.mp3"}));
    }

    // Where the account has no music folder, every chooser opens at home.
    void opensInAFolderThatExists_data() {
        QTest::addColumn<FileChooser::Mode>("mode");
        QTest::addColumn<bool>("musicExists");
        QTest::newRow("save") << FileChooser::Mode::SaveFile << true;
        QTest::newRow("save, no music folder") << FileChooser::Mode::SaveFile << false;
        QTest::newRow("folder, no music folder") << FileChooser::Mode::Folder << false;
        QTest::newRow("open, no music folder") << FileChooser::Mode::OpenFiles << false;
    }

    void opensInAFolderThatExists() {
        QFETCH(FileChooser::Mode, mode);
        QFETCH(bool, musicExists);
        const QByteArray home = qgetenv("HOME");
        // Qt takes the home folder from HOME on Unix, so this makes the fallback land in the
        // test's own folder.
        qputenv("HOME", m_home.path().toUtf8());
        if (!musicExists)
            QVERIFY(QDir(m_music).removeRecursively());
        const auto shown = chooser(mode);
        QSignalSpy cancelled(shown.get(), &FileChooser::cancelled);
        shown->open();
        QFileDialog* dialog = FallbackChooser::shown();
        // Put back before the checks below, since a failing QVERIFY leaves the function at once.
        qputenv("HOME", home);
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().absolutePath(), musicExists ? m_music : m_home.path());
        FallbackChooser::cancel(dialog);
        QTRY_COMPARE(cancelled.count(), 1);
    }

    // Qt's texts in the interface language; saving says so on its button.
    void speaksTheInterfaceLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("German") << "de" << Qt::LeftToRight;
        QTest::newRow("Japanese") << "ja" << Qt::LeftToRight;
        QTest::newRow("Arabic") << "ar" << Qt::RightToLeft;
    }

    void speaksTheInterfaceLanguage() {
        QFETCH(QString, language);
        QFETCH(Qt::LayoutDirection, direction);
        QtTranslations texts;
        // Comes before the lookups and before the dialog is built, so that the expected texts and
        // the dialog's own are both taken in the new language.
        texts.apply(language);
        const QString save = QCoreApplication::translate("QFileDialog", "&Save");
        const QString name = QCoreApplication::translate("QFileDialog", "File &name:");
        // translate() returns the source text when it finds no translation. Without these two
        // checks a missing translation would compare English with English and pass.
        QVERIFY(save != QStringLiteral("&Save"));
        QVERIFY(name != QStringLiteral("File &name:"));
        const auto saving = chooser(FileChooser::Mode::SaveFile);
        saving->open();
        QFileDialog* dialog = FallbackChooser::shown();
        QVERIFY(dialog);
        QCOMPARE(FallbackChooser::acceptButton(dialog)->text(), save);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(), name);
        QTRY_COMPARE(dialog->layoutDirection(), direction);
        FallbackChooser::cancel(dialog);
        QTRY_VERIFY(!saving->visible());
    }

    // An empty folder can be chosen as it is shown, without going up to select it.
    void folderChooserTakesTheFolderItShows() {
        const QString empty = m_music + QStringLiteral("/Other");
        const auto folder = chooser(FileChooser::Mode::Folder);
        // Replaces the music folder set by chooser(); this has to happen before open().
        folder->setProperty("folder", QUrl::fromLocalFile(empty));
        QSignalSpy picked(folder.get(), &FileChooser::chosen);
        folder->open();
        QFileDialog* dialog = FallbackChooser::shown();
        QVERIFY(dialog);
        // No row has been clicked, so the button must become enabled for the shown folder alone.
        QTRY_VERIFY(FallbackChooser::acceptButton(dialog)->isEnabled());
        FallbackChooser::accept(dialog);
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(chosen(picked), QList<QUrl>{QUrl::fromLocalFile(empty)});
    }

    // Where the portal answers, its chooser is asked for what the screen needs and its response
    // is the outcome; a portal that fails to show one leaves the choice to Qt's dialog.
    void portalAnswers_data() {
        QTest::addColumn<FileChooser::Mode>("mode");
        QTest::addColumn<uint>("response");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("handed");
        // Holds either the word "cancelled" or "dialog", or else the path that chosen must
        // deliver. The paths here begin with a slash, so they cannot be mistaken for the words.
        QTest::addColumn<QString>("outcome");
        using Mode = FileChooser::Mode;
        const QString open = QStringLiteral("FileChooser.OpenFile");
        const QString save = QStringLiteral("FileChooser.SaveFile");
        const QString portalPath = QStringLiteral("/run/user/1000/doc/4F2A/Take.mp3");
        QTest::newRow("several files chosen") << Mode::OpenFiles << 0u << open << "multiple"
                                              << QVariant(true) << portalPath << portalPath;
        QTest::newRow("name chosen") << Mode::SaveFile << 0u << save << "current_name"
                                     << QVariant(QStringLiteral("Take.mp3")) << "/x/My take.mp3"
                                     << "/x/My take.mp3";
        // The portal hands back a name without an extension, and the chooser itself must add
        // defaultSuffix: "/x/My take" becomes "/x/My take.mp3".
        QTest::newRow("name without extension")
            << Mode::SaveFile << 0u << save << "current_name"
            << QVariant(QStringLiteral("Take.mp3")) << "/x/My take"
            << "/x/My take.mp3";
        // Folders go through OpenFile as well; only the "directory" option tells such a request
        // from one for files.
        QTest::newRow("folder chosen")
            << Mode::Folder << 0u << open << "directory" << QVariant(true) << "/x/Songs"
            << "/x/Songs";
        QTest::newRow("open cancelled") << Mode::OpenFiles << 1u << open << "multiple"
                                        << QVariant(true) << QString() << "cancelled";
        QTest::newRow("save cancelled")
            << Mode::SaveFile << 1u << save << "current_name"
            << QVariant(QStringLiteral("Take.mp3")) << QString() << "cancelled";
        QTest::newRow("folder cancelled") << Mode::Folder << 1u << open << "directory"
                                          << QVariant(true) << QString() << "cancelled";
        QTest::newRow("open failed") << Mode::OpenFiles << 2u << open << "multiple"
                                     << QVariant(true) << QString() << "dialog";
        QTest::newRow("save failed")
            << Mode::SaveFile << 2u << save << "current_name"
            << QVariant(QStringLiteral("Take.mp3")) << QString() << "dialog";
        QTest::newRow("folder failed")
            << Mode::Folder << 2u << open << "directory" << QVariant(true) << QString() << "dialog";
    }

    void portalAnswers() {
        QFETCH(FileChooser::Mode, mode);
        QFETCH(uint, response);
        QFETCH(QString, method);
        QFETCH(QString, option);
        QFETCH(QVariant, value);
        QFETCH(QString, handed);
        QFETCH(QString, outcome);
        if (!m_portal->started())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_portal->serve());
        m_portal->response = response;
        m_portal->uris = {QString::fromLatin1(QUrl::fromLocalFile(handed).toEncoded())};
        const auto asked = chooser(mode);
        asked->setProperty("currentName", QStringLiteral("Take.mp3"));
        asked->setProperty("defaultSuffix", QStringLiteral("mp3"));
        asked->setProperty("nameFilters", QStringList{QStringLiteral("Audio (*.mp3 *.MP3)")});
        QSignalSpy picked(asked.get(), &FileChooser::chosen);
        QSignalSpy cancelled(asked.get(), &FileChooser::cancelled);
        // The portal object outlives the row and its counter keeps growing, so only the increase
        // is compared.
        const int before = m_portal->requests;

        asked->open();
        // Waiting for the new request comes first, as method and options could otherwise still be
        // those of the previous row.
        QTRY_COMPARE(m_portal->requests, before + 1);
        QCOMPARE(m_portal->method, method);
        QCOMPARE(m_portal->options.value(option), value);
        // The folder is sent as bytes in the file system's encoding with a closing zero byte,
        // which the comparison includes.
        QCOMPARE(m_portal->options.value(QStringLiteral("current_folder")).toByteArray(),
                 QFile::encodeName(m_music) + '\0');
        // Files are offered under the screen's filters; a folder has none.
        const QVariant filters = m_portal->options.value(QStringLiteral("filters"));
        QCOMPARE(filters.isValid(), mode != FileChooser::Mode::Folder);
        // The nested value arrives as a raw D-Bus argument. Only its shape is checked: an array of
        // labels, each with an array of number and pattern pairs.
        if (filters.isValid())
            QCOMPARE(filters.value<QDBusArgument>().currentSignature(),
                     QStringLiteral("a(sa(us))"));
        if (outcome == QLatin1String("dialog")) {
            QFileDialog* dialog = FallbackChooser::shown();
            QVERIFY(dialog);
            FallbackChooser::cancel(dialog);
            QTRY_COMPARE(cancelled.count(), 1);
        } else if (outcome == QLatin1String("cancelled")) {
            QTRY_COMPARE(cancelled.count(), 1);
        } else {
            QTRY_COMPARE(picked.count(), 1);
            QCOMPARE(chosen(picked), QList<QUrl>{QUrl::fromLocalFile(outcome)});
        }
        QVERIFY(!asked->visible());
        // Exactly one signal may end a request. In "open failed" the failure itself must stay
        // silent, so that cancelling Qt's dialog gives 0 + 1; a cancelled sent for the failure too
        // would make 2.
        QCOMPARE(picked.count() + cancelled.count(), 1);
    }
};

// The dialogs are widgets and need the full application object this macro creates. The moc file is
// included below because the Q_OBJECT class is defined in this source, not in a header.
QTEST_MAIN(FileChooserTest)

#include "tst_filechooser.moc"
