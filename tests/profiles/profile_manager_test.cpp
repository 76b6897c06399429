/*
 * Tests of the profile manager. They cover what a load does for each device: creating default
 * profiles, correcting stored fields of defaults and user profiles, listing only profiles of that
 * device's codecs, giving files the .pro suffix, and converting old files. They also cover save,
 * setDefault, remove and removeFile. Helpers list names, read a profile straight from disk so
 * stored values can be compared with the in-memory list, and write one profile with an optional
 * edit. The last test kills a child process before each file-changing call of a load or a save,
 * and checks what the next load finds.
 */
#include "profiles/profile_manager.h"

#include "call_kill.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

namespace {

// Names in the manager's list order, which the tests expect to be sorted by name.
QStringList names(const CProfileManager &m)
{
    QStringList out;
    for (const CProfile &p : m.profiles())
        out << p.name;
    return out;
}

CProfile fromFile(const QString &folder, const QString &name)
{
    // Empty device and codec: every compared value comes from the file.
    CProfile p{QString(), QString()};
    // A failed load is reported but the profile is still returned, so one check failing does not
    // stop the rest.
    EXPECT_TRUE(p.load(folder, name + QStringLiteral(".pro"))) << qPrintable(name);
    return p;
}

void writeProfile(const QString &folder, const QString &device, const QString &codec, const QString &name,
                  void (*edit)(CProfile &) = nullptr)
{
    CProfile p(device, codec);
    p.name = name;
    if (edit)
        edit(p);
    // ASSERT in a void helper ends only the helper; the calling test continues.
    ASSERT_TRUE(p.save(folder));
}

} // namespace

TEST(ProfileManager, FirstDigitalCinemaLoad)
{
    TempDir dir;
    CProfileManager m;
    // An empty folder gets the five defaults for this device, listed in name order.
    EXPECT_TRUE(m.load(dir.path(), QStringLiteral("DCP/ZEP")));
    EXPECT_EQ(names(m), QStringList({"Default 3D JP2K 250Mbps", "Default H264", "Default JP2K 250Mbps", "Default MPEG2",
                                     "Default VC1"}));
    ASSERT_NE(m.defaultProfile(), nullptr);
    EXPECT_EQ(m.defaultProfile()->name, QStringLiteral("Default JP2K 250Mbps"));
    EXPECT_TRUE(fromFile(dir.path(), QStringLiteral("Default JP2K 250Mbps")).is_default);
    const CProfile h264 = fromFile(dir.path(), QStringLiteral("Default H264"));
    EXPECT_EQ(h264.sd_bitrate, 50);
    EXPECT_EQ(h264.hd_bitrate, 50);
    EXPECT_TRUE(fromFile(dir.path(), QStringLiteral("Default 3D JP2K 250Mbps")).stereoscopic);
    ASSERT_NE(m.find3DDefault(), nullptr);
    // The stored folder is absolute, however the path was given.
    EXPECT_EQ(m.profiles().front().folder, QDir(dir.path()).absolutePath());
}

TEST(ProfileManager, BrondoDefaultsAndGopCorrection)
{
    TempDir dir;
    CProfileManager m;
    m.load(dir.path(), QStringLiteral("Brondo"));
    EXPECT_EQ(names(m), QStringList({"Default 25", "Default 29.97", "Post prod. 25", "Post prod. 29.97"}));
    EXPECT_EQ(m.defaultProfile()->name, QStringLiteral("Default 29.97"));
    // The post-production default at 25 carries rule 2.
    EXPECT_EQ(m.find(QStringLiteral("Post prod. 25"))->rule, 2);
    EXPECT_EQ(m.find(QStringLiteral("Default 25"))->frame_rate, QStringLiteral("25"));

    CProfile post = *m.find(QStringLiteral("Post prod. 25"));
    post.gop = QStringLiteral("Dual Pass Open GOP");
    // With false the profile is stored under its name; ListOperations shows that true appends a
    // second entry of the same name.
    ASSERT_TRUE(m.save(post, false));
    m.load(dir.path(), QStringLiteral("Brondo"));
    // A dual-pass open GOP forces rule 1 on the next load, in the list and in the file.
    EXPECT_EQ(m.find(QStringLiteral("Post prod. 25"))->rule, 1);
    EXPECT_EQ(fromFile(dir.path(), QStringLiteral("Post prod. 25")).rule, 1);
}

TEST(ProfileManager, KtMarksNoDefaultAndKeepsForeignCodecs)
{
    TempDir dir;
    writeProfile(dir.path(), QStringLiteral("DCP/ZEP"), QStringLiteral("H264 FOR DCINEMA"),
                 QStringLiteral("Default MPEG2"));
    CProfileManager m;
    m.load(dir.path(), QStringLiteral("KT210/KR310/KT5200"));
    // Loads for this device mark no default.
    EXPECT_EQ(m.defaultProfile(), nullptr);
    // A file named like a default but holding an H264 codec is kept unchanged for this device.
    EXPECT_EQ(m.find(QStringLiteral("Default MPEG2"))->video_codec, QStringLiteral("H264 FOR DCINEMA"));
    // The defaults made for this device include "Default H264" with rule 1.
    EXPECT_EQ(m.find(QStringLiteral("Default H264"))->rule, 1);

    // The same file is replaced by a fresh MPEG-2 default for DCP/ZEP.
    TempDir dcp;
    writeProfile(dcp.path(), QStringLiteral("DCP/ZEP"), QStringLiteral("H264 FOR DCINEMA"),
                 QStringLiteral("Default MPEG2"));
    m.load(dcp.path(), QStringLiteral("DCP/ZEP"));
    // For DCP/ZEP the same file is replaced by the MPEG-2 default.
    EXPECT_EQ(m.find(QStringLiteral("Default MPEG2"))->video_codec, QStringLiteral("MPEG2 FOR DCINEMA"));
}

TEST(ProfileManager, CorrectionsOfUserProfiles)
{
    TempDir dir;
    writeProfile(dir.path(), QStringLiteral("DCP/ZEP"), QStringLiteral("H264 FOR DCINEMA"), QStringLiteral("Mine H264"),
                 [](CProfile &p) { p.sd_bitrate = p.hd_bitrate = 30; });
    writeProfile(dir.path(), QStringLiteral("DCP/ZEP"), QStringLiteral("MPEG2 FOR DCINEMA"),
                 QStringLiteral("Mine MPEG2"), [](CProfile &p) { p.gop = QStringLiteral("odd"); });
    writeProfile(dir.path(), QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"),
                 QStringLiteral("Default 3D JP2K 250Mbps"), [](CProfile &p) {
                     p.version = 0;
                     p.chroma = 1;
                 });
    writeProfile(dir.path(), QStringLiteral("Brondo"), QStringLiteral("MPEG2 FOR BRONDO"),
                 QStringLiteral("Brondo one"));
    CProfileManager m;
    m.load(dir.path(), QStringLiteral("DCP/ZEP"));
    const CProfile *h = m.find(QStringLiteral("Mine H264"));
    ASSERT_NE(h, nullptr);
    // An H264 user profile at 30 is raised to 50 and given the single-pass closed GOP.
    EXPECT_EQ(h->hd_bitrate, 50);
    EXPECT_EQ(h->gop, QStringLiteral("Single Pass Closed GOP"));
    EXPECT_EQ(m.find(QStringLiteral("Mine MPEG2"))->gop, QStringLiteral("I only"));
    // The correction is written back to the file, not only applied in memory.
    EXPECT_EQ(fromFile(dir.path(), QStringLiteral("Mine MPEG2")).gop, QStringLiteral("I only"));
    const CProfile *three = m.find3DDefault();
    ASSERT_NE(three, nullptr);
    // The 3D default stored with version 0 and chroma 1 loads as chroma 3, version 1.
    EXPECT_EQ(three->chroma, 3);
    EXPECT_EQ(three->version, 1);
    // A Brondo profile is not listed under DCP/ZEP, but its file is kept.
    EXPECT_EQ(m.find(QStringLiteral("Brondo one")), nullptr);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Brondo one.pro"))));

    CProfileManager unknown;
    unknown.load(dir.path(), QStringLiteral("Unknown"));
    // The unknown device gets no defaults, and of these files it lists only "Brondo one".
    EXPECT_EQ(names(unknown), QStringList({"Brondo one"}));
}

TEST(ProfileManager, FileNamesAreBroughtToProfileSuffix)
{
    TempDir dir;
    dir.write(QStringLiteral("notes"), "x");
    dir.write(QStringLiteral("notes.pro"), "x");
    dir.write(QStringLiteral("a.xml"), "x");
    dir.write(QStringLiteral(".hidden"), "x");
    // Hidden files and files in subfolders are left alone, as the checks below show.
    dir.write(QStringLiteral("sub/inner"), "x");
    // A folder named like the suffixed file: neither it nor the file goes.
    dir.write(QStringLiteral("kept"), "mine");
    dir.write(QStringLiteral("kept.pro/inside"), "x");
    // This name is one the load deletes for this device, as the check below confirms.
    writeProfile(dir.path(), QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"),
                 QStringLiteral("Default JP2K 125Mbps 3D Comp"));
    // An old-format profile without suffix: renamed, listed and rewritten.
    dir.write(QStringLiteral("Legacy"),
              "<PROFILE><NAME>Legacy</NAME><IS_DEFAULT>0</IS_DEFAULT><FORMAT>UNCOMP FOR HVN</FORMAT>"
              "<SD_BITRATE>25</SD_BITRATE><HD_BITRATE>50</HD_BITRATE><GOP>I only</GOP>"
              "<DONOTREENCODE>1</DONOTREENCODE></PROFILE>");
    CProfileManager m;
    m.load(dir.path(), QStringLiteral("HVN_UNCOMPRESSED"));
    // After the load "notes" no longer exists, while "notes.pro" is still there.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("notes"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("notes.pro"))));
    // Any other suffix, ".xml" included, gets ".pro" appended.
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("a.xml.pro"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral(".hidden"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("sub/inner"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("kept"))));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("kept.pro/inside"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Default JP2K 125Mbps 3D Comp.pro"))));
    // Only the created default and the converted Legacy profile are listed; the files holding "x"
    // are not profiles.
    EXPECT_EQ(names(m), QStringList({"Default HVN_UNCOMPPRESSED 29.97", "Legacy"}));
    EXPECT_TRUE(m.defaultProfile() != nullptr);
    QFile legacy(dir.file(QStringLiteral("Legacy.pro")));
    ASSERT_TRUE(legacy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(legacy.readAll().contains("<PROFILE_V2>"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Legacy"))));

    CProfileManager missing;
    // A missing folder still loads successfully, with nothing created and an empty list.
    EXPECT_TRUE(missing.load(dir.file(QStringLiteral("nowhere")), QStringLiteral("DCP/ZEP")));
    EXPECT_TRUE(missing.profiles().empty());
}

TEST(ProfileManager, ListOperations)
{
    TempDir dir;
    CProfileManager m;
    m.load(dir.path(), QStringLiteral("HVN_HD"));
    CProfile mine(QStringLiteral("HVN_HD"), QStringLiteral("x"));
    mine.name = QStringLiteral("Mine");
    mine.hd_bitrate = 1;
    // true appends even when the name is already listed, so "Mine" appears twice and find returns
    // the first entry, at bitrate 1.
    ASSERT_TRUE(m.save(mine, true));
    mine.hd_bitrate = 2;
    ASSERT_TRUE(m.save(mine, true));
    EXPECT_EQ(names(m).count(QStringLiteral("Mine")), 2);
    EXPECT_EQ(m.find(QStringLiteral("Mine"))->hd_bitrate, 1);

    mine.name = QStringLiteral("a/b");
    const size_t before = m.profiles().size();
    // An invalid file name fails the save and leaves the list as it was.
    EXPECT_FALSE(m.save(mine, true));
    EXPECT_EQ(m.profiles().size(), before);

    CProfile nobody(QStringLiteral("HVN_HD"), QStringLiteral("x"));
    nobody.name = QStringLiteral("Nobody");
    // Naming a profile that is not listed still succeeds. It clears every mark: no default
    // remains, and the HVN default's file is rewritten unmarked.
    EXPECT_TRUE(m.setDefault(nobody, true));
    EXPECT_EQ(m.defaultProfile(), nullptr);
    EXPECT_FALSE(fromFile(dir.path(), QStringLiteral("Default HVN JPEG 2000")).is_default);

    dir.write(QStringLiteral("Stray.pro"), "x");
    // remove goes by list name: an unlisted name fails and its file stays.
    EXPECT_FALSE(m.remove(QStringLiteral("Stray")));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Stray.pro"))));
    // Removes one of the two "Mine" entries together with the shared file.
    EXPECT_TRUE(m.remove(QStringLiteral("Mine")));
    EXPECT_EQ(names(m).count(QStringLiteral("Mine")), 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Mine.pro"))));
    // removeFile deletes by file name, whether or not a profile is listed.
    EXPECT_TRUE(m.removeFile(QStringLiteral("Stray.pro")));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Stray.pro"))));
}

TEST(ProfileManager, DefaultProfileNames)
{
    const struct {
        const char *name;
        const char *device;
        bool expected;
    } cases[] = {
        {"My Default MPEG2 copy", "DCP/ZEP", true},
        {"Default JP2K 250Mbps", "KT210/KR310/KT5200", true},
        {"nonesuch", "Brondo", true},
        {"nonesuch", "KT210/KR310/KT5200", true},
        {"default mpeg2", "DCP/ZEP", false},
        {"Default MPEG2", "Unknown", false},
        {"Default HVN JPEG 2000", "HVN_HD", true},
    };
    // DCP/ZEP matches a default name as a case-sensitive substring. Brondo and KT accept any name,
    // and the unknown device accepts none.
    for (const auto &c : cases)
        EXPECT_EQ(CProfileManager::isDefaultProfileName(QLatin1String(c.name), QLatin1String(c.device)), c.expected)
            << c.name << " / " << c.device;
}

TEST(ProfileManager, DefaultMarksAndCorrectionsOfDefaults)
{
    TempDir dcp;
    CProfileManager m;
    m.load(dcp.path(), QStringLiteral("DCP/ZEP"));
    // A "Default MPEG2" at 29.97 is corrected and marked beside the JPEG 2000 default.
    CProfile mpeg2 = *m.find(QStringLiteral("Default MPEG2"));
    mpeg2.frame_rate = QStringLiteral("29.97");
    ASSERT_TRUE(m.save(mpeg2, false));
    m.load(dcp.path(), QStringLiteral("DCP/ZEP"));
    // Loading resets the default MPEG2 rate to 24 and marks it, while defaultProfile stays the
    // JPEG 2000 one.
    EXPECT_EQ(m.find(QStringLiteral("Default MPEG2"))->frame_rate, QStringLiteral("24"));
    EXPECT_TRUE(m.find(QStringLiteral("Default MPEG2"))->is_default);
    EXPECT_EQ(m.defaultProfile()->name, QStringLiteral("Default JP2K 250Mbps"));

    // With no default marked, an "H264" default above 40 Mbit/s comes first in
    // name order and takes the mark; the corrections then set 50.
    TempDir fresh;
    writeProfile(fresh.path(), QStringLiteral("DCP/ZEP"), QStringLiteral("H264 FOR DCINEMA"),
                 QStringLiteral("Default H264"), [](CProfile &p) { p.hd_bitrate = 45; });
    m.load(fresh.path(), QStringLiteral("DCP/ZEP"));
    EXPECT_EQ(m.defaultProfile()->name, QStringLiteral("Default H264"));
    // The default chosen this way is then corrected from 45 to 50.
    EXPECT_EQ(m.defaultProfile()->hd_bitrate, 50);
    EXPECT_FALSE(m.find(QStringLiteral("Default JP2K 250Mbps"))->is_default);

    TempDir hvn;
    writeProfile(hvn.path(), QStringLiteral("HVN_UNCOMPRESSED"), QStringLiteral("x"),
                 QStringLiteral("Default HVN_UNCOMPPRESSED 29.97"), [](CProfile &p) { p.ten_bits_support = true; });
    m.load(hvn.path(), QStringLiteral("HVN_UNCOMPRESSED"));
    // Ten-bit support is turned off on this default, in the list and in its file.
    EXPECT_FALSE(m.find(QStringLiteral("Default HVN_UNCOMPPRESSED 29.97"))->ten_bits_support);
    EXPECT_FALSE(fromFile(hvn.path(), QStringLiteral("Default HVN_UNCOMPPRESSED 29.97")).ten_bits_support);
}

// A load that makes the default profiles, and the save of an edited profile,
// killed right before any one of their file-changing calls: the next load lists each
// profile once, the edited one old or new, and leaves no temporary file.
TEST(ProfileManager, KilledSavesLeaveNoSecondProfile)
{
    const QString device = QStringLiteral("DCP/ZEP");
    const QStringList defaults = {"Default 3D JP2K 250Mbps", "Default H264", "Default JP2K 250Mbps", "Default MPEG2",
                                  "Default VC1"};
    // Built once: the defaults plus "My Profile" at 100, copied into each run of the second case.
    TempDir saved; // the folder before the edited profile is saved
    {
        CProfileManager m;
        m.load(saved.path(), device);
        CProfile mine(device, QStringLiteral("JP2K FOR DCINEMA"));
        mine.name = QStringLiteral("My Profile");
        mine.hd_bitrate = 100;
        ASSERT_TRUE(m.save(mine, false));
    }
    struct Case {
        const char *name;
        bool withSavedFolder;
        QStringList listed;
    } const cases[] = {
        {"the defaults are made", false, defaults},
        {"an edited profile is saved", true, defaults + QStringList("My Profile")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString folder = dir.file(QStringLiteral("profiles"));
        // Recreates the folder before each run, so every kill starts from the same files.
        const auto setUp = [&] {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            if (c.withSavedFolder)
                for (const QString &file : QDir(saved.path()).entryList(QDir::Files))
                    QFile::copy(saved.file(file), folder + '/' + file);
        };
        // What the child runs: a load, then for the second case the edit and save at bitrate 200.
        const auto work = [&] {
            CProfileManager m;
            m.load(folder, device);
            if (!c.withSavedFolder)
                return;
            CProfile mine = *m.find(QStringLiteral("My Profile"));
            mine.hd_bitrate = 200;
            m.save(mine, false);
        };
        // What the next load finds after the work was killed at call `nth`
        // (0: after it ran to its end).
        const auto check = [&](int nth) {
            SCOPED_TRACE("killed at call " + std::to_string(nth));
            CProfileManager m;
            m.load(folder, device);
            EXPECT_EQ(names(m), c.listed);
            int defaultsMarked = 0;
            for (const CProfile &p : m.profiles())
                defaultsMarked += p.is_default ? 1 : 0;
            // Exactly one profile carries the default mark, however far the work got.
            EXPECT_EQ(defaultsMarked, 1);
            if (const CProfile *mine = m.find(QStringLiteral("My Profile"))) {
                EXPECT_TRUE(mine->hd_bitrate == 100 || mine->hd_bitrate == 200) << mine->hd_bitrate;
            }
            // Entry count equals profile count, so no temporary or duplicate file is left.
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                      c.listed.size());
        };
        setUp();
        // Runs the work in a traced child; the vector's length is the number of file-changing
        // calls, each one a kill point below. An empty result means tracing was not possible.
        const std::vector<long> calls = callsMade(work, fileChangingCalls());
        if (calls.empty())
            GTEST_SKIP() << "no child could be traced";
        check(0);
        // Kill before each call in turn, 1 to N, with the folder reset first.
        for (int nth = 1; nth <= int(calls.size()); ++nth) {
            setUp();
            ASSERT_EQ(runKilledAtCall(work, fileChangingCalls(), nth), CallKill::Killed);
            check(nth);
        }
    }
}
