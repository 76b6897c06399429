// A place for a certificate database that ignores letter case and has no
// links, as a USB stick or an SMB share is: exFAT through FUSE where this
// machine can make one (ExfatFolder), else the stand-in on this file system
// (CaseFoldingFolder, with every hard link refused as exFAT refuses it).
// Work on the database runs in a traced child, where the stand-in lives and
// where a change can be cut short at any call, whichever place it is.
#pragma once

#include "call_kill.h"
#include "exfat_folder.h"
#include "temp_dir.h"

#include <QDir>
#include <QString>

#include <cerrno>
#include <functional>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

class FoldingPlace
{
public:
    FoldingPlace()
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
        if (real())
            return m_exfat.description().toStdString();
        return "the stand-in of a folder ignoring case without links (no exFAT here: " + m_exfat.why().toStdString()
               + ")";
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
            return runKilledAtCall(work, fileChangingCalls(), nth, failing);
        FailingCalls refused = failing;
        if (refused.calls.empty())
            refused = {linkCalls(), EPERM};
        return runKilledAtCall(work, fileChangingCalls(), nth, refused, {folded.toStdString()});
    }

    // Runs the work to its end in a traced child as `run` runs it, and calls
    // `whileStopped` each time the child enters a file-changing call, while
    // it waits there (see runStoppedAtCalls).
    CallKill runStopped(const std::function<void()> &work, const QString &folded,
                        const std::function<void()> &whileStopped) const
    {
        const auto stopped = [&whileStopped](long, int) { whileStopped(); };
        if (real())
            return runStoppedAtCalls(work, fileChangingCalls(), stopped);
        return runStoppedAtCalls(work, fileChangingCalls(), stopped, {linkCalls(), EPERM}, {folded.toStdString()});
    }

    // How many times the work, run to its end in a traced child as `run`
    // runs it, reads the entries of the folder `folder` (see
    // folderReadsMade); -1 when it could not be run.
    int folderReads(const std::function<void()> &work, const QString &folded, const QString &folder) const
    {
        if (real())
            return folderReadsMade(work, folder.toStdString());
        return folderReadsMade(work, folder.toStdString(), {linkCalls(), EPERM}, {folded.toStdString()});
    }

    // A write-protected disk, as far as a rename or a removal reaches it:
    // every call that names or unnames a file is refused (EROFS).
    static FailingCalls writeProtected() { return {namingCalls(), EROFS}; }

private:
    ExfatFolder m_exfat;
    TempDir m_temp;
};
