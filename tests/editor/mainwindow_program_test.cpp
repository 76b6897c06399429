// The real program: a job whose database folder is missing (the message,
// status 255 and no output), and jobs that end with OK pressed in the window
// (what the host sees on the output path and on the standard channels).
#include "program_run.h"

#include "certificates/dbcontent.h"
#include "colour_job.h"
#include "profiles/profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A job whose colour filter uses the LUT file at `lut` for R, G and B, as a
// task written on the machine that has the file carries it: its path and
// its data.
QByteArray jobWithLut(const QString &lut)
{
    CProfile profile(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    useOneLutFile(profile, lut, 16);
    return QByteArray(kJob).replace("</PLUGINS_GUI_TASK>", profile.toXml(true).toUtf8() + "</PLUGINS_GUI_TASK>");
}

// The text of the first leaf element `name` of a task.
QString leaf(const QByteArray &task, const QByteArray &name)
{
    const int start = task.indexOf("<" + name + ">") + name.size() + 2;
    return QString::fromUtf8(task.mid(start, task.indexOf("</" + name + ">") - start));
}

// The job of kJob with its certificate folders named in the task.
QByteArray jobWithCertFolders(const QString &database, const QString &signer)
{
    QByteArray folders = "<PREFERENCES>\n<SERVER_CERT_DIR>" + QFile::encodeName(database) + "</SERVER_CERT_DIR>\n";
    if (!signer.isEmpty())
        folders += "<SIGNER_CERT_DIR>" + QFile::encodeName(signer) + "</SIGNER_CERT_DIR>\n";
    return QByteArray(kJob).replace("<CPL_TITLE>", folders + "</PREFERENCES>\n<CPL_TITLE>");
}

// The Certs folder of a program's home, as the default settings place it.
QString certsFolderOf(const Program &program)
{
    return program.home().file("Korvel Vantor/Certs");
}

} // namespace

TEST(MainWindowProgram, MissingKdmsFolderEndsTheJobWithItsMessage)
{
    Program program;
    const TempDir &home = program.home();
    const QString notAFolder = home.write("kdms-is-a-file", "x");
    {
        QSettings store(home.file(".config/KorvelLabs/Vantor.conf"), QSettings::IniFormat);
        store.setValue("lumora_settings/Kdms", notAFolder);
    }

    const QString output = home.file("task.xml");
    program.start({"Compressor", "no-file", output});
    EXPECT_EQ(program.finish(), 255);
    const QString err = QString::fromLocal8Bit(program.err());
    EXPECT_TRUE(err.contains("[dialog critical] Vantor: " + notAFolder + " database folder cannot be found"))
        << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
}

// A job accepted with OK: status 0, the task file, and not one byte on
// standard output or standard error.
TEST(MainWindowProgram, AnAcceptedJobWritesItsTaskFileAndPrintsNothing)
{
    Program program("pbOk");
    const QString input = program.home().write("job.xml", kJob);
    const QString output = program.home().file("task.xml");
    program.start({"Compressor", input, output});
    EXPECT_EQ(program.finish(), 0);
    EXPECT_EQ(program.out().toStdString(), "");
    EXPECT_EQ(withoutPlatformNotices(program.err()).toStdString(), "");
    EXPECT_TRUE(isTaskDocument(contentOf(output)));
    EXPECT_TRUE(contentOf(output).contains("\nBits per sample: 24\n"));
}

// Timed text the task names but the program cannot use is named at start, in
// one box, each file once, as it was looked for (a relative path resolved),
// with its reason, before OK writes the job without it; the rest of the
// job's timed text is kept.
TEST(MainWindowProgram, TimedTextLeftOutAtStartIsNamedWithItsReason)
{
    Program program("pbOk");
    const TempDir &home = program.home();
    const QString good = home.write("subs/good.xml", "<DCSubtitle Version=\"1.0\"><SubtitleID>3f0e2c1a-5b6d-4e7f-8a9b-"
                                                     "0c1d2e3f4a5b</SubtitleID></DCSubtitle>\n");
    const QString broken = home.write("subs/broken.xml", "<DCSubtitle>\n<SubtitleID>x</SubtitleID>\n");
    const auto sub = [](const QString &file, int pos) {
        return "<SUB>\n<FILE>" + file.toUtf8() + "</FILE>\n<POS>" + QByteArray::number(pos)
               + "</POS>\n<TYPE>Subtitle</TYPE>\n</SUB>\n";
    };
    const QByteArray job =
        QByteArray(kJob).replace("</PLUGINS_GUI_TASK>", "<SUBS>\n" + sub("subs/moved.xml", 0) + sub(broken, 0)
                                                            + sub(good, 0) + "</SUBS>\n</PLUGINS_GUI_TASK>");
    const QString output = home.file("task.xml");
    program.start({"Compressor", home.write("job.xml", job), output});
    EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(withoutPlatformNotices(program.err())).toStdString(),
              ("[dialog warning] Vantor: Warning: These timed-text files of the task cannot be used and are left out; "
               "OK writes the job without them:\n"
               + QDir::current().absoluteFilePath("subs/moved.xml")
               + ": cannot be read: No such file or directory\nError: Unable to parse xml file " + broken
               + " (line 3: no element found)\n")
                  .toStdString());
    EXPECT_TRUE(contentOf(output).contains("<FILE>" + good.toUtf8() + "</FILE>")) << contentOf(output).toStdString();
}

// A job from another machine whose colour filter names a LUT file that is
// not at its path here (the task carries the path and the file's data): the
// file is named when the job opens, and OK's refusal names it again under
// its first line. Cancel then leaves the output path as it was.
TEST(MainWindowProgram, AJobWhoseLutFileIsGoneNamesItWhenItOpensAndAtOk)
{
    Program program("pbOk+pbCancel");
    const TempDir &home = program.home();
    const QString lut = home.write("luts/look.csv", QByteArray("0\n4095\n").repeated(256));
    const QByteArray job = jobWithLut(lut);
    ASSERT_TRUE(job.contains("<CSV_EXTRA_DATA>"));
    ASSERT_TRUE(QFile::remove(lut));
    const QString output = home.file("task.xml");
    program.start({"Compressor", home.write("job.xml", job), output});
    EXPECT_EQ(program.finish(), 255) << program.err().toStdString();
    const QString named = "LUT file of the RGB tab: " + lut + " cannot be found.";
    EXPECT_EQ(QString::fromLocal8Bit(withoutPlatformNotices(program.err())).toStdString(),
              ("[dialog warning] Vantor: Warning: The colour filter of the task names LUT files that cannot be used; "
               "OK refuses the job until the Color page names LUT files that can be used:\n"
               + named + "\n[dialog critical] Lumora Editor: Error: Color filter is invalid. Please check settings\n"
               + named + "\n")
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(output));
}

// A job from another machine whose LUT file is here but cannot be read: its
// user may not read the file, or not enter a folder on its way, or the file
// is larger than a LUT file can be. The field keeps the path, as for a file
// that is gone: the file is named with its reason when the job opens and
// under OK's refusal; once it is mended, OK takes the file and writes the job
// with it. A file whose name is no CSV file's is not taken, readable or not,
// and OK takes it neither before nor after its permission is mended.
TEST(MainWindowProgram, ALutFileThatCannotBeReadKeepsItsPathAndIsNamedWithItsReason)
{
    const qint64 kOverLutSize = (qint64(16) << 20) + 1;
    struct Case {
        const char *what;
        const char *file;
        const char *closed; // made mode 000, or nullptr
        bool oversized;     // made one byte longer than a LUT file can be
        const char *atStart;
        const char *atOk;
        bool takenOnceMended;
    } const cases[] = {
        {"a file he may not read", "luts/look.csv", "luts/look.csv", false, "cannot be opened (Permission denied).",
         "cannot be opened (Permission denied).", true},
        {"a folder on its way he may not enter", "luts/look.csv", "luts", false,
         "cannot be opened (Permission denied).", "cannot be opened (Permission denied).", true},
        {"a file larger than a LUT file can be", "luts/look.csv", nullptr, true,
         "cannot be opened (larger than 16 MiB).", "cannot be opened (larger than 16 MiB).", true},
        {"a text file he may not read", "luts/look.txt", "luts/look.txt", false, "is not a csv LUT file.", nullptr,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Program program("pbOk");
        const TempDir &home = program.home();
        program.start({"-init"});
        ASSERT_EQ(program.finish(), 0) << program.err().toStdString();
        const QByteArray entries = QByteArray("0\n4095\n").repeated(256);
        const QString lut = home.write(c.file, entries);
        const QString input = home.write("job.xml", jobWithLut(lut));
        const QString output = home.file("task.xml");
        ASSERT_TRUE(giveToUnprivileged(home.path()));
        const QByteArray lutPath = QFile::encodeName(lut);
        const QByteArray closedPath = c.closed ? QFile::encodeName(home.file(c.closed)) : QByteArray();
        struct stat opened;
        if (c.closed) {
            ASSERT_EQ(::stat(closedPath.constData(), &opened), 0);
            ASSERT_EQ(::chmod(closedPath.constData(), 0), 0);
        }
        if (c.oversized) {
            ASSERT_EQ(::truncate(lutPath.constData(), kOverLutSize), 0);
        }
        program.limitFileSize(0);
        program.forgetOutput();
        program.pressWhenAsked();
        home.write("press", "pbOk");
        program.start({"Compressor", input, output});
        const QString place = "LUT file of the RGB tab: ";
        const QString named = place + lut + " " + c.atStart;
        const QString refused = place + (c.atOk ? lut + " " + c.atOk : QStringLiteral("no file is chosen."));
        const QString refusal = "[dialog critical] Lumora Editor: Error: Color filter is invalid. Please check "
                                "settings\n"
                                + refused + "\n";
        // A box's text is written whole, at once.
        const bool wasRefused = program.waitForError("[dialog critical] Lumora Editor: ");
        if (c.closed)
            ::chmod(closedPath.constData(), opened.st_mode & 07777);
        if (c.oversized)
            ::truncate(lutPath.constData(), entries.size());
        if (!wasRefused || !program.err().contains(refusal.toLocal8Bit())) {
            program.finishNow();
            ADD_FAILURE() << "OK's refusal does not name the file: " << program.err().toStdString();
            continue;
        }
        QString expected = "[dialog warning] Vantor: Warning: The colour filter of the task names LUT files that "
                           "cannot be used; OK refuses the job until the Color page names LUT files that can be "
                           "used:\n"
                           + named + "\n" + refusal;
        if (c.takenOnceMended) {
            home.write("press", "");
            EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
            EXPECT_TRUE(contentOf(output).contains("<CSV_FILE>" + lut.toUtf8() + "</CSV_FILE>"))
                << contentOf(output).toStdString();
        } else {
            // OK once more with the file readable, then Cancel.
            expected += refusal;
            if (program.ask("pbOk") && program.waitForError(refusal.toLocal8Bit(), 2))
                program.ask("pbCancel");
            EXPECT_EQ(program.finish(), 255) << program.err().toStdString();
            EXPECT_FALSE(QFileInfo::exists(output));
        }
        EXPECT_EQ(QString::fromLocal8Bit(withoutPlatformNotices(program.err())).toStdString(), expected.toStdString());
    }
}

// A link at the output path is replaced by the task file, wherever it
// points; what it points at stays as it was.
TEST(MainWindowProgram, OkReplacesALinkAtTheOutputPathAndLeavesItsTarget)
{
    struct Case {
        const char *name;
        const char *target; // relative to the link's folder, as a host may make it
    } const cases[] = {
        {"dangling", "../b/elsewhere.xml"},
        {"to a file", "../b/job.xml"},
        {"to a folder", "../b"},
    };
    std::vector<std::unique_ptr<Program>> programs;
    for (const Case &c : cases) {
        programs.emplace_back(new Program("pbOk"));
        const TempDir &home = programs.back()->home();
        home.write("b/job.xml", "the other job\n");
        QDir().mkpath(home.file("a"));
        ASSERT_TRUE(QFile::link(c.target, home.file("a/out.xml")));
        programs.back()->start({"Compressor", home.write("job.xml", kJob), home.file("a/out.xml")});
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Program &program = *programs[i];
        const TempDir &home = program.home();
        EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
        EXPECT_TRUE(isRegularFile(home.file("a/out.xml")));
        EXPECT_TRUE(isTaskDocument(contentOf(home.file("a/out.xml"))));
        EXPECT_EQ(QDir(home.file("b")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList("job.xml"));
        EXPECT_EQ(contentOf(home.file("b/job.xml")), QByteArray("the other job\n"));
        EXPECT_EQ(QDir(home.file("a")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList("out.xml"));
    }
}

// A file-size limit below the task's size, as a shell's "ulimit -f 1" sets it
// for a normal user, with SIGXFSZ at its default: OK in a folder that takes
// no new file shows why it failed, the window stays, and the old task file
// stays whole.
TEST(MainWindowProgram, AFileSizeLimitFailsOkWithItsMessageAndKeepsTheOldTask)
{
    Program program("pbOk");
    const TempDir &home = program.home();
    // The home is set up first, so that starting the job writes nothing.
    program.start({"-init"});
    ASSERT_EQ(program.finish(), 0) << program.err().toStdString();
    const QString input = home.write("job.xml", kJob);
    const QByteArray old =
        "<PLUGINS_GUI_TASK>\n<DESCRIPTION>" + QByteArray(3000, 'o') + "</DESCRIPTION>\n" + kJob.mid(19);
    const QString output = home.write("out/task.xml", old);
    ASSERT_TRUE(giveToUnprivileged(home.path()));
    const QString folder = home.file("out");
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    program.limitFileSize(1024);
    program.start({"Compressor", input, output});
    const bool shown = program.waitForError("[dialog critical] Vantor: Error: Failed to write settings file "
                                            + output.toLocal8Bit() + " (File too large).");
    const bool running = program.running();
    const QString ended = running ? QString() : program.exitText();
    program.finishNow();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(shown && running) << ended.toStdString() << "\n" << program.err().toStdString();
    const QByteArray after = contentOf(output);
    EXPECT_TRUE(after == old) << after.size() << " bytes, starting " << after.left(120).toStdString();
}

// Settings locks left empty by a writer that was killed, kept young so that
// their age cannot tell they are dead: the job starts (the store has a key
// to write) and OK writes the task file without waiting for them.
TEST(MainWindowProgram, EmptySettingsLocksDoNotHoldTheJob)
{
    Program program("pbOk");
    const TempDir &home = program.home();
    program.start({"-init"});
    ASSERT_EQ(program.finish(), 0) << program.err().toStdString();
    const QString store = home.file(".config/KorvelLabs/Vantor.conf");
    QSettings(store, QSettings::IniFormat).remove("lumora_settings/Validity");
    const QStringList locks = {home.write(".config/KorvelLabs/Vantor.conf.lock", ""),
                               home.write("Korvel Vantor/Settings/Lumora Editor.ini.lock", "")};
    const QString output = home.file("task.xml");
    program.start({"Compressor", home.write("job.xml", kJob), output});
    const auto keepYoung = [&] {
        for (const QString &lock : locks)
            ::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), nullptr, 0);
    };
    EXPECT_EQ(program.finish(keepYoung), 0) << program.err().toStdString();
    EXPECT_TRUE(isTaskDocument(contentOf(output)));
    EXPECT_TRUE(QSettings(store, QSettings::IniFormat).contains("lumora_settings/Validity"));
}

// The lock text of a process of this host that has ended, as QSettings
// writes it.
QByteArray deadLockText()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return "4194305\nLumoraEditor\n" + QByteArray(host) + "\n";
}

// The settings store with a key the start has to write, and the window's
// state file, in a home set up by "-init" and handed to a normal user.
struct SettingsHome {
    QString store;
    QString state;
};

SettingsHome prepareSettingsHome(Program &program, const QByteArray &filler = QByteArray())
{
    const TempDir &home = program.home();
    program.start({"-init"});
    EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
    SettingsHome files{home.file(".config/KorvelLabs/Vantor.conf"),
                       home.file("Korvel Vantor/Settings/Lumora Editor.ini")};
    {
        QSettings store(files.store, QSettings::IniFormat);
        store.remove("lumora_settings/Validity");
        if (!filler.isEmpty())
            store.setValue("lumora_settings/Filler", filler);
        QSettings state(files.state, QSettings::IniFormat);
        state.setValue("MainWindow_qsLastSubtitleFile", "/jobs/reel1.xml");
        if (!filler.isEmpty())
            state.setValue("Filler", filler);
    }
    EXPECT_TRUE(giveToUnprivileged(home.path()));
    return files;
}

QStringList hiddenEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A file-size limit below the settings files' size, as "ulimit -f" sets it
// for a normal user, with SIGXFSZ at its default: the start cannot write the
// store's missing key, and OK can write neither the window state nor the
// certificate page's layout. The files keep every byte, each failure is
// told (OK's in its box), and the job still ends with its task; so too when
// the files are kept elsewhere, with a link at their paths, which stay.
TEST(MainWindowProgram, AFileSizeLimitLeavesTheSettingsFilesWhole)
{
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked files" : "files");
        Program program("pbOk");
        const QByteArray filler(96 * 1024, 'f');
        const SettingsHome files = prepareSettingsHome(program, filler);
        const QString page = program.home().file("Korvel Vantor/Settings/Lumora.ini");
        QSettings(page, QSettings::IniFormat).setValue("Filler", filler);
        // Where the files' text is: the files themselves, or the files their
        // links name.
        QStringList texts = {files.store, files.state, page};
        if (linked) {
            for (QString &text : texts) {
                const QString elsewhere = program.home().file("dotfiles/" + QFileInfo(text).fileName());
                QDir().mkpath(program.home().file("dotfiles"));
                ASSERT_TRUE(QFile::rename(text, elsewhere));
                ASSERT_TRUE(QFile::link(elsewhere, text));
                text = elsewhere;
            }
        }
        ASSERT_TRUE(giveToUnprivileged(program.home().path()));
        QList<QByteArray> before;
        for (const QString &text : texts)
            before << contentOf(text);
        const QString output = program.home().file("task.xml");
        program.limitFileSize(64 * 1024);
        program.start({"Compressor", program.home().write("job.xml", kJob), output});
        EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
        EXPECT_TRUE(isTaskDocument(contentOf(output)));
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(contentOf(texts[i]) == before[i])
                << texts[i].toStdString() << ": " << contentOf(texts[i]).size() << " bytes";
        for (const QString &file : {files.store, files.state, page})
            EXPECT_EQ(QFileInfo(file).isSymLink(), linked);
        const std::string err = program.err().toStdString();
        EXPECT_NE(err.find(("[dialog warning] Vantor: Cannot write settings file " + files.store + " (File too large).")
                               .toStdString()),
                  std::string::npos)
            << err;
        EXPECT_NE(
            err.find(("[dialog warning] Vantor: Warning: The task file was written, but the window state and its "
                      "certificate folders could not be saved in "
                      + files.state + " (File too large).\nCannot write settings file " + page + " (File too large).\n")
                         .toStdString()),
            std::string::npos)
            << err;
        EXPECT_EQ(hiddenEntries(QFileInfo(files.store).path()), QStringList("Vantor.conf"));
        if (linked) {
            EXPECT_EQ(hiddenEntries(program.home().file("dotfiles")),
                      QStringList({"Lumora Editor.ini", "Lumora.ini", "Vantor.conf"}));
        }
    }
}

// The two lock files that two kills in a row leave, on the store and on the
// window's state file: a lock naming a process that has ended and an empty
// ".rmlock" made just after it, kept young so that its age cannot tell it is
// dead. The job starts, writes its key and, on OK, its task and window state.
TEST(MainWindowProgram, TheLocksTwoKillsLeaveDoNotHoldTheJob)
{
    Program program("pbOk");
    const SettingsHome files = prepareSettingsHome(program);
    QStringList young;
    for (const QString &file : {files.store, files.state}) {
        const QString lock = file + ".lock";
        QFile text(lock);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(deadLockText());
        text.close();
        young << lock + ".rmlock";
        QFile(young.last()).open(QIODevice::WriteOnly);
    }
    ASSERT_TRUE(giveToUnprivileged(program.home().path()));
    const QString output = program.home().file("task.xml");
    program.limitFileSize(0);
    program.start({"Compressor", program.home().write("job.xml", kJob), output});
    const auto keepYoung = [&] {
        for (const QString &lock : young)
            ::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), nullptr, 0);
    };
    EXPECT_EQ(program.finish(keepYoung), 0) << program.err().toStdString();
    EXPECT_TRUE(isTaskDocument(contentOf(output)));
    EXPECT_TRUE(QSettings(files.store, QSettings::IniFormat).contains("lumora_settings/Validity"));
    EXPECT_TRUE(QSettings(files.state, QSettings::IniFormat).contains("MainWindow_windowSize"));
    EXPECT_EQ(hiddenEntries(QFileInfo(files.state).path()).filter(".lock"), QStringList());
}

// Lock shapes QSettings waits for without end, on the store and on the
// window's state file, for a normal user: a read-only lock of a process that
// has ended goes like any stale lock; a folder and a dangling link stay, the
// files they lock are not written, and each is named in the one box the job
// starts with.
TEST(MainWindowProgram, NoLockShapeHoldsTheJob)
{
    struct Case {
        const char *name;
        std::function<void(const QString &lock)> make;
        bool written;
    } const cases[] = {
        {"read-only",
         [](const QString &lock) {
             QFile text(lock);
             text.open(QIODevice::WriteOnly);
             text.write(deadLockText());
             text.close();
             QFile::setPermissions(lock, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         },
         true},
        {"a folder", [](const QString &lock) { QDir().mkpath(lock); }, false},
        {"a dangling link", [](const QString &lock) { QFile::link("gone", lock); }, false},
    };
    std::vector<std::unique_ptr<Program>> programs;
    std::vector<SettingsHome> homes;
    for (const Case &c : cases) {
        programs.emplace_back(new Program("pbOk"));
        Program &program = *programs.back();
        homes.push_back(prepareSettingsHome(program));
        for (const QString &file : {homes.back().store, homes.back().state})
            c.make(file + ".lock");
        EXPECT_TRUE(giveToUnprivileged(program.home().path()));
        program.limitFileSize(0);
        program.start({"Compressor", program.home().write("job.xml", kJob), program.home().file("task.xml")});
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Program &program = *programs[i];
        const SettingsHome &files = homes[i];
        EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
        EXPECT_TRUE(isTaskDocument(contentOf(program.home().file("task.xml"))));
        EXPECT_EQ(QSettings(files.store, QSettings::IniFormat).contains("lumora_settings/Validity"), cases[i].written);
        EXPECT_EQ(QSettings(files.state, QSettings::IniFormat).contains("MainWindow_windowSize"), cases[i].written);
        const std::string err = program.err().toStdString();
        QString told = "[dialog warning] Vantor:";
        for (const QString &file : {files.store, files.state})
            told += " Cannot write settings file " + file + " (the lock file " + file
                    + ".lock is not a regular file and is in the way).\n";
        told.replace(".\n Cannot", ".\nCannot");
        EXPECT_EQ(err.find(told.toStdString()) != std::string::npos, !cases[i].written) << err;
        EXPECT_LE(program.err().count("[dialog "), 1) << err;
    }
}

// A task file the program cannot read is named in the warning the job starts
// with, and so is why: the limit it goes beyond, or the line where it is not
// well-formed, bytes that are not text in its encoding included (a task saved
// as Latin-1 by another editor, with no declaration or one that says UTF-8:
// its subtitle is not dropped without a word, the task is refused whole). A
// task whose declaration names its encoding reads right and is written back
// as UTF-8.
TEST(MainWindowProgram, ATaskFileThatCannotBeReadIsRefusedWithItsReason)
{
    // The subtitle's path, with its accents, takes the place of @SUBTITLE@ in
    // the task's own encoding.
    const auto latin1Job = [](const QString &declaration, const QString &title) {
        return (declaration + "<PLUGINS_GUI_TASK>\n<CPL_TITLE>" + title
                + "</CPL_TITLE>\n<CREATOR>Creator</CREATOR>\n<ISSUER>Issuer</ISSUER>\n"
                  "<ANNOTATION_TEXT>Annotation</ANNOTATION_TEXT>\n<SUBS>\n<SUB>\n<FILE>@SUBTITLE@</FILE>\n"
                  "<POS>0</POS>\n<TYPE>Subtitle</TYPE>\n</SUB>\n</SUBS>\n</PLUGINS_GUI_TASK>\n")
            .toLatin1();
    };
    QByteArray attributes;
    QByteArray declarations;
    for (int i = 0; i < 257; ++i)
        attributes += " a" + QByteArray::number(i) + "='1'";
    for (int i = 0; i < 17; ++i)
        declarations += " xmlns:n" + QByteArray::number(i) + "='urn:n'";
    struct Case {
        const char *name;
        QByteArray task;
        const char *reason; // empty: the task is read
    } const cases[] = {
        {"one element with 257 attributes", QByteArray(kJob).replace("<CREATOR>", "<CREATOR" + attributes + ">"),
         "an element with more than 256 attributes"},
        {"a parameter-entity reference", "<!DOCTYPE PLUGINS_GUI_TASK [\n<!ENTITY % p ''>\n%p;\n]>\n" + kJob,
         "a document type referencing a parameter entity"},
        {"17 prefixed namespace declarations in scope",
         QByteArray(kJob).replace("<PLUGINS_GUI_TASK>", "<PLUGINS_GUI_TASK" + declarations + ">"),
         "more than 16 prefixed namespace declarations in scope"},
        {"Latin-1 without a declaration", latin1Job(QString(), "Tides"),
         "not well-formed XML at line 8: bytes not valid in UTF-8"},
        {"Latin-1 declared as UTF-8", latin1Job("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "Tides"),
         "not well-formed XML at line 9: bytes not valid in UTF-8"},
        {"Latin-1 declared as such", latin1Job("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "Mar\u00e9e"), ""},
    };
    std::vector<std::unique_ptr<Program>> programs;
    for (const Case &c : cases) {
        programs.emplace_back(new Program(*c.reason ? "pbCancel" : "pbOk"));
        const TempDir &home = programs.back()->home();
        const QString subtitle = home.write("Sous-titres \u00e9t\u00e9/reel.xml",
                                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DCSubtitle Version=\"1.0\">\n"
                                            "<SubtitleID>3f0e2c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b</SubtitleID>\n"
                                            "</DCSubtitle>\n");
        const QByteArray task = QByteArray(c.task).replace("@SUBTITLE@", subtitle.toLatin1());
        programs.back()->start({"Compressor", home.write("job.xml", task), home.file("task.xml")});
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Program &program = *programs[i];
        const TempDir &home = program.home();
        if (*cases[i].reason) {
            EXPECT_EQ(program.finish(), 255);
            EXPECT_EQ(QString::fromLocal8Bit(withoutPlatformNotices(program.err())).toStdString(),
                      ("[dialog warning] Vantor: Warning: Cannot read the task file " + home.file("job.xml") + " ("
                       + cases[i].reason + "). The job starts from the default settings.\n")
                          .toStdString());
            EXPECT_FALSE(QFileInfo::exists(home.file("task.xml")));
        } else {
            EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
            EXPECT_EQ(withoutPlatformNotices(program.err()).toStdString(), "");
            const QString written = QString::fromUtf8(contentOf(home.file("task.xml")));
            EXPECT_TRUE(written.contains("<CPL_TITLE>Mar\u00e9e</CPL_TITLE>")) << written.toStdString();
            EXPECT_TRUE(written.contains("<FILE>" + home.file("Sous-titres \u00e9t\u00e9/reel.xml") + "</FILE>"))
                << written.toStdString();
        }
    }
}

// A task written on another machine names certificate folders this one
// lacks: the first box names each with the folder the job uses instead, and
// OK writes those.
TEST(MainWindowProgram, ATaskWhoseCertificateFoldersAreMissingNamesThemAndTheFoldersUsed)
{
    Program program("pbOk");
    const TempDir &home = program.home();
    const QByteArray job = QByteArray(kJob).replace(
        "<CPL_TITLE>", "<PREFERENCES>\n<SERVER_CERT_DIR>/Volumes/Elsewhere/Certs</SERVER_CERT_DIR>\n"
                       "<SIGNER_CERT_DIR>/Volumes/Elsewhere/Signer</SIGNER_CERT_DIR>\n</PREFERENCES>\n<CPL_TITLE>");
    const QString output = home.file("task.xml");
    program.start({"Compressor", home.write("job.xml", job), output});
    EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
    const QByteArray task = contentOf(output);
    const QString certs = leaf(task, "SERVER_CERT_DIR");
    EXPECT_TRUE(certs.startsWith(home.path())) << task.toStdString();
    EXPECT_EQ(leaf(task, "SIGNER_CERT_DIR"), certs);
    EXPECT_EQ(QString::fromLocal8Bit(withoutPlatformNotices(program.err())).toStdString(),
              ("[dialog warning] Vantor: Warning: The job cannot use these certificate folders:\n"
               "Certificate database folder /Volumes/Elsewhere/Certs (SERVER_CERT_DIR) cannot be found; the job uses "
               + certs
               + " instead.\nSigner certificate folder /Volumes/Elsewhere/Signer (SIGNER_CERT_DIR) cannot be found; "
                 "the job uses "
               + certs + " instead.\n")
                  .toStdString());
}

// A job run with its certificate database and signer folders on a stick
// (its task names them); the stick is gone for the next job, one without a
// task: its first box names the two folders the last job left, each with the
// folder the job uses in its place, and OK writes those.
TEST(MainWindowProgram, FoldersOfTheLastJobThatAreGoneAreNamedWithTheFoldersUsed)
{
    Program program("pbOk");
    const TempDir &home = program.home();
    const QString stick = home.file("stick");
    QDir().mkpath(stick + "/Certs/DB");
    QDir().mkpath(stick + "/Signer");
    ASSERT_TRUE(CDbContent(false, stick + "/Certs/DB", true).write_index({}));
    const QString output = home.file("task.xml");
    program.start(
        {"Compressor", home.write("job.xml", jobWithCertFolders(stick + "/Certs", stick + "/Signer")), output});
    ASSERT_EQ(program.finish(), 0) << program.err().toStdString();
    ASSERT_EQ(leaf(contentOf(output), "SIGNER_CERT_DIR"), stick + "/Signer");

    ASSERT_TRUE(QDir(stick).removeRecursively());
    program.forgetOutput();
    program.start({"Compressor", "no-file", output});
    EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
    const QString certs = certsFolderOf(program);
    EXPECT_EQ(QString::fromLocal8Bit(withoutPlatformNotices(program.err())).toStdString(),
              ("[dialog warning] Vantor: Warning: The job cannot use these certificate folders:\n"
               "Certificate database folder "
               + stick + "/Certs of the last job cannot be found; the job uses " + certs
               + " instead.\nSigner certificate folder " + stick
               + "/Signer of the last job cannot be found; the job "
                 "uses "
               + certs + " instead.\n")
                  .toStdString());
    const QByteArray task = contentOf(output);
    EXPECT_EQ(leaf(task, "SERVER_CERT_DIR"), certs) << task.toStdString();
    EXPECT_EQ(leaf(task, "SIGNER_CERT_DIR"), certs) << task.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stick));
}

// A task whose certificate database folder is there but holds no database
// (an empty folder, a colleague's before its first certificate): the first
// box names it with the folder the job uses instead, OK writes that one, and
// nothing is made in the empty folder.
TEST(MainWindowProgram, ATaskFolderWithoutADatabaseIsNamedWithTheFolderUsed)
{
    Program program("pbOk");
    const TempDir &home = program.home();
    const QString empty = home.file("empty certificates");
    QDir().mkpath(empty);
    const QString output = home.file("task.xml");
    program.start({"Compressor", home.write("job.xml", jobWithCertFolders(empty, QString())), output});
    EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
    const QString certs = certsFolderOf(program);
    EXPECT_EQ(QString::fromLocal8Bit(withoutPlatformNotices(program.err())).toStdString(),
              ("[dialog warning] Vantor: Warning: The job cannot use these certificate folders:\n"
               "Certificate database folder "
               + empty + " (SERVER_CERT_DIR) holds no certificate database; the job uses " + certs + " instead.\n")
                  .toStdString());
    EXPECT_EQ(leaf(contentOf(output), "SERVER_CERT_DIR"), certs);
    EXPECT_TRUE(QDir(empty).isEmpty());
}
