// The real program, run by a normal user, and every settings file it reads or
// writes: the store, the window's state, the certificate pages', the colour
// page's and the naming dialog's files, and the organisation's file beside
// the store. Each job starts (the store has a key to write), opens the naming
// dialog and accepts it, and ends with OK, so that every one of them is read
// and written.
#include "program_run.h"
#include "sibling_settings.h"

#include "app/base/settings_file.h"
#include "certificates/dbcontent.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QUrl>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The buttons of a job that writes every settings file: the naming dialog
// opened and accepted, then OK.
const char *const kEveryFileJob = "pbEditWithDcnc+pb_ok+pbOk";

struct SettingsPath {
    const char *name;
    QString path;
    bool read;    // the program reads it (the organisation's file it never opens)
    bool written; // the program writes it in such a job
};

// The settings files of the home a program runs in.
std::vector<SettingsPath> settingsFiles(const TempDir &home)
{
    const QString settings = home.file("Korvel Vantor/Settings/");
    return {
        {"the store", home.file(".config/KorvelLabs/Vantor.conf"), true, true},
        {"the organisation's file", home.file(".config/KorvelLabs.conf"), false, false},
        {"the window state", settings + "Lumora Editor.ini", true, true},
        {"the certificate pages' file", settings + "Lumora.ini", true, true},
        {"the colour page's file", settings + "Export Conversion Color Effect.ini", true, true},
        {"the naming dialog's file", settings + "Vantor_naming_convention.ini", true, true},
    };
}

// A home set up by "-init" (as root) whose store lacks a key, so that the
// job's start writes it; `shape` then makes what the test needs at each
// settings file, and the home is handed to the normal user the job runs as.
void prepareHome(Program &program, const std::function<void(const SettingsPath &)> &shape)
{
    program.start({"-init"});
    EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
    const std::vector<SettingsPath> files = settingsFiles(program.home());
    QSettings(files.front().path, QSettings::IniFormat).remove("lumora_settings/Validity");
    for (const SettingsPath &file : files)
        shape(file);
    EXPECT_TRUE(giveToUnprivileged(program.home().path()));
    program.limitFileSize(0);
}

void startJob(Program &program)
{
    program.start({"Compressor", program.home().write("job.xml", kJob), program.home().file("task.xml")});
}

// Starts the program with `arguments`, or a job when there are none.
void startRun(Program &program, const QStringList &arguments)
{
    if (arguments.isEmpty())
        startJob(program);
    else
        program.start(arguments);
}

// Waits for the job, which ends with OK and its task, then runs `check` on
// each settings file the job writes.
void finishJob(Program &program, const std::function<void(const SettingsPath &)> &check)
{
    EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
    EXPECT_TRUE(isTaskDocument(contentOf(program.home().file("task.xml"))));
    for (const SettingsPath &file : settingsFiles(program.home())) {
        if (!file.written)
            continue;
        SCOPED_TRACE(file.name);
        check(file);
    }
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

QByteArray linkText(const QString &path)
{
    char text[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return size < 0 ? QByteArray() : QByteArray(text, int(size));
}

// A key of each written file that the job sets.
const char *keyTheJobSets(const SettingsPath &file)
{
    const QString name = QFileInfo(file.path).fileName();
    if (name == "Vantor.conf")
        return "lumora_settings/Validity";
    if (name == "Lumora Editor.ini")
        return "MainWindow_windowSize";
    if (name == "Lumora.ini")
        return "DlgServerCert_windowSize";
    if (name == "Vantor_naming_convention.ini")
        return "contentType";
    return "settings_version";
}

} // namespace

// A sibling program of the family, with its text codec set to UTF-8, has
// written into every settings file (texts outside ASCII, a date-time, a
// value of its own type), and its user has added a comment and a key in raw
// UTF-8. The job writes its own keys into each file, and every line of the
// sibling's comes back byte for byte, read by the sibling as it wrote it.
TEST(SettingsFilesProgram, ASiblingsLinesComeBackAsTheyWere)
{
    Program program(kEveryFileJob);
    std::map<QString, QList<QByteArray>> kept;
    prepareHome(program, [&](const SettingsPath &file) {
        if (!file.written)
            return;
        // The colour page takes a file of its own version only.
        if (file.path.endsWith("Color Effect.ini"))
            QSettings(file.path, QSettings::IniFormat).setValue("settings_version", 2);
        kept[file.path] = writeSiblingSettings(file.path, "sibling");
    });
    startJob(program);
    finishJob(program, [&](const SettingsPath &file) {
        const QByteArray now = contentOf(file.path);
        ASSERT_FALSE(kept[file.path].isEmpty());
        for (const QByteArray &line : kept[file.path])
            EXPECT_TRUE(now.contains('\n' + line + '\n')) << "lost: " << line.toStdString();
        EXPECT_TRUE(holdsSiblingValues(file.path, "sibling"));
        EXPECT_TRUE(QSettings(file.path, QSettings::IniFormat).contains(keyTheJobSets(file))) << now.toStdString();
    });
}

// Settings files kept elsewhere, with a link at their paths, as a dotfile
// manager keeps them: each is written through its link. A link to a file of
// mode 0600 stays, and the file keeps its mode and its lines; a dangling symbolic
// link makes the file it names.
TEST(SettingsFilesProgram, ALinkedSettingsFileIsWrittenThroughItsLink)
{
    // The colour page takes a file of its own version only.
    const QByteArray mine = "; mine\n[General]\nsettings_version=2\nkept=by hand\n";
    struct Case {
        const char *name;
        bool targetThere;
    } const cases[] = {{"a link to a file of mode 0600", true}, {"a dangling symbolic link", false}};
    std::vector<std::unique_ptr<Program>> programs;
    for (const Case &c : cases) {
        programs.emplace_back(new Program(kEveryFileJob));
        Program &program = *programs.back();
        const TempDir &home = program.home();
        prepareHome(program, [&](const SettingsPath &file) {
            if (!file.written)
                return;
            const QString name = QFileInfo(file.path).fileName();
            QFile::remove(file.path);
            if (c.targetThere) {
                home.write("dotfiles/" + name, mine);
                ::chmod(QFile::encodeName(home.file("dotfiles/" + name)).constData(), 0600);
            }
            QDir().mkpath(home.file("dotfiles"));
            const QString link = QDir(QFileInfo(file.path).path()).relativeFilePath(home.file("dotfiles/" + name));
            QFile::link(link, file.path);
        });
        startJob(program);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const TempDir &home = programs[i]->home();
        finishJob(*programs[i], [&](const SettingsPath &file) {
            const QString target = home.file("dotfiles/" + QFileInfo(file.path).fileName());
            EXPECT_TRUE(S_ISLNK(modeOf(file.path)));
            EXPECT_TRUE(linkText(file.path).endsWith("dotfiles/" + QFileInfo(file.path).fileName().toUtf8()));
            EXPECT_TRUE(S_ISREG(modeOf(target)));
            if (cases[i].targetThere) {
                EXPECT_EQ(modeOf(target) & 07777, 0600u);
                EXPECT_TRUE(contentOf(target).startsWith(mine)) << contentOf(target).toStdString();
            }
            EXPECT_TRUE(QSettings(target, QSettings::IniFormat).contains(keyTheJobSets(file)))
                << contentOf(target).toStdString();
        });
    }
}

// What no settings file can be, at every settings path at once: a FIFO,
// which would hold the program for ever, and a file larger than a settings
// file can be (sparse, a few blocks on disk), which would take its memory.
// Every command line runs to its end; the job starts from the defaults (the
// large store names a Kdms folder that is not there), names each file it
// reads in a message, ends with OK, and leaves each file as it was.
TEST(SettingsFilesProgram, NoSettingsFileHoldsOrFloodsTheProgram)
{
    const QByteArray start = "[lumora_settings]\nKdms=/no/such/folder\n";
    struct Case {
        const char *name;
        std::function<void(const QString &path)> make;
        std::function<bool(const QString &path)> kept;
        const char *reason;
    } const cases[] = {
        {"a FIFO", [](const QString &path) { ::mkfifo(QFile::encodeName(path).constData(), 0644); },
         [](const QString &path) { return S_ISFIFO(modeOf(path)); }, "it is not a regular file"},
        {"a file over the limit",
         [&](const QString &path) {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.write(start);
             file.resize(kMaxSettingsFileBytes + 1);
         },
         [&](const QString &path) {
             QFile file(path);
             return file.size() == kMaxSettingsFileBytes + 1 && file.open(QIODevice::ReadOnly)
                    && file.read(start.size()) == start;
         },
         "it cannot be read: larger than 2 MiB"},
    };
    struct Run {
        const Case *shape;
        QStringList arguments; // empty: the job
        std::unique_ptr<Program> program;
    };
    std::vector<Run> runs;
    for (const Case &c : cases) {
        for (const QStringList &arguments : {QStringList(), QStringList("-init"), QStringList("-quit")}) {
            runs.push_back({&c, arguments, std::unique_ptr<Program>(new Program(kEveryFileJob))});
            Program &program = *runs.back().program;
            prepareHome(program, [&](const SettingsPath &file) {
                QFile::remove(file.path);
                c.make(file.path);
            });
            startRun(program, arguments);
        }
    }
    for (Run &run : runs) {
        SCOPED_TRACE(std::string(run.shape->name) + (run.arguments.isEmpty() ? ", a job" : ", ")
                     + run.arguments.join(' ').toStdString());
        Program &program = *run.program;
        EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
        const std::string err = program.err().toStdString();
        for (const SettingsPath &file : settingsFiles(program.home())) {
            SCOPED_TRACE(file.name);
            EXPECT_TRUE(run.shape->kept(file.path));
            if (!run.arguments.isEmpty())
                continue;
            const std::string told = ("Cannot read settings file " + file.path + " (" + run.shape->reason
                                      + "); its settings are not used, and the file is left as it is.")
                                         .toStdString();
            EXPECT_EQ(err.find(told) != std::string::npos, file.read) << err;
        }
        if (run.arguments.isEmpty()) {
            EXPECT_TRUE(isTaskDocument(contentOf(program.home().file("task.xml"))));
        }
    }
}

// A job removes no file it did not make: a user's copies beside the store
// and each state file stay ("<file>.Backup", six letters of both cases, as
// the QSettings writer names its own temporary files), and so does what is
// at the colour page's path when it is no file the page can read: a folder
// with what it holds, a file its user may only write (with its mode). Both
// are named when the job starts.
TEST(SettingsFilesProgram, NothingButTheProgramsOwnFilesIsRemoved)
{
    const QByteArray unreadable = "[General]\nsettings_version=1\nmine=kept\n";
    struct Case {
        const char *name;
        std::function<void(const QString &path)> make;
        const char *reason;
    } const cases[] = {
        {"a folder", [](const QString &path) { QDir().mkpath(path + "/inside"); }, "it is not a regular file"},
        {"a file its user may only write",
         [&](const QString &path) {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.write(unreadable);
             file.close();
             ::chmod(QFile::encodeName(path).constData(), 0200);
         },
         "it cannot be read: Permission denied"},
    };
    std::vector<std::unique_ptr<Program>> programs;
    for (const Case &c : cases) {
        programs.emplace_back(new Program(kEveryFileJob));
        Program &program = *programs.back();
        prepareHome(program, [&](const SettingsPath &file) {
            if (!file.written)
                return;
            program.home().write(file.path.mid(program.home().path().size() + 1) + ".Backup", "a user's copy\n");
            if (QFileInfo(file.path).fileName().startsWith("Export Conversion")) {
                QFile::remove(file.path);
                c.make(file.path);
            }
        });
        startJob(program);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Program &program = *programs[i];
        finishJob(program, [&](const SettingsPath &file) {
            EXPECT_EQ(contentOf(file.path + ".Backup"), QByteArray("a user's copy\n"));
            if (!QFileInfo(file.path).fileName().startsWith("Export Conversion"))
                return;
            EXPECT_TRUE(program.err().contains(("Cannot read settings file " + file.path + " (" + cases[i].reason
                                                + "); its settings are not used, and the file is left as it is.")
                                                   .toUtf8()))
                << program.err().toStdString();
            if (i == 0) {
                EXPECT_TRUE(QFileInfo(file.path + "/inside").isDir());
            } else {
                EXPECT_EQ(modeOf(file.path), mode_t(S_IFREG | 0200));
                EXPECT_EQ(contentOf(file.path), unreadable);
            }
        });
    }
}

namespace {

int countOf(const QByteArray &text, const QString &part)
{
    return text.count(part.toUtf8());
}

// What the program says of the settings file at `path` where it names it:
// a box (or, in a run without boxes, a line) saying the file cannot be read
// or written, and the lines on standard error of a write that failed.
int timesNamed(const QByteArray &err, const QString &path)
{
    return countOf(err, "settings file " + path + " (") + countOf(err, "could not be saved in " + path + " (");
}

int timesNotWritten(const QByteArray &err, const QString &path)
{
    return countOf(err, "the settings file " + path + " was not written");
}

// A QSettings program of the family beside the program, in the same
// environment: its output, or why it failed.
QString siblingRun(const Program &program, const QString &configHome, const QStringList &arguments, bool &ok)
{
    QProcess sibling;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", program.home().path());
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("LSAN_OPTIONS", "print_suppressions=0");
    sibling.setProcessEnvironment(env);
    sibling.start(LUMORA_QSETTINGS_SIBLING_BIN, arguments);
    ok = sibling.waitForFinished(kRunTimeoutMs) && sibling.exitStatus() == QProcess::NormalExit
         && sibling.exitCode() == 0;
    return QString::fromUtf8(sibling.readAllStandardOutput()).trimmed()
           + QString::fromUtf8(sibling.readAllStandardError());
}

} // namespace

// The configuration folder named through a folder that is a link and then
// "..", as a login script may set it: QSettings takes ".." as text, and so
// does the program, for the store's read, its lock, its write and the folders
// it makes. A QSettings program of the family in the same environment and
// the program share one store, whichever of them makes it: each reads what
// the other wrote. Nothing appears where the system would lead.
TEST(SettingsFilesProgram, AConfigFolderNamedThroughALinkAndStepsBackIsTheStoreQSettingsPrograms)
{
    struct Case {
        const char *name;
        bool siblingFirst; // the sibling makes the store before "-init"
    } const cases[] = {{"the sibling's store", true}, {"no folder yet", false}};
    std::vector<std::unique_ptr<Program>> programs;
    for (const Case &c : cases) {
        programs.emplace_back(new Program());
        Program &program = *programs.back();
        const TempDir &home = program.home();
        QDir().mkpath(home.file("real/sub"));
        ASSERT_TRUE(QFile::link(home.file("real/sub"), home.file("lnk")));
        if (c.siblingFirst) {
            bool ok = false;
            const QString said =
                siblingRun(program, home.file("lnk/../cfg"), {"set", "lumora_settings/Validity", "sibling"}, ok);
            ASSERT_TRUE(ok) << said.toStdString();
        }
        program.setEnvironment("XDG_CONFIG_HOME", home.file("lnk/../cfg"));
        program.start({"-init"});
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Program &program = *programs[i];
        const TempDir &home = program.home();
        EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
        EXPECT_EQ(program.err(), QByteArray());
        const QString store = home.file("cfg/KorvelLabs/Vantor.conf");
        bool ok = false;
        EXPECT_EQ(siblingRun(program, home.file("lnk/../cfg"), {"get", "lumora_settings/Version"}, ok).toStdString(),
                  "1.2.5")
            << contentOf(store).toStdString();
        EXPECT_TRUE(ok);
        if (cases[i].siblingFirst) {
            EXPECT_EQ(QSettings(store, QSettings::IniFormat).value("lumora_settings/Validity").toString(), "sibling");
        }
        EXPECT_TRUE(QSettings(store, QSettings::IniFormat).contains("lumora_settings/Kdms"));
        EXPECT_EQ(QDir(home.file("cfg/KorvelLabs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList("Vantor.conf"));
        EXPECT_FALSE(QFileInfo::exists(home.file("real/cfg")));
    }
}

// A store set up by "-init" (as root), without the key `removed` when one is
// given, in a folder and file of root's that the normal user the program
// then runs as may only read (a store an administrator keeps). Gives the
// store's folder; empty when it could not be set up.
QString readOnlyStore(Program &program, const char *removed)
{
    program.start({"-init"});
    EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
    const QString folder = program.home().file(".config/KorvelLabs");
    if (removed)
        QSettings(folder + "/Vantor.conf", QSettings::IniFormat).remove(removed);
    if (!giveToUnprivileged(program.home().path()))
        return QString();
    if (::geteuid() == 0
        && (::chown(QFile::encodeName(folder).constData(), 0, 0) != 0
            || ::chown(QFile::encodeName(folder + "/Vantor.conf").constData(), 0, 0) != 0))
        return QString();
    if (::chmod(QFile::encodeName(folder).constData(), 0555) != 0
        || ::chmod(QFile::encodeName(folder + "/Vantor.conf").constData(), 0444) != 0)
        return QString();
    program.limitFileSize(0);
    return folder;
}

// "-init" by a user who may read the store but not write its folder, with
// every key there and current, and a job started from such a store: nothing
// is to be written, so nothing is locked and nothing is said.
TEST(SettingsFilesProgram, AStoreNothingIsToChangeInIsNeitherLockedNorNamed)
{
    for (const QStringList &arguments : {QStringList("-init"), QStringList()}) {
        SCOPED_TRACE(arguments.isEmpty() ? "a job" : "-init");
        Program program("pbOk");
        const QString folder = readOnlyStore(program, nullptr);
        ASSERT_FALSE(folder.isEmpty());
        startRun(program, arguments);
        EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
        EXPECT_EQ(timesNamed(program.err(), folder + "/Vantor.conf"), 0) << program.err().toStdString();
        if (arguments.isEmpty()) {
            EXPECT_TRUE(isTaskDocument(contentOf(program.home().file("task.xml"))));
        } else {
            EXPECT_EQ(program.err(), QByteArray());
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList("Vantor.conf"));
    }
}

// "-init" by the same user when the store lacks a default: the store cannot
// be completed, and "-init" says so once, with the system's reason, leaves
// the store as it was, and still ends with status 0.
TEST(SettingsFilesProgram, AStoreInitCannotCompleteIsNamedOnce)
{
    Program program("pbOk");
    const QString folder = readOnlyStore(program, "lumora_settings/Validity");
    ASSERT_FALSE(folder.isEmpty());
    const QString store = folder + "/Vantor.conf";
    const QByteArray before = contentOf(store);
    program.start({"-init"});
    EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
    EXPECT_EQ(timesNamed(program.err(), store), 1) << program.err().toStdString();
    EXPECT_TRUE(program.err().contains("(Permission denied))")) << program.err().toStdString();
    EXPECT_TRUE(contentOf(store) == before);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList("Vantor.conf"));
}

// Settings files a job may only write, or only read: each is named once in
// the job, in the box it starts with, not again when OK or a closing page
// writes it, and a write that fails adds at most one line on standard
// error. "-init" gives the store's line once, not once per key it writes,
// and names no other file.
TEST(SettingsFilesProgram, EachSettingsFileProblemIsToldOnce)
{
    struct Case {
        const char *name;
        mode_t mode;
    } const cases[] = {{"files their user may only write", 0200}, {"files their user may only read", 0444}};
    struct Run {
        const Case *shape;
        QStringList arguments; // empty: the job
        std::unique_ptr<Program> program;
    };
    std::vector<Run> runs;
    for (const Case &c : cases) {
        for (const QStringList &arguments : {QStringList(), QStringList("-init")}) {
            runs.push_back({&c, arguments, std::unique_ptr<Program>(new Program(kEveryFileJob))});
            Program &program = *runs.back().program;
            prepareHome(program, [&](const SettingsPath &file) {
                if (!file.written)
                    return;
                // "-init" writes these two keys into the store.
                if (file.path.endsWith("Vantor.conf")) {
                    QSettings store(file.path, QSettings::IniFormat);
                    store.remove("lumora_settings/Version");
                    store.remove("lumora_settings/Core");
                }
                if (!QFileInfo::exists(file.path))
                    program.home().write(file.path.mid(program.home().path().size() + 1),
                                         "[General]\nsettings_version=2\n");
                ::chmod(QFile::encodeName(file.path).constData(), c.mode);
            });
            startRun(program, arguments);
        }
    }
    for (Run &run : runs) {
        SCOPED_TRACE(std::string(run.shape->name) + (run.arguments.isEmpty() ? ", a job" : ", -init"));
        Program &program = *run.program;
        EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
        const QByteArray err = program.err();
        for (const SettingsPath &file : settingsFiles(program.home())) {
            SCOPED_TRACE(file.name);
            if (!run.arguments.isEmpty() && !file.path.endsWith("Vantor.conf")) {
                // "-init" neither uses nor writes the window's state files.
                EXPECT_EQ(timesNamed(err, file.path), 0) << err.toStdString();
                continue;
            }
            if (!file.written)
                continue;
            EXPECT_EQ(timesNamed(err, file.path), 1) << err.toStdString();
            EXPECT_LE(timesNotWritten(err, file.path), 1) << err.toStdString();
        }
    }
}

// A configuration folder that belongs to another user: the store's folder
// cannot be made in it. The job's start box and "-init"'s line give the
// system's refusal of that folder, once.
TEST(SettingsFilesProgram, AConfigFolderOfAnotherUserIsToldWithTheSystemsRefusal)
{
    std::vector<std::unique_ptr<Program>> programs;
    const QStringList runs[] = {QStringList(), QStringList("-init")};
    for (const QStringList &arguments : runs) {
        programs.emplace_back(new Program("pbOk"));
        Program &program = *programs.back();
        const QString config = program.home().file(".config");
        QDir().mkpath(config);
        ASSERT_TRUE(giveToUnprivileged(program.home().path()));
        ASSERT_TRUE(::geteuid() == 0 ? ::chown(QFile::encodeName(config).constData(), 0, 0) == 0
                                     : ::chmod(QFile::encodeName(config).constData(), 0555) == 0);
        program.limitFileSize(0);
        startRun(program, arguments);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(runs[i].isEmpty() ? "a job" : "-init");
        Program &program = *programs[i];
        EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
        const QString store = program.home().file(".config/KorvelLabs/Vantor.conf");
        const QString told = "Cannot write settings file " + store + " (the folder "
                             + program.home().file(".config/KorvelLabs") + " cannot be made (Permission denied)).";
        EXPECT_EQ(countOf(program.err(), told), 1) << program.err().toStdString();
        EXPECT_EQ(timesNamed(program.err(), store), 1) << program.err().toStdString();
        if (runs[i].isEmpty()) {
            EXPECT_TRUE(isTaskDocument(contentOf(program.home().file("task.xml"))));
        }
    }
}

// An empty certificate database below `folder` ("<folder>/DB").
bool makeCertificateDatabase(const QString &folder)
{
    QDir().mkpath(folder + "/DB");
    return CDbContent(false, folder + "/DB", true).write_index({});
}

// What a job leaves for the next one (the window's state with its
// certificate folders, the certificate page's layout) is written before the
// job ends, whether OK or Cancel ends it: the Settings folder made read-only
// while the job is open (after its window shows; an earlier job left every
// settings file) is told in one box before the job ends, not only on
// standard error, and the job still ends with its status. Where the state
// and the page's files are gone, both are to be written, and both are named.
// Where the only change is the database the task names, the state file
// keeps the one the earlier job left, and says so; the page's file, with
// nothing to change, is not named.
TEST(SettingsFilesProgram, WhatAJobLeavesIsWrittenBeforeItEndsAndAFailureIsTold)
{
    const char *const okText = "Warning: The task file was written, but the window state and its certificate "
                               "folders could not be saved in ";
    struct Case {
        const char *name;
        bool filesGone;     // the state and the page's files removed after the earlier job
        bool otherDatabase; // the task names another certificate database
        const char *button;
        int status;
        const char *stateTold;
    } const cases[] = {
        {"the state and the page's files gone, OK", true, false, "pbOk", 0, okText},
        {"another database, OK", false, true, "pbOk", 0, okText},
        {"another database, Cancel", false, true, "pbCancel", 255,
         "Warning: The window's certificate folders could not be saved in "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Program program("pbOk");
        prepareHome(program, [](const SettingsPath &) {});
        const TempDir &home = program.home();
        const QString settings = home.file("Korvel Vantor/Settings");
        const QString state = settings + "/Lumora Editor.ini";
        const QString page = settings + "/Lumora.ini";
        const QString other = home.file("other certificates");
        startJob(program);
        ASSERT_EQ(program.finish(), 0) << program.err().toStdString();
        ASSERT_TRUE(makeCertificateDatabase(other));
        ASSERT_TRUE(giveToUnprivileged(other));
        if (c.filesGone) {
            ASSERT_TRUE(QFile::remove(state));
            ASSERT_TRUE(QFile::remove(page));
        }
        QByteArray job = kJob;
        if (c.otherDatabase)
            job.replace("<CPL_TITLE>", "<PREFERENCES>\n<SERVER_CERT_DIR>" + other.toUtf8()
                                           + "</SERVER_CERT_DIR>\n</PREFERENCES>\n<CPL_TITLE>");
        const QString before = QSettings(state, QSettings::IniFormat).value("MainWindow_serverCertDir").toString();
        program.forgetOutput();
        program.setEnvironment("QT_QPA_GENERIC_PLUGINS", QStringLiteral("lumorapress:") + c.button);
        program.pressWhenAsked();
        program.start({"Compressor", home.write("job.xml", job), home.file("task.xml")});
        // The offscreen platform says so when the window is raised and shown.
        ASSERT_TRUE(program.waitForError("This plugin does not support raise()")) << program.err().toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0555), 0);
        home.write("press", "");
        const int status = program.finish();
        ::chmod(QFile::encodeName(settings).constData(), 0755);
        EXPECT_EQ(status, c.status) << program.err().toStdString();
        if (c.status == 0) {
            const QByteArray task = contentOf(home.file("task.xml"));
            EXPECT_TRUE(isTaskDocument(task));
            EXPECT_EQ(task.contains("<SERVER_CERT_DIR>" + other.toUtf8() + "</SERVER_CERT_DIR>"), c.otherDatabase);
        }
        const auto lockRefused = [](const QString &file) {
            return " (the lock file " + file + ".lock cannot be made (Permission denied)).";
        };
        QString box = "[dialog warning] Vantor: " + QLatin1String(c.stateTold) + state + lockRefused(state);
        if (c.filesGone)
            box += "\nCannot write settings file " + page + lockRefused(page);
        const QByteArray err = program.err();
        EXPECT_EQ(countOf(err, box + "\n"), 1) << err.toStdString();
        EXPECT_EQ(countOf(err, "[dialog "), 1) << err.toStdString();
        EXPECT_EQ(timesNamed(err, state), 1) << err.toStdString();
        EXPECT_EQ(timesNamed(err, page), c.filesGone ? 1 : 0) << err.toStdString();
        // As told: the next job opens the database the state file held.
        EXPECT_EQ(QSettings(state, QSettings::IniFormat).value("MainWindow_serverCertDir").toString(), before);
    }
}

// A Settings folder that its user may not write, kept by someone else, with
// files of the user's own that he may write, or with files of someone else's
// too. The job opens with one box, which names the two files every job
// writes as it ends (the window's state, the certificate page's file) with
// the reason their write would fail: the lock file each write makes in the
// folder. The colour page's and the naming dialog's files, which a job
// writes only where something in them is to change, are not named. Nothing
// more is said, and OK ends the job.
TEST(SettingsFilesProgram, ASettingsFolderOfSomeoneElseIsNamedOnceForWhatEachJobWrites)
{
    for (const bool filesTheirs : {false, true}) {
        SCOPED_TRACE(filesTheirs ? "files of someone else" : "files of the user's own");
        Program program("pbOk");
        program.start({"-init"});
        ASSERT_EQ(program.finish(), 0) << program.err().toStdString();
        // A job writes every settings file, then the folder is handed over.
        program.setEnvironment("QT_QPA_GENERIC_PLUGINS", QStringLiteral("lumorapress:") + kEveryFileJob);
        startJob(program);
        ASSERT_EQ(program.finish(), 0) << program.err().toStdString();
        program.setEnvironment("QT_QPA_GENERIC_PLUGINS", "lumorapress:pbOk");
        const std::vector<SettingsPath> files = settingsFiles(program.home());
        ASSERT_TRUE(giveToUnprivileged(program.home().path()));
        const QString settings = program.home().file("Korvel Vantor/Settings");
        QStringList owned("");
        for (const SettingsPath &file : files) {
            if (filesTheirs && file.path.startsWith(settings))
                owned << QFileInfo(file.path).fileName();
        }
        for (const QString &name : owned) {
            const QByteArray path = QFile::encodeName(settings + (name.isEmpty() ? "" : "/" + name));
            ASSERT_EQ(::geteuid() == 0 ? ::chown(path.constData(), 0, 0) : 0, 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0555), 0);
        program.limitFileSize(0);
        startJob(program);
        const int status = program.finish();
        ::chmod(QFile::encodeName(settings).constData(), 0755);
        EXPECT_EQ(status, 0) << program.err().toStdString();
        EXPECT_TRUE(isTaskDocument(contentOf(program.home().file("task.xml"))));
        QString box = "[dialog warning] Vantor: ";
        for (const char *name : {"Lumora Editor.ini", "Lumora.ini"}) {
            const QString file = settings + "/" + name;
            box += QLatin1String(name) == QLatin1String("Lumora.ini") ? "\n" : "";
            box += "Cannot write settings file " + file + " (the lock file " + file
                   + ".lock cannot be made (Permission denied)).";
        }
        const QByteArray err = program.err();
        EXPECT_EQ(countOf(err, box + "\n"), 1) << err.toStdString();
        EXPECT_EQ(countOf(err, "[dialog "), 1) << err.toStdString();
        for (const SettingsPath &file : files) {
            SCOPED_TRACE(file.name);
            const bool endOfJob = file.path.endsWith("Lumora Editor.ini") || file.path.endsWith("Lumora.ini");
            EXPECT_EQ(timesNamed(err, file.path), endOfJob ? 1 : 0) << err.toStdString();
        }
    }
}

namespace {

// Adds to `programs` a program that presses OK when asked, its home made by
// a first start with -init.
void addInitialised(std::vector<std::unique_ptr<Program>> &programs)
{
    programs.emplace_back(new Program("pbOk"));
    programs.back()->start({"-init"});
    ASSERT_EQ(programs.back()->finish(), 0) << programs.back()->err().toStdString();
}

} // namespace

// A managed Settings folder the user may not write, kept by someone else,
// where the colour page's file is missing (with only the two files every
// job writes as it ends there, or none) or cannot be used (a link into a
// share that is not mounted, a file the user may not read); and the user's
// own folder with a colour page's file he may not read. The page reads and
// writes that file as it is built, after the job's first frame: the job
// still opens with one box, before its window shows, which names it with
// the others, and nothing more is said; OK ends the job.
TEST(SettingsFilesProgram, AManagedSettingsFolderIsNamedInOneBoxAtTheStart)
{
    const char *const kColour = "Export Conversion Color Effect.ini";
    const QString lockRefused = " (the lock file %1.lock cannot be made (Permission denied)).";
    const auto unreadable = [](const TempDir &home, const QString &colour) {
        home.write(colour.mid(home.path().size() + 1), "[General]\nsettings_version=2\n");
        ::chmod(QFile::encodeName(colour).constData(), 0200);
    };
    const QString cannotRead = "Cannot read settings file %1 (it cannot be read: Permission denied); its settings "
                               "are not used, and the file is left as it is.";
    struct Case {
        const char *name;
        bool managed;       // the folder someone else's, which the user may not write
        bool endOfJobFiles; // the window state and the certificate page's file are there
        std::function<void(const TempDir &home, const QString &colour)> shape;
        QString colourTold; // "%1" the colour page's file
    } const cases[] = {
        {"only the files every job writes as it ends", true, true, nullptr,
         "Cannot write settings file %1" + lockRefused},
        {"no file", true, false, nullptr, "Cannot write settings file %1" + lockRefused},
        {"the colour page's file a link into a share that is not mounted", true, true,
         [](const TempDir &home, const QString &colour) {
             QFile::link(home.file("share/Settings/") + QFileInfo(colour).fileName(), colour);
         },
         "Cannot write settings file %1" + lockRefused},
        {"the colour page's file one the user may not read", true, true, unreadable, cannotRead},
        {"the user's own folder, the colour page's file one he may not read", false, true, unreadable, cannotRead},
    };
    std::vector<std::unique_ptr<Program>> programs;
    for (const Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(addInitialised(programs));
        Program &program = *programs.back();
        const TempDir &home = program.home();
        const QString settings = home.file("Korvel Vantor/Settings");
        QStringList owned;
        if (c.managed)
            owned << "";
        if (c.endOfJobFiles) {
            for (const char *name : {"Lumora Editor.ini", "Lumora.ini"}) {
                home.write("Korvel Vantor/Settings/" + QLatin1String(name), "[General]\n");
                if (c.managed)
                    owned << QLatin1String(name);
            }
        }
        if (c.shape)
            c.shape(home, settings + "/" + kColour);
        ASSERT_TRUE(giveToUnprivileged(home.path()));
        for (const QString &name : owned) {
            const QByteArray path = QFile::encodeName(settings + (name.isEmpty() ? "" : "/" + name));
            ASSERT_EQ(::geteuid() == 0 ? ::chown(path.constData(), 0, 0) : 0, 0);
        }
        if (c.managed)
            ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0555), 0);
        program.limitFileSize(0);
        startJob(program);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Program &program = *programs[i];
        const int status = program.finish();
        const QString settings = program.home().file("Korvel Vantor/Settings");
        ::chmod(QFile::encodeName(settings).constData(), 0755);
        EXPECT_EQ(status, 0) << program.err().toStdString();
        EXPECT_TRUE(isTaskDocument(contentOf(program.home().file("task.xml"))));
        QStringList told;
        for (const char *name : {"Lumora Editor.ini", "Lumora.ini"}) {
            if (cases[i].managed)
                told << "Cannot write settings file " + (settings + "/" + name)
                            + lockRefused.arg(settings + "/" + name);
        }
        const QString colour = settings + "/" + kColour;
        told << cases[i].colourTold.arg(colour);
        const QByteArray err = program.err();
        EXPECT_EQ(countOf(err, "[dialog warning] Vantor: " + told.join('\n') + "\n"), 1) << err.toStdString();
        EXPECT_EQ(countOf(err, "[dialog "), 1) << err.toStdString();
        EXPECT_EQ(timesNamed(err, colour), 1) << err.toStdString();
        // The offscreen platform says so when the window is raised and shown.
        const int shown = err.indexOf("This plugin does not support raise()");
        EXPECT_TRUE(shown > err.indexOf("[dialog ")) << err.toStdString();
    }
}

// The Settings folder is missing and cannot be made: the family's folder
// that holds it is someone else's, which the user may not write. The job
// cannot start: one box says so and names the folder with the system's
// reason (not the settings files it would hold, one by one), the window is
// never shown, and the job ends with 255, writing nothing.
TEST(SettingsFilesProgram, ASettingsFolderThatCannotBeMadeIsNamedInOneBoxAndTheJobEnds)
{
    Program program("pbOk");
    program.start({"-init"});
    ASSERT_EQ(program.finish(), 0) << program.err().toStdString();
    const QString root = program.home().file("Korvel Vantor");
    const QString settings = root + "/Settings";
    ASSERT_TRUE(QDir(settings).removeRecursively());
    ASSERT_TRUE(giveToUnprivileged(program.home().path()));
    const QByteArray rootNative = QFile::encodeName(root);
    ASSERT_EQ(::geteuid() == 0 ? ::chown(rootNative.constData(), 0, 0) : 0, 0);
    ASSERT_EQ(::chmod(rootNative.constData(), 0555), 0);
    program.limitFileSize(0);
    startJob(program);
    const int status = program.finish();
    ::chmod(rootNative.constData(), 0755);
    EXPECT_EQ(status, 255) << program.err().toStdString();
    const QByteArray err = program.err();
    const QString box = "[dialog critical] LumoraSchedule: Error: Cannot read application settings.\nCannot create "
                        "folder "
                        + settings + " (Permission denied)\n";
    EXPECT_EQ(countOf(err, box), 1) << err.toStdString();
    EXPECT_EQ(countOf(err, "[dialog "), 1) << err.toStdString();
    EXPECT_EQ(countOf(err, "Cannot write settings file"), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("This plugin does not support raise()")) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(program.home().file("task.xml")));
    EXPECT_FALSE(QFileInfo::exists(settings));
}

// A shared Settings folder that anyone may write in (mode 1777, someone
// else's) holds a lock of the window state's file that no live writer
// holds, left there an hour ago by a colleague whose job was killed, naming
// a process that has ended or one that lives now under the same id (here:
// the test's own, another user's): the user may not remove it, and the
// state cannot be written. The job opens with one box that names the state
// with that reason, OK ends the job without waiting for the lock, and
// nothing more is said. The user's own such lock there goes without a word,
// and the state is written.
TEST(SettingsFilesProgram, AStaleLockInASharedSettingsFolderIsJudgedAtTheStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a lock of another user's can be made by root only";
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const QByteArray ended = "4194305\nLumoraEditor\n" + QByteArray(host) + "\n";
    const QByteArray living = QByteArray::number(::getpid()) + "\nLumoraEditor\n" + QByteArray(host) + "\n";
    struct Case {
        const char *name;
        bool colleagues;
        QByteArray text;
    } const cases[] = {
        {"a colleague's stale lock", true, ended},
        {"the user's own stale lock", false, ended},
        {"a colleague's stale lock naming a live process", true, living},
        {"the user's own stale lock naming a live process", false, living},
    };
    std::vector<std::unique_ptr<Program>> programs;
    for (const Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(addInitialised(programs));
        Program &program = *programs.back();
        const TempDir &home = program.home();
        const QString state = home.write("Korvel Vantor/Settings/Lumora Editor.ini", "[General]\n");
        const QString lock = home.write("Korvel Vantor/Settings/Lumora Editor.ini.lock", c.text);
        const struct timespec hourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), hourAgo, 0), 0);
        ASSERT_TRUE(giveToUnprivileged(home.path()));
        const QString settings = home.file("Korvel Vantor/Settings");
        ASSERT_EQ(::chown(QFile::encodeName(settings).constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 01777), 0);
        if (c.colleagues)
            ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), 0, 0), 0);
        program.limitFileSize(0);
        startJob(program);
        ASSERT_TRUE(QFileInfo::exists(state));
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Program &program = *programs[i];
        EXPECT_EQ(program.finish(), 0) << program.err().toStdString();
        EXPECT_TRUE(isTaskDocument(contentOf(program.home().file("task.xml"))));
        const QString state = program.home().file("Korvel Vantor/Settings/Lumora Editor.ini");
        const QByteArray err = program.err();
        EXPECT_FALSE(err.contains("is in the way")) << err.toStdString();
        const bool kept = QSettings(state, QSettings::IniFormat).contains("MainWindow_windowSize");
        if (cases[i].colleagues) {
            const QString box = "[dialog warning] Vantor: Cannot write settings file " + state + " (the lock file "
                                + state + ".lock is stale and cannot be removed (Operation not permitted)).\n";
            EXPECT_EQ(countOf(err, box), 1) << err.toStdString();
            EXPECT_EQ(countOf(err, "[dialog "), 1) << err.toStdString();
            EXPECT_TRUE(QFileInfo::exists(state + ".lock"));
            EXPECT_FALSE(kept);
        } else {
            EXPECT_EQ(countOf(err, "[dialog "), 0) << err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(state + ".lock"));
            EXPECT_TRUE(kept) << contentOf(state).toStdString();
        }
    }
}

// The file dialogs' settings file that every Qt program of the user's
// writes, grown past the program's own limit for its settings files by
// another program's folders (3 MB): Qt reads it and writes it as it does in
// any Qt program. A file dialog opened and closed in a job leaves its last
// folder there, and the other program's lines stay.
TEST(SettingsFilesProgram, TheFileDialogsKeepTheirStateInALargeQtSettingsFile)
{
    Program program("pbBrowseSubtitle+pbCancel");
    program.start({"-init"});
    ASSERT_EQ(program.finish(), 0) << program.err().toStdString();
    const TempDir &home = program.home();
    const QString subs = home.file("subs");
    QDir().mkpath(subs);
    QSettings(home.file("Korvel Vantor/Settings/Lumora Editor.ini"), QSettings::IniFormat)
        .setValue("MainWindow_qsLastSubtitleFile", subs + "/last.xml");
    // One key a folder: Qt's writer copies a list value whole for each of its
    // items, which a sanitized build makes slow.
    QByteArray other = "[Other%20Program]\n";
    const int kFolders = 60000;
    for (int i = 0; i < kFolders; ++i)
        other += QStringLiteral("folder%1=file:///projects/another/program/folder-%1\n").arg(i).toUtf8();
    const QString conf = home.file(".config/QtProject.conf");
    home.write(".config/QtProject.conf", "[FileDialog]\nlastVisited=file:///elsewhere\n\n" + other);
    ASSERT_GT(QFileInfo(conf).size(), kMaxSettingsFileBytes);
    ASSERT_TRUE(giveToUnprivileged(home.path()));
    program.limitFileSize(0);
    // The dialogs are Qt's own, shown.
    program.setEnvironment("LUMORA_DIALOGS", "");
    program.forgetOutput();
    // The timed-text page is opened first; the button then opens the
    // dialog, and Cancel ends the job while it is open.
    program.pressWhenAsked();
    startJob(program);
    EXPECT_TRUE(program.ask("show pbBrowseSubtitle")) << program.err().toStdString();
    home.write("press", "");
    EXPECT_EQ(program.finish(), 255) << program.err().toStdString();
    EXPECT_EQ(withoutPlatformNotices(program.err()).toStdString(), "");
    const QSettings qt(conf, QSettings::IniFormat);
    EXPECT_EQ(qt.value("FileDialog/lastVisited").toString().toStdString(),
              QUrl::fromLocalFile(subs).toString().toStdString());
    for (const int i : {0, kFolders - 1}) {
        EXPECT_EQ(qt.value(QStringLiteral("Other Program/folder%1").arg(i)).toString().toStdString(),
                  QStringLiteral("file:///projects/another/program/folder-%1").arg(i).toStdString());
    }
    EXPECT_EQ(contentOf(conf).count("=file:///projects/another/program/folder-"), kFolders);
}
