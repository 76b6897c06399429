// Folders that colleagues share the Unix way, for tests of work on another
// user's files: a scratch folder anyone may write in (mode 1777, root's, its
// files 0666) and a team's folder (mode 3775, root's, of nobody's group,
// made with umask 002: files 0664). Both are sticky: only the owner of a
// file or of the folder may rename or remove it there. The work runs as
// nobody (runUnprivileged), who is in that group and owns none of root's
// files there. Only root can make such folders: the tests skip elsewhere.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

struct ColleaguesFolder {
    const char *what;
    mode_t folderMode, fileMode;
    gid_t group;
};

// The user the work runs as, and its group.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNobodysGroup = 65534;

constexpr ColleaguesFolder kColleaguesFolders[] = {
    {"a scratch folder", 01777, 0666, 0},
    {"a team's folder", 03775, 0664, kNobodysGroup},
};

// Makes the folder at `folder` and its files `files` root's, of the group and
// modes `shared` gives them; false when that cannot be done.
inline bool shareAsRoots(const ColleaguesFolder &shared, const QString &folder, const QStringList &files)
{
    const QByteArray native = QFile::encodeName(folder);
    bool done =
        ::chown(native.constData(), 0, shared.group) == 0 && ::chmod(native.constData(), shared.folderMode) == 0;
    for (const QString &file : files) {
        const QByteArray path = QFile::encodeName(file);
        done =
            done && ::chown(path.constData(), 0, shared.group) == 0 && ::chmod(path.constData(), shared.fileMode) == 0;
    }
    return done;
}
