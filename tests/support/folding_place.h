// A place for a certificate database that ignores letter case and has no
// links, as a USB stick or an SMB share is: exFAT through FUSE where this
// machine can make one (ExfatFolder), else the stand-in on this file system
// (CaseFoldingFolder, with every hard link refused as exFAT refuses it).
// Work on the database runs in a traced child, where the stand-in lives and
// where a change can be cut short at any call, whichever place it is.
//
// A place for every user (PlaceUsers::Everyone) is a stick or a share that
// the machine mounts for all who log in, its owner and modes fixed by the
// mount (ExfatUsers::Everyone), and the work runs there as a user who is
// not its owner (nobody, when the test runs as root): it may write, rename
// and remove, and every change of a mode is refused. The stand-in refuses
// every change of a mode the work makes (EPERM) as such a mount does, and
// its folder is handed to that user before each run.
#pragma once

#include "call_kill.h"
#include "exfat_folder.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <functional>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include <unistd.h>

// Who works on a FoldingPlace, and for whom it is mounted.
enum class PlaceUsers {
    Owner,    // the test's own user, the place's owner
    Everyone, // a user who is not its owner, on a place mounted for every user
};

class FoldingPlace
{
public:
    explicit FoldingPlace(PlaceUsers users = PlaceUsers::Owner)
        : m_users(users),
          m_exfat(users == PlaceUsers::Everyone ? ExfatUsers::Everyone : ExfatUsers::Owner)
    {
        // Told once per test, in its output and its record.
        std::cout << "[ place    ] " << ranOn() << std::endl;
        ::testing::Test::RecordProperty("place", ranOn());
    }

    bool real() const { return m_exfat.made(); }
    // A folder of the place, for the database folder.
    QString root() const { return real() ? m_exfat.path() : QDir(m_temp.path()).canonicalPath(); }
    std::string ranOn() const
    {
        const std::string worker = m_users == PlaceUsers::Owner ? std::string()
                                   : ::geteuid() == 0           ? "; the work runs as nobody, not its owner"
                                                      : "; the work runs as uid " + std::to_string(::geteuid());
        if (real())
            return m_exfat.description().toStdString() + worker;
        const std::string modes = m_users == PlaceUsers::Owner ? "" : ", refusing every change of a mode";
        return "the stand-in of a folder ignoring case without links" + modes
               + " (no exFAT here: " + m_exfat.why().toStdString() + ")" + worker;
    }
    // Empty when work can run here; else why not, for the test to skip.
    std::string notHere() const
    {
        if (!callTracingWorks())
            return "this process may not trace a child";
        if (!real() && !callFailingWorks())
            return "calls of a traced child cannot be failed here";
        return std::string();
    }

    // Runs the work in a traced child, killed as it enters its `nth`
    // file-changing call (0: never), with the calls of `failing` failed. On
    // the stand-in, the names directly in `folded` (an absolute path) are
    // found in any letter case, and hard links are refused unless `failing`
    // fails them otherwise.
    CallKill run(const std::function<void()> &work, const QString &folded, int nth = 0,
                 const FailingCalls &failing = {}) const
    {
        if (real())
            return runKilledAtCall(worker(work), fileChangingCalls(), nth, failing);
        FailingCalls refused = failing;
        if (refused.calls.empty())
            refused = standInRefusals();
        return runKilledAtCall(worker(work), fileChangingCalls(), nth, refused, {folded.toStdString()});
    }

    // Runs the work as `run` runs it and gives back what it reported;
    // "<killed>" when it was killed, "<no child>" when it could not be run.
    QString reportOf(const std::function<QString()> &work, const QString &folded, int nth = 0,
                     const FailingCalls &failing = {}) const
    {
        const QString report = m_reports.file(QStringLiteral("report.txt"));
        QFile::remove(report);
        giveToUnprivileged(m_reports.path());
        const CallKill ran = run(
            [&] {
                QFile out(report);
                if (out.open(QIODevice::WriteOnly))
                    out.write(work().toUtf8());
            },
            folded, nth, failing);
        if (ran != CallKill::Finished)
            return ran == CallKill::Killed ? QStringLiteral("<killed>") : QStringLiteral("<no child>");
        QFile in(report);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QStringLiteral("<no report>");
    }

    // Runs the work to its end in a traced child as `run` runs it, and calls
    // `whileStopped` each time the child enters a file-changing call, while
    // it waits there (see runStoppedAtCalls).
    CallKill runStopped(const std::function<void()> &work, const QString &folded,
                        const std::function<void()> &whileStopped) const
    {
        const auto stopped = [&whileStopped](long, int) { whileStopped(); };
        if (real())
            return runStoppedAtCalls(worker(work), fileChangingCalls(), stopped);
        return runStoppedAtCalls(worker(work), fileChangingCalls(), stopped, standInRefusals(), {folded.toStdString()});
    }

    // How many times the work, run to its end in a traced child as `run`
    // runs it, reads the entries of the folder `folder` (see
    // folderReadsMade); -1 when it could not be run.
    int folderReads(const std::function<void()> &work, const QString &folded, const QString &folder) const
    {
        if (real())
            return folderReadsMade(worker(work), folder.toStdString());
        return folderReadsMade(worker(work), folder.toStdString(), standInRefusals(), {folded.toStdString()});
    }

    // A write-protected disk, as far as a rename or a removal reaches it:
    // every call that names or unnames a file is refused (EROFS).
    static FailingCalls writeProtected() { return {namingCalls(), EROFS}; }

private:
    // What the stand-in refuses as its file system would: hard links, and
    // for every user every change of a mode, both with EPERM.
    FailingCalls standInRefusals() const
    {
        FailingCalls refused = {linkCalls(), EPERM};
        if (m_users == PlaceUsers::Everyone)
            refused.calls.insert(refused.calls.end(), modeCalls().begin(), modeCalls().end());
        return refused;
    }

    // The work as the place's worker does it: for every user, as one who
    // is not the place's owner. A child that cannot drop root ends as one
    // that could not be traced.
    std::function<void()> worker(const std::function<void()> &work) const
    {
        if (m_users == PlaceUsers::Owner)
            return work;
        if (!real())
            giveToUnprivileged(root());
        return [work] {
            if (!dropRoot().isEmpty())
                ::_exit(127);
            work();
        };
    }

    PlaceUsers m_users;
    ExfatFolder m_exfat;
    TempDir m_temp;
    TempDir m_reports;
};
