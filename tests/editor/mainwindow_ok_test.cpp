// OK's checks in their order, Cancel and closing, where and how the task
// file may be written, the files left out of it, and the start of a job
// (database folders, input file, state file).
#include "mainwindow_fixture.h"

#include "box_answerer.h"
#include "colleagues_folder.h"
#include "file_size_limit.h"
#include "own_mounts.h"
#include "filters/embedded_file.h"
#include "profiles/profile.h"
#include "profiles/target_format.h"
#include "unprivileged.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// True when the boxes shown say at most that the task file was written but
// the window state could not be saved (as a user other than the Settings
// folder's owner is told).
bool atMostTheWindowStateNotSaved()
{
    const QStringList told = dialogTexts();
    return told.isEmpty()
           || (told.size() == 1
               && told[0].startsWith("Warning: The task file was written, but the window state and its "
                                     "certificate folders could not be saved"));
}

void storeKey(const char *name, const QString &value)
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "KorvelLabs", "Vantor")
        .setValue(QStringLiteral("/lumora_settings/") + name, value);
}

class OkButton : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QDir().mkpath(dir.file("out"));
    }

    // OK is refused with exactly this box, the job goes on and nothing is
    // written.
    void expectRefusal(const QString &title, const QString &text)
    {
        Dialogs::clearRequests();
        EXPECT_EQ(press("pbOk"), kStillOpen);
        const QList<Dialogs::Request> boxes = Dialogs::requests();
        ASSERT_EQ(boxes.size(), 1) << dialogTexts().join('|').toStdString();
        EXPECT_EQ(boxes[0].kind, Dialogs::Critical);
        EXPECT_EQ(boxes[0].title, title);
        EXPECT_EQ(boxes[0].text.toStdString(), text.toStdString());
        EXPECT_FALSE(QFileInfo(outputPath()).isFile());
    }

    template <class T>
    T *w(const char *name)
    {
        return child<T>(window.get(), name);
    }
};

// Everything is wrong at first; each OK shows the first failure only, and
// once it is mended the next one, until the file is written.
TEST_F(OkButton, RefusesInOrderWithExactTexts)
{
    ASSERT_TRUE(start(QString(), outputPath()));
    CProfile *profile = window->task->profile.get();

    // A colour filter whose 3D LUT file is missing.
    profile->color_enabled = true;
    profile->color.lut_type = s_filter_color::LUT_3D;
    for (s_filter_color_lut &lut : profile->color.lut) {
        lut.use_file = true;
        lut.csv_file = dir.file("missing.3dl");
    }
    window->showTask();
    w<QAbstractButton>("cbDefaultCplTitle")->setChecked(false);
    w<QLineEdit>("leCplTitle")->clear();
    w<QLineEdit>("leCreator")->clear();
    w<QLineEdit>("leIssuer")->clear();
    w<QLineEdit>("leAnnotationText")->clear();
    w<QSpinBox>("sbBitRateHD")->setValue(251);
    w<QSpinBox>("sbWidth")->setValue(2047);
    w<QAbstractButton>("cbEncryp")->setChecked(true);
    w<QComboBox>("cbMXFpackaging")->setCurrentIndex(1);
    window->task->timedText[3] = std::make_unique<s_timed_text_struct>(); // a caption while "Subtitle" is shown
    window->task->timedText[3]->type = "Caption";

    expectRefusal("Lumora Editor", "Error: Color filter is invalid. Please check settings\n3D LUT file: "
                                       + dir.file("missing.3dl") + " cannot be found.");
    w<QAbstractButton>("rbUseDefault")->click();
    expectRefusal("Vantor", "Error: Cpl title is empty.");
    w<QLineEdit>("leCplTitle")->setText("LunarTides_FTR");
    expectRefusal("Vantor", "Error: Creator field is empty.");
    w<QLineEdit>("leCreator")->setText(" "); // blanks pass
    expectRefusal("Vantor", "Error: Issuer field is empty.");
    w<QLineEdit>("leIssuer")->setText("Korvel");
    expectRefusal("Vantor", "Error: Annotation text field is empty.");
    w<QLineEdit>("leAnnotationText")->setText("Lunar Tides");
    expectRefusal("Vantor", "Error: Selected bitrate is higher than 250 Mbits/s.\nThis settings is only valid if "
                            "selected frame rate is greater than 30 fps.Selected frame rate is set to 24");
    w<QComboBox>("cbFps")->setCurrentText("48"); // 251 is allowed above 30 fps

    QString decision;
    int format = 95, rw = 2047, rh = 1080, cv = 0, ch = 0, pv = 0, ph = 0, pn = 1, pd = 1;
    ASSERT_FALSE(computeEncodingTarget(2047, 1080, 48, 1, 1, 1, 0, false, "JP2K FOR DCINEMA", profile->scaling, 0,
                                       format, rw, rh, cv, ch, pv, ph, pn, pd, decision));
    expectRefusal("Vantor", decision);
    w<QSpinBox>("sbWidth")->setValue(2048);
    expectRefusal("Vantor", "Error: Kdm server selection is empty.");
    w<QAbstractButton>("cbEncryp")->setChecked(false);
    expectRefusal("Vantor", "Error: Caption/Subtitle only supported for Interop dcp.");
    w<QComboBox>("cbMXFpackaging")->setCurrentIndex(0);

    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
    EXPECT_TRUE(Dialogs::requests().isEmpty());
    EXPECT_TRUE(readBytes(outputPath()).contains("<HD_BITRATE>251</HD_BITRATE>\n"));
}

TEST_F(OkButton, BitRateRuleAtLowFrameRates)
{
    struct Case {
        const char *fps;
        int hd;
        bool refused;
    } const cases[] = {
        {"24", 251, true}, {"24", 250, false}, {"29.97", 300, true}, {"30", 300, true}, {"48", 400, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fps) + " fps at " + std::to_string(c.hd));
        QFile::remove(outputPath());
        ASSERT_TRUE(start(QString(), outputPath()));
        w<QComboBox>("cbFps")->setCurrentText(c.fps);
        w<QSpinBox>("sbBitRateHD")->setValue(c.hd);
        Dialogs::clearRequests();
        EXPECT_EQ(press("pbOk"), c.refused ? kStillOpen : 0);
        EXPECT_EQ(dialogTexts().join('|').contains("Selected frame rate is set to " + QString(c.fps)), c.refused);
    }
}

// A 3D job brought at 48 fps and switched to 24 fps in the form: the HD bit
// rate is capped by the rate now chosen, so OK accepts it (judging by the
// previous rate would refuse it with the low-frame-rate message).
TEST_F(OkButton, JudgesTheFrameRateChosenInTheForm)
{
    ASSERT_TRUE(start(QString(), outputPath()));
    window->task->profile->frame_rate = "48";
    window->task->profile->stereoscopic = true;
    window->showTask();
    w<QSpinBox>("sbBitRateHD")->setValue(400);
    w<QComboBox>("cbFps")->setCurrentText("24");
    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
    const QByteArray written = readBytes(outputPath());
    EXPECT_TRUE(written.contains("<HD_BITRATE>250</HD_BITRATE>\n"));
    EXPECT_TRUE(written.contains("<FRAME_RATE>24</FRAME_RATE>\n"));
}

TEST_F(OkButton, CancelAndClosingEndWithMinusOneAndLeaveTheOutputAlone)
{
    const QString output = dir.write("out/task.xml", "previous job\n");
    ASSERT_TRUE(start(QString(), output));
    EXPECT_EQ(press("pbCancel"), -1);
    EXPECT_EQ(run([this] { window->close(); }), -1);
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(readBytes(output), QByteArray("previous job\n"));
    EXPECT_TRUE(Dialogs::requests().isEmpty());
}

// The box that tells what the job could not keep is shown while the event
// loop still runs: a box opened once the job has asked the loop to end
// closes at once, unseen. Here Qt's own box is shown and answered as a user
// does, under the application's loop.
TEST_F(OkButton, TheEndOfJobBoxIsShownBeforeTheLoopEnds)
{
    ASSERT_TRUE(start(QString(), outputPath()));
    // The state file cannot be written: a folder stands at its path.
    ASSERT_TRUE(QDir().mkpath(mainWindowStateFile()));
    Dialogs::setAutomatic(false);
    int status = kStillOpen;
    QList<BoxAnswerer::Box> boxes;
    {
        BoxAnswerer user(BoxAnswerer::Way::Escape);
        status = press("pbCancel");
        boxes = user.boxes();
    }
    Dialogs::setAutomatic(true);
    QDir(mainWindowStateFile()).removeRecursively();
    EXPECT_EQ(status, -1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Warning: The window's certificate folders could not be saved in "))
        << boxes[0].text.toStdString();
}

// Only a regular file or a link is ever replaced: a folder, a FIFO or (where
// this test may make one) a device node stays as it was.
TEST_F(OkButton, AnythingButARegularFileAtTheOutputPathIsRefusedAndKept)
{
    QDir().mkpath(dir.file("folder/inside"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo")).constData(), 0600), 0);
    QStringList outputs = {dir.file("folder"), dir.file("fifo")};
    if (::mknod(QFile::encodeName(dir.file("device")).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        outputs << dir.file("device");

    for (const QString &output : outputs) {
        struct stat before;
        ASSERT_EQ(::lstat(QFile::encodeName(output).constData(), &before), 0);
        ASSERT_TRUE(start(QString(), output));
        expectRefusal("Vantor", QString("Error: Failed to create settings file %1 (not a regular file).").arg(output));
        struct stat after;
        ASSERT_EQ(::lstat(QFile::encodeName(output).constData(), &after), 0) << output.toStdString();
        EXPECT_EQ(after.st_mode, before.st_mode) << output.toStdString();
        EXPECT_EQ(after.st_ino, before.st_ino) << output.toStdString();
    }
    EXPECT_TRUE(QFileInfo(dir.file("folder/inside")).isDir());
}

// An output that cannot be made is told with the system's reason, as a full
// disk is: a missing folder, and a read-only disk, whether a task file is
// there or not (as root, who could write anywhere else); nothing changes.
TEST_F(OkButton, AnOutputThatCannotBeCreatedIsReported)
{
    const QString output = dir.file("missing-folder/task.xml");
    ASSERT_TRUE(start(QString(), output));
    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), kStillOpen);
    EXPECT_EQ(
        dialogTexts(),
        QStringList{QString("Error: Failed to create settings file %1 (No such file or directory).").arg(output)});
    EXPECT_FALSE(QFileInfo::exists(output));

    const QString disk = dir.file("disk");
    const QString previous = dir.write("disk/task.xml", "previous job\n");
    for (const QString &onDisk : {disk + "/new.xml", previous}) {
        SCOPED_TRACE(onDisk.toStdString());
        ASSERT_TRUE(start(QString(), onDisk));
        const ChildRun run = runWithOwnMounts([&]() -> QString {
            const QString why = mountReadOnly(disk);
            if (!why.isEmpty())
                return "<no mount> " + why;
            Dialogs::clearRequests();
            child<QAbstractButton>(window.get(), "pbOk")->click();
            const QStringList told = dialogTexts();
            const QString expected =
                QString("Error: Failed to create settings file %1 (Read-only file system).").arg(onDisk);
            return told == QStringList(expected) ? QString() : told.join('|');
        });
        if (!run.ran || run.report.startsWith("<no mount>"))
            GTEST_SKIP() << "no read-only mount here: " << run.report.toStdString();
        EXPECT_EQ(run.report.toStdString(), "");
        EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList("task.xml"));
        EXPECT_EQ(readBytes(previous), QByteArray("previous job\n"));
    }
}

// A write that fails midway (this process may write files of 100 bytes only)
// is reported, and the previous output stays whole.
TEST_F(OkButton, AWriteThatFailsMidwayIsReportedAndKeepsThePreviousOutput)
{
    const QString output = dir.write("out/task.xml", "previous job\n");
    ASSERT_TRUE(start(QString(), output));
    Dialogs::clearRequests();
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 100;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = press("pbOk");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, kStillOpen);
    const QStringList texts = dialogTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QString("Error: Failed to write settings file %1 (").arg(output)))
        << texts[0].toStdString();
    EXPECT_EQ(readBytes(output), QByteArray("previous job\n"));
}

// A folder that takes no new file (a read-only folder, for a normal user):
// the existing, writable task file is rewritten in place. When that write
// fails midway (this process may write files of 100 bytes only), the old
// text is put back.
TEST_F(OkButton, ATaskFileInAFolderThatTakesNoNewFileIsRewrittenInPlace)
{
    const QString output = dir.write("out/task.xml", "previous job\n");
    ASSERT_TRUE(start(QString(), output));
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    const QString folder = dir.file("out");
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
        QStringList faults;
        QAbstractButton *ok = child<QAbstractButton>(window.get(), "pbOk");
        Dialogs::clearRequests();
        {
            FileSizeLimit limit(100);
            ok->click();
        }
        const QStringList refused = dialogTexts();
        if (refused.size() != 1
            || !refused[0].startsWith(QString("Error: Failed to write settings file %1 (").arg(output)))
            faults << "a full disk is not reported: " + refused.join('|');
        if (readBytes(output) != "previous job\n")
            faults << "the old text is not back: " + QString(readBytes(output));

        Dialogs::clearRequests();
        ok->click();
        // The test's Settings folder is root's: this user's OK writes the
        // task and says that the window state could not be saved (and that
        // the certificate page's file cannot be read by this user).
        if (!atMostTheWindowStateNotSaved())
            faults << "refused: " + dialogTexts().join('|');
        if (!readBytes(output).startsWith("<PLUGINS_GUI_TASK>\n")
            || !readBytes(output).endsWith("</PLUGINS_GUI_TASK>\n"))
            faults << "not rewritten: " + QString(readBytes(output).left(200));
        if (QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) != QStringList("task.xml"))
            faults << "files made in the folder";
        return faults.join('\n');
    });
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// A colleague's task file in a shared folder, which the user may write but
// not replace: root's in a scratch folder of mode 1777 (file 0666), and in a
// team's folder of mode 3775 made with umask 002 (file 0664, the user in
// its group). The user's OK rewrites it in place: the file keeps its owner,
// and nothing else is left in the folder. The colleague's OK over the
// user's file there writes it as well.
TEST_F(OkButton, AColleaguesTaskFileInASharedFolderIsRewrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a colleague's file can be made by root only";
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    for (const ColleaguesFolder &f : kColleaguesFolders) {
        SCOPED_TRACE(f.what);
        const QString folder = dir.file(QString("shared%1").arg(f.folderMode, 0, 8));
        const QString output = dir.write(QFileInfo(folder).fileName() + "/task.xml", "previous job\n");
        const QByteArray native = QFile::encodeName(output);
        ASSERT_TRUE(shareAsRoots(f, folder, {output}));
        struct stat before;
        ASSERT_EQ(::stat(native.constData(), &before), 0);
        ASSERT_TRUE(start(QString(), output));
        const UnprivilegedRun run = runUnprivileged([&]() -> QString {
            QStringList faults;
            Dialogs::clearRequests();
            child<QAbstractButton>(window.get(), "pbOk")->click();
            // The test's Settings folder is root's.
            if (!atMostTheWindowStateNotSaved())
                faults << "refused: " + dialogTexts().join('|');
            return faults.join('\n');
        });
        if (!run.ran)
            GTEST_SKIP() << run.report.toStdString();
        EXPECT_EQ(run.report.toStdString(), "");
        const QByteArray written = readBytes(output);
        EXPECT_TRUE(written.startsWith("<PLUGINS_GUI_TASK>\n") && written.endsWith("</PLUGINS_GUI_TASK>\n"))
            << written.left(200).toStdString();
        struct stat after;
        ASSERT_EQ(::stat(native.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(after.st_mode & 07777, f.fileMode);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList("task.xml"));

        // The colleague over the user's file.
        ASSERT_EQ(::chown(native.constData(), kNobody, kNobodysGroup), 0);
        ASSERT_TRUE(start(QString(), output));
        Dialogs::clearRequests();
        EXPECT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
        EXPECT_TRUE(readBytes(output).endsWith("</PLUGINS_GUI_TASK>\n"));
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList("task.xml"));
    }
}

// A file too large to travel inside the task is named before anything is
// written: Cancel keeps the job open and the output as it was; Continue
// writes the task with that file named by its path only, the others
// embedded.
TEST_F(OkButton, FilesLeftOutOfTheTaskAreNamedBeforeWriting)
{
    const QString output = dir.write("out/task.xml", "previous job\n");
    const QByteArray frame("frame bytes");
    const QString framePath = dir.write("frame.png", frame);
    const QString huge = dir.file("huge.png");
    {
        QFile file(huge); // sparse: never read
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxEmbeddedFileBytes + 1));
    }
    ASSERT_TRUE(start(QString(), output));
    CProfile *profile = window->task->profile.get();
    profile->overlay_enabled = true;
    profile->overlay.overlayfile = huge;
    profile->lead_trail_enabled = true;
    profile->lead_trail.type = s_filter_lead_trail::TYPE_USER_FRAME;
    profile->lead_trail.userframe = framePath;
    const QString warning = "Warning: A task file carries at most 256 MiB of LUT, frame and overlay files, none of "
                            "them larger than 256 MiB. These files are named by their path only where they are used "
                            "beyond that, and the export must find them there:\n"
                            + huge;

    Dialogs::queueIndex(1); // Cancel
    EXPECT_EQ(press("pbOk"), kStillOpen);
    ASSERT_EQ(Dialogs::requests().size(), 1);
    EXPECT_EQ(Dialogs::requests()[0].kind, Dialogs::Question);
    EXPECT_EQ(Dialogs::requests()[0].title, "Vantor");
    EXPECT_EQ(Dialogs::requests()[0].text.toStdString(), warning.toStdString());
    EXPECT_EQ(readBytes(output), QByteArray("previous job\n"));

    Dialogs::clearRequests();
    Dialogs::queueIndex(0); // Continue
    EXPECT_EQ(press("pbOk"), 0);
    EXPECT_EQ(dialogTexts(), QStringList{warning});
    const QByteArray written = readBytes(output);
    EXPECT_TRUE(written.contains("<OVERLAYFILE>" + huge.toUtf8() + "</OVERLAYFILE>\n</Overlay>\n"));
    EXPECT_TRUE(written.contains("<USERFRAME_EXTRA_DATA>" + frame.toBase64() + "</USERFRAME_EXTRA_DATA>\n"));
}

TEST_F(OkButton, OkStoresTheWindowStateBesideTheSettingsAsLoaded)
{
    // A store naming another Settings folder: the state is read from and
    // written to that folder.
    const QString settings = dir.file("my-settings");
    QDir().mkpath(settings);
    storeKey("Settings", settings);
    {
        QSettings state(settings + "/Lumora Editor.ini", QSettings::IniFormat);
        state.setValue("MainWindow_windowSize", QSize(700, 500));
        state.setValue("MainWindow_qsLastSubtitleFile", "/subs/last.xml");
    }
    ASSERT_TRUE(start(QString(), outputPath()));
    EXPECT_EQ(window->size(), QSize(700, 500));
    EXPECT_EQ(window->lastSubtitleFile(), "/subs/last.xml");
    window->resize(720, 540);
    ASSERT_EQ(press("pbOk"), 0);
    window.reset();
    QSettings state(settings + "/Lumora Editor.ini", QSettings::IniFormat);
    EXPECT_EQ(state.value("MainWindow_windowSize").toSize(), QSize(720, 540));
    EXPECT_FALSE(state.value("MainWindow_geometry").toByteArray().isEmpty());
    EXPECT_FALSE(state.value("MainWindow_serverCertDir").toString().isEmpty());
}

class JobStart : public OkButton
{};

TEST_F(JobStart, MissingDatabaseFolderStopsTheJob)
{
    struct Case {
        const char *key;
        const char *blocked; // a plain file in place of this folder
        const char *message;
        bool kdmsChecked;
    } const cases[] = {
        {"Kdms", "", "%1 database folder cannot be found", false},
        {"Certs", "", "%1 database folder cannot be found", true},
        {"Kdms", "/DB", "Cannot create default database folder %1", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + c.blocked);
        SetUp();
        // A plain file where a folder should be: the store loads, the
        // folder is not there.
        const QString folder = dir.file(QString("case%1/%2").arg(++n).arg(c.key));
        storeKey(c.key, folder);
        const QString notAFolder = dir.write(folder + c.blocked, "x");
        EXPECT_FALSE(start(QString(), outputPath()));
        EXPECT_EQ(dialogTexts(), QStringList{QString(c.message).arg(notAFolder)});
        EXPECT_EQ(Dialogs::requests().value(0).kind, Dialogs::Critical);
        EXPECT_EQ(Dialogs::requests().value(0).title, "Vantor");
        EXPECT_EQ(window->outputFile(), outputPath());
        EXPECT_EQ(QFileInfo(g_settings.getKdmsFolder() + "/DB").isDir(), c.kdmsChecked);
    }
}

// The certificate folders kept in the state file: a server folder counts only
// with its database index, a signer folder only where it is a folder; one
// that does not count is named in the box the job starts with, and the Certs
// folder takes its place. The task file names the folders used, and a job
// that ends, with Cancel or by closing its window as well, stores them again.
TEST_F(JobStart, CertificateFoldersFromTheStateFile)
{
    ASSERT_TRUE(start(QString(), outputPath())); // first run: no state file
    // 1024x768, within the test's 800x600 screen: as large as leaves room
    // for a window manager's frame (8 pixels at the sides and below, 40
    // above).
    EXPECT_EQ(window->size(), QSize(784, 552));
    EXPECT_TRUE(window->lastSubtitleFile().isEmpty());
    EXPECT_EQ(window->task->serverCertDir, g_settings.getCertsFolder());
    EXPECT_EQ(window->task->signerCertDir, g_settings.getCertsFolder());
    EXPECT_EQ(dialogTexts(), QStringList());
    window.reset();

    const QString certs = g_settings.getCertsFolder();
    const QString indexed = dir.file("indexed");
    dir.write("indexed/DB/serCrt_db_content.xml", "<DB/>");
    const QString withoutIndex = dir.file("plain");
    QDir().mkpath(withoutIndex + "/DB");
    const QString signer = dir.file("signer");
    QDir().mkpath(signer);
    const QString missingSigner = dir.file("no-such-signer");
    const QString told = "Warning: The job cannot use these certificate folders:\n";
    const QString noDatabase = "Certificate database folder " + withoutIndex
                               + " of the last job holds no certificate database; the job uses " + certs + " instead.";
    const QString noSigner = "Signer certificate folder " + missingSigner
                             + " of the last job cannot be found; the job uses " + certs + " instead.";
    enum class End { Cancel, Close };
    const struct {
        QString stored;
        QString used;
        QString storedSigner;
        QString usedSigner;
        QStringList boxes;
        End end;
    } cases[] = {{indexed, indexed, signer, signer, {}, End::Cancel},
                 {certs, certs, missingSigner, certs, {told + noSigner}, End::Cancel},
                 {withoutIndex, certs, missingSigner, certs, {told + noDatabase + "\n" + noSigner}, End::Cancel},
                 {withoutIndex, certs, signer, signer, {told + noDatabase}, End::Close}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString() + ", " + c.storedSigner.toStdString()
                     + (c.end == End::Close ? " (window closed)" : " (Cancel)"));
        {
            QSettings state(mainWindowStateFile(), QSettings::IniFormat);
            state.setValue("MainWindow_serverCertDir", c.stored);
            state.setValue("MainWindow_signerCertDir", c.storedSigner);
        }
        Dialogs::clearRequests();
        ASSERT_TRUE(start(QString(), outputPath()));
        EXPECT_EQ(dialogTexts(), c.boxes);
        EXPECT_EQ(window->task->serverCertDir, c.used);
        EXPECT_EQ(window->task->signerCertDir, c.usedSigner);
        const QString xml = window->taskXml();
        EXPECT_TRUE(xml.contains("<SERVER_CERT_DIR>" + c.used + "</SERVER_CERT_DIR>\n"));
        EXPECT_TRUE(xml.contains("<SIGNER_CERT_DIR>" + c.usedSigner + "</SIGNER_CERT_DIR>\n"));
        EXPECT_EQ(c.end == End::Close ? run([this] { window->close(); }) : press("pbCancel"), -1);
        window.reset();
        QSettings state(mainWindowStateFile(), QSettings::IniFormat);
        EXPECT_EQ(state.value("MainWindow_serverCertDir").toString().toStdString(), c.used.toStdString());
        EXPECT_EQ(state.value("MainWindow_signerCertDir").toString(), c.usedSigner);
    }
}

TEST_F(JobStart, MissingDbSubFoldersAreCreatedSilently)
{
    ASSERT_TRUE(start(QString(), outputPath()));
    window.reset();
    QDir(g_settings.getKdmsFolder() + "/DB").removeRecursively();
    QDir(g_settings.getCertsFolder() + "/DB").removeRecursively();
    Dialogs::clearRequests();
    ASSERT_TRUE(start(QString(), outputPath()));
    EXPECT_TRUE(QFileInfo(g_settings.getKdmsFolder() + "/DB").isDir());
    EXPECT_TRUE(QFileInfo(g_settings.getCertsFolder() + "/DB").isDir());
    EXPECT_TRUE(Dialogs::requests().isEmpty());
}

TEST_F(JobStart, UnreadableInputIsReportedAndTheJobStartsFromDefaults)
{
    const QString inputs[] = {dir.file("no-such-task.xml"), dir.write("broken.xml", "<PLUGINS_GUI_TASK><MODE>"),
                              dir.write("other.xml", "<PROFILE_V2><NAME>x</NAME></PROFILE_V2>")};
    for (const QString &input : inputs) {
        SCOPED_TRACE(input.toStdString());
        Dialogs::clearRequests();
        ASSERT_TRUE(start(input, outputPath()));
        ASSERT_EQ(Dialogs::requests().size(), 1);
        EXPECT_EQ(Dialogs::requests()[0].kind, Dialogs::Warning);
        EXPECT_TRUE(Dialogs::requests()[0].text.contains(input));
        EXPECT_EQ(w<QLineEdit>("leAnnotationText")->text(), "Generated by Vantor Version 1.2.5");
        EXPECT_EQ(w<QComboBox>("cbFormat")->currentText(), "JP2K FOR DCINEMA");
    }
}

} // namespace
