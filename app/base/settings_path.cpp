#include "app/base/settings_path.h"

#include "app/base/shown_text.h"
#include "app/base/system_reason.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString settingsPath(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : path.left(qMax(slash, 1));
}

namespace {

// How walkFolders takes a folder that is not there.
enum class MissingFolder {
    Made,  // it is made
    Judged // nothing is made: what making it would meet is judged
};

// Makes the folder `step`, whose parent is there: 0, or the system's reason.
// Made meanwhile by another writer is as good as made here; a dangling
// symbolic link is in the way.
int makeFolder(const QByteArray &step)
{
    const int error = ::mkdir(step.constData(), 0777) == 0 ? 0 : errno;
    struct stat st;
    if (error == EEXIST && ::stat(step.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return error;
}

// What making the folder `step`, whose parent is there and which stat finds
// missing, would meet, as far as the system tells without making it: a name
// in the way (a dangling symbolic link), or a parent that takes no new
// entry. 0 when it would be made.
int folderMakeRefusal(const QString &step)
{
    struct stat st;
    if (::lstat(QFile::encodeName(step).constData(), &st) == 0)
        return EEXIST;
    return ::access(QFile::encodeName(folderOf(step)).constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

// The folders of `folder`, one after the other, in order: the text before
// each slash is handed to the system as it is. One that stat finds is taken
// as it is (a file there fails the next step); one that is missing is made,
// or judged. Below a folder that a judging walk finds missing, each folder
// would be made. Empty when the walk gets through, else the first folder it
// fails on and the system's reason ("the folder … cannot be made
// (Permission denied)"); `madeAny` tells whether a folder was (or would be)
// made.
QString walkFolders(const QString &folder, MissingFolder missing, bool &madeAny)
{
    madeAny = false;
    const QLatin1Char slash('/');
    for (int end = folder.indexOf(slash, 1);; end = folder.indexOf(slash, end + 1)) {
        const QString step = end < 0 ? folder : folder.left(end);
        const QByteArray native = QFile::encodeName(step);
        struct stat st;
        const bool belowJudged = madeAny && missing == MissingFolder::Judged;
        if (!step.isEmpty() && !belowJudged && ::stat(native.constData(), &st) != 0) {
            int error = errno;
            if (error == ENOENT) {
                error = missing == MissingFolder::Made ? makeFolder(native) : folderMakeRefusal(step);
                madeAny = error == 0;
            }
            if (error != 0)
                return QStringLiteral("the folder %1 cannot be made (%2)").arg(shownPath(step), systemReason(error));
        }
        if (end < 0)
            return QString();
    }
}

} // namespace

bool makeFolders(const QString &folder, QString &reason)
{
    bool madeAny = false;
    reason = walkFolders(folder, MissingFolder::Made, madeAny);
    return reason.isEmpty();
}

QString foldersRefusal(const QString &folder, FoldersThere &there)
{
    bool madeAny = false;
    const QString reason = walkFolders(folder, MissingFolder::Judged, madeAny);
    there = madeAny ? FoldersThere::SomeToBeMade : FoldersThere::All;
    return reason;
}
