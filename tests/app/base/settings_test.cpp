#include "app/base/settings.h"

#include "app/base/dialogs.h"
#include "app/base/settings_problems.h"
#include "app/base/system_utils.h"
#include "call_kill.h"
#include "proc_self.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kGroup = "/lumora_settings/";

QSettings *openStore(const QString &application = "Vantor")
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, "KorvelLabs", application);
}

QString key(const char *name)
{
    return QString(kGroup) + name;
}

// Each test starts from an empty store and a fresh record whose root lies
// in a private folder (HOME is pointed there for the test's duration).
class SettingsLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        std::unique_ptr<QSettings>(openStore())->clear();
        std::unique_ptr<QSettings>(openStore("OtherApp"))->clear();
        settings.setDefaults("Vantor");
        Dialogs::clearRequests();
    }
    void TearDown() override
    {
        qputenv("HOME", m_oldHome);
        std::unique_ptr<QSettings>(openStore())->clear();
    }
    void store(const char *name, const QString &value)
    {
        std::unique_ptr<QSettings>(openStore())->setValue(key(name), value);
    }
    QString stored(const char *name)
    {
        return std::unique_ptr<QSettings>(openStore())->value(key(name), "<missing>").toString();
    }
    QString root() const { return m_home.path() + "/Korvel Vantor"; }

    TempDir m_home;
    QByteArray m_oldHome;
    CSettings settings;
};

// The bytes the process has read from files so far; -1 when unknown.
qint64 bytesRead()
{
    return procSelfField("io", "rchar:");
}

} // namespace

TEST(SettingsRecord, EmptyBeforeDefaultsThenLaidOutBelowHome)
{
    CSettings fresh;
    EXPECT_TRUE(fresh.getSettingsFolder().isEmpty());
    // INI files of windows never land in the file-system root.
    EXPECT_EQ(fresh.settingsFilePath("Lumora.ini"), QDir::homePath() + "/Lumora.ini");
    EXPECT_EQ(fresh.getCoreCount(), 0);
    EXPECT_FALSE(fresh.getAutoUpdateDb());

    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", "C:\\Users\\ann");
    fresh.setDefaults("Vantor");
    EXPECT_EQ(fresh.getRootFolder(), "C:/Users/ann/Korvel Vantor");
    EXPECT_EQ(fresh.getSettingsFolder(), "C:/Users/ann/Korvel Vantor/Settings");
    EXPECT_EQ(fresh.settingsFilePath("Lumora.ini"), "C:/Users/ann/Korvel Vantor/Settings/Lumora.ini");
    EXPECT_EQ(fresh.getKdmsFolder(), "C:/Users/ann/Korvel Vantor/Kdms");
    EXPECT_EQ(fresh.getDeviceListFile(), "C:/Users/ann/Korvel Vantor/DeviceList.xml");
    EXPECT_EQ(fresh.getVersion(), "1.2.5");
    EXPECT_EQ(fresh.getCoreCount(), getCpuCount());
    EXPECT_TRUE(fresh.getAutoUpdateDb());
    EXPECT_TRUE(fresh.getDisplayThumbnails());
    EXPECT_TRUE(fresh.getLumoraSchedulePath().endsWith("/LumoraSchedule.app/Contents/MacOS/LumoraSchedule"));

    qunsetenv("HOME");
    fresh.setDefaults("Vantor");
    EXPECT_EQ(fresh.getRootFolder(), "/Korvel Vantor");
    qputenv("HOME", oldHome);
}

TEST_F(SettingsLoad, EmptyStoreWritesDefaultsAndCreatesFolderTree)
{
    EXPECT_TRUE(settings.load(true, true, "Vantor"));
    EXPECT_TRUE(Dialogs::requests().isEmpty());
    for (const char *folder : {"Playlist", "Settings", "Certs", "Profiles", "Kdms", "Schemas", "Temp", "Temp/cache"})
        EXPECT_TRUE(QFileInfo(root() + "/" + folder).isDir()) << folder;

    EXPECT_EQ(stored("Settings"), root() + "/Settings");
    EXPECT_EQ(stored("playlist"), root() + "/Playlist");
    EXPECT_EQ(stored("LumoraEditor"), settings.getLumoraEditorPath());
    EXPECT_EQ(stored("Core"), QString::number(getCpuCount()));
    EXPECT_EQ(stored("MaxDecoder"), QString::number(getCpuCount()));
    EXPECT_EQ(stored("AutoUpdateDb"), "1");
    EXPECT_EQ(stored("DisplayThumbnails"), "1");
    EXPECT_EQ(stored("DisplayOnlyTasksForCurrentUser"), "0");
    for (const char *empty : {"Database", "Version", "XMLCode", "Videos", "Validity"})
        EXPECT_EQ(stored(empty), "") << empty;
    EXPECT_EQ(stored("Init"), "<missing>");
    EXPECT_EQ(settings.getVersion(), "");
    EXPECT_EQ(settings.getLogsFolder(), "_Logs");
    EXPECT_EQ(settings.getConversionReportsFolder(), "_Reports/Conversion");
}

TEST_F(SettingsLoad, StoredCountsAndFlagsAreTakenOnlyWhenValid)
{
    struct Case {
        const char *text;
        int expected; // -1: unchanged
    } cases[] = {{"0", -1}, {"-3", -1}, {"abc", -1}, {"", -1}, {"8", 8}};
    for (const Case &c : cases) {
        settings.setDefaults("Vantor");
        store("MaxDecoder", c.text);
        store("AutoUpdateDb", "true");
        store("DisplayThumbnails", "1");
        settings.load(false, false, "Vantor");
        EXPECT_EQ(settings.getMaxDecoderCount(), c.expected < 0 ? getCpuCount() : c.expected) << c.text;
        EXPECT_FALSE(settings.getAutoUpdateDb());
        EXPECT_TRUE(settings.getDisplayThumbnails());
    }
}

TEST_F(SettingsLoad, DatabaseFolderGivesSiblingFolders)
{
    TempDir data;
    const QString db = data.path() + "/db/";
    store("Database", db);
    settings.load(false, true, "Vantor");
    EXPECT_EQ(settings.getLogsFolder(), db + "_Logs");
    EXPECT_EQ(settings.getTransferReportsFolder(), db + "_Reports/Transfer");
    for (const char *suffix : {"_tMp", "_tMpPlugin", "_tMpResume", "_Logs", "_Tasks", "_Reports"})
        EXPECT_TRUE(QFileInfo(data.path() + "/db" + suffix).isDir()) << suffix;
    EXPECT_FALSE(QFileInfo::exists(data.path() + "/db_Reports/Conversion"));
}

TEST_F(SettingsLoad, FolderFailuresAreReportedAfterTheLoadInOrder)
{
    TempDir data;
    const QString certs = data.path() + "/missing/Certs";
    const QString temp = data.path() + "/missing/Temp";
    store("Certs", certs);
    store("Temp", temp);
    store("Settings", "");

    EXPECT_FALSE(settings.load(false, true, "Vantor"));
    EXPECT_TRUE(Dialogs::requests().isEmpty());

    EXPECT_FALSE(settings.load(true, true, "Vantor"));
    const auto boxes = Dialogs::requests();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].kind, Dialogs::Warning);
    EXPECT_EQ(boxes[0].title, "Vantor");
    EXPECT_EQ(boxes[0].text, "Cannot create folder " + certs + " (No such file or directory)");
    EXPECT_EQ(boxes[1].text, "Cannot create folder " + temp + " (No such file or directory)");
    EXPECT_FALSE(QFileInfo::exists(temp + "/cache"));
    // Keys after the failing ones are still read, and the record is free again.
    EXPECT_EQ(stored("Validity"), "");
    EXPECT_EQ(settings.getSettingsFolder(), "");
}

// For a caller that tells the load's failures in a box of its own, they come
// as its lines, each with the system's reason, and no box is shown; the
// settings files noted so far follow, but those in a folder that cannot be
// made, which the folder's line stands for.
TEST_F(SettingsLoad, WhatALoadTellsGoesToTheCallersBoxWithoutTheFilesOfAFolderItCannotMake)
{
    TempDir data;
    const QString settingsFolder = data.path() + "/missing/Settings";
    store("Settings", settingsFolder);
    takeSettingsFileProblems();
    noteSettingsFileProblem(settingsFolder + "/Lumora Editor.ini", "in the folder");
    noteSettingsFileProblem(settingsFolder + "/x/Lumora.ini", "below the folder");
    noteSettingsFileProblem(data.path() + "/missing/Settings.ini", "beside the folder");
    QStringList told;
    EXPECT_FALSE(settings.load(true, true, "Vantor", &told));
    EXPECT_EQ(told, QStringList({"Cannot create folder " + settingsFolder + " (No such file or directory)",
                                 "beside the folder"}));
    EXPECT_TRUE(Dialogs::requests().isEmpty());
    EXPECT_EQ(takeSettingsFileProblems(), QStringList());
}

TEST_F(SettingsLoad, OtherApplicationIsReadButNeverWritten)
{
    EXPECT_FALSE(settings.load(true, true, "OtherApp"));
    std::unique_ptr<QSettings> other(openStore("OtherApp"));
    EXPECT_TRUE(other->allKeys().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_EQ(settings.getSettingsFolder(), root() + "/Settings");
    EXPECT_TRUE(Dialogs::requests().isEmpty());
}

TEST_F(SettingsLoad, WriteKeyAndSettersLeaveTheRestAlone)
{
    EXPECT_TRUE(settings.writeKey(key("Version"), "1.2.5", "Vantor"));
    EXPECT_EQ(stored("Version"), "1.2.5");
    settings.load(false, false, "Vantor");
    settings.setVideosFolder("/elsewhere");
    settings.setDatabaseFolder("/data/db");
    EXPECT_EQ(settings.getLogsFolder(), "_Logs");
    settings.load(false, false, "Vantor");
    EXPECT_EQ(settings.getVideosFolder(), "");
    EXPECT_EQ(settings.getVersion(), "1.2.5");
}

TEST_F(SettingsLoad, RecordIsFreeWhileAWarningBoxIsOpen)
{
    TempDir data;
    store("Certs", data.path() + "/missing/Certs");
    QStringList seenInBox;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible()) {
                // Would dead-lock if the load still held the record.
                seenInBox << settings.getCertsFolder();
                box->done(QMessageBox::Ok);
            }
        }
    });
    poll.start();
    Dialogs::setAutomatic(false);
    const bool ok = settings.load(true, false, "Vantor");
    Dialogs::setAutomatic(true);
    poll.stop();
    EXPECT_FALSE(ok);
    EXPECT_EQ(seenInBox, QStringList({data.path() + "/missing/Certs"}));
}

// The store's new name is made durable: its folder is synced after the
// rename that gives it, by a load and by the writing of one key.
TEST_F(SettingsLoad, TheStoreFolderIsSyncedAfterTheRename)
{
    const std::function<void()> writers[] = {[&] { settings.load(false, false, "Vantor"); },
                                             [&] { settings.writeKey(key("Version"), "1.2.5", "Vantor"); }};
    for (const auto &write : writers) {
        std::unique_ptr<QSettings>(openStore())->clear();
        const std::vector<long> calls = callsMade(write, fileChangingCalls());
        if (calls.empty())
            GTEST_SKIP() << "no child could be traced";
        EXPECT_TRUE(folderSyncedAfterPlacing(calls));
    }
}

// A store its user may not write (as a user may keep it) is named only when
// a load has a default to write into it, with the system's reason; a load
// that finds every key there names nothing.
TEST_F(SettingsLoad, AStoreItsUserMayNotWriteIsNamedOnlyWhenAWriteFails)
{
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.file(".config")));
    const QString path = m_home.file(".config/KorvelLabs/Vantor.conf");
    EXPECT_TRUE(settings.load(false, false, "Vantor"));
    struct Case {
        const char *name;
        const char *missing; // a key taken out of the store first
        QStringList named;
    } const cases[] = {
        {"every key there", nullptr, {}},
        {"a key to write",
         "Validity",
         {"Cannot write settings file " + path + " (it cannot be created or replaced: Permission denied)."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(QFile::encodeName(path).constData(), 0644);
        if (c.missing)
            QSettings(path, QSettings::IniFormat).remove(key(c.missing));
        ASSERT_TRUE(giveToUnprivileged(m_home.path()));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        const UnprivilegedRun run = runUnprivileged([&] {
            takeSettingsFileProblems();
            settings.load(false, false, "Vantor");
            const QStringList named = takeSettingsFileProblems();
            return named == c.named ? QString() : "named: " + named.join('\n');
        });
        ASSERT_TRUE(run.ran) << run.report.toStdString();
        EXPECT_EQ(run.report.toStdString(), "");
    }
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// A job's start loads the store three times and "-init" writes two keys: a
// store that does not change meanwhile is read once by each load and twice
// by each write of a key it holds already (as it is opened, and before the
// lock would be taken), and never written (here a large one, so that its
// readings stand out among the process's reads).
TEST_F(SettingsLoad, AStoreThatDoesNotChangeIsReadOnceAStepAndNeverWritten)
{
    ASSERT_TRUE(settings.load(false, false, "Vantor"));
    const QString path = std::unique_ptr<QSettings>(openStore())->fileName();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("; " + QByteArray(1 << 20, 'x') + "\n");
    }
    struct stat old;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &old), 0);
    const qint64 before = bytesRead();
    ASSERT_GE(before, 0);
    settings.load(false, true, "Vantor");
    settings.load(false, false, "Vantor");
    settings.load(true, true, "Vantor");
    EXPECT_TRUE(settings.writeKey(key("Version"), settings.getVersion(), "Vantor"));
    EXPECT_TRUE(settings.writeKey(key("Core"), QString::number(settings.getCoreCount()), "Vantor"));
    EXPECT_LT(bytesRead() - before, 8 * old.st_size);
    struct stat now;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
}

// A store changed in place between two loads, to a text of the same size with
// its modification time put back (as `cp -p` leaves it), is read again: no
// load takes the store from what an earlier load read, however long it has
// stood unchanged.
TEST_F(SettingsLoad, AStoreChangedInPlaceBetweenLoadsIsReadAgain)
{
    ASSERT_TRUE(settings.load(false, false, "Vantor"));
    const QString path = std::unique_ptr<QSettings>(openStore())->fileName();
    store("Validity", "before");
    // Unchanged for longer than a coarse file clock's step.
    ::sleep(3);
    settings.load(false, false, "Vantor");
    ASSERT_EQ(settings.getValidity(), "before");
    struct stat old;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &old), 0);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        ASSERT_EQ(text.count("Validity=before"), 1);
        text.replace("Validity=before", "Validity=after!");
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(text), text.size());
    }
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    ASSERT_EQ(QFileInfo(path).size(), old.st_size);
    settings.load(false, false, "Vantor");
    EXPECT_EQ(settings.getValidity(), "after!");
}
