#include "app/base/system_path.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The folder that holds the folder `real`, which has no links and no "."
// or ".." left in it.
QByteArray parentOf(const QByteArray &real)
{
    const int slash = real.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : real.left(slash);
}

// The working folder; empty when the system cannot tell it (removed, or
// too long).
QByteArray workingFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? QByteArray(buffer) : QByteArray();
}

} // namespace

QString systemPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QByteArray native = QFile::encodeName(path);
    const QList<QByteArray> names = native.split('/');
    // What has been reached so far: while `reached`, a folder that is there,
    // without links and without "." or ".."; after the first name that is
    // not there, the text as written.
    QByteArray current = native.startsWith('/') ? QByteArray("/") : workingFolder();
    // A relative path the system cannot place stays as written, never taken
    // from the root.
    if (current.isEmpty())
        return path;
    bool reached = true;
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray &name = names.at(i);
        const bool last = i == names.size() - 1;
        if (name.isEmpty() || (name == "." && !last))
            continue;
        if (name == ".." && reached) {
            current = parentOf(current);
            continue;
        }
        current = joined(current, name);
        if (last || !reached)
            continue;
        char real[PATH_MAX];
        struct stat st;
        if (::realpath(current.constData(), real) != nullptr && ::stat(real, &st) == 0 && S_ISDIR(st.st_mode))
            current = real;
        else
            reached = false;
    }
    return QFile::decodeName(current);
}

bool makeFolders(const QString &folder, QString &reason)
{
    const QByteArray native = QFile::encodeName(folder);
    // Each folder on the way, in the order the system reaches them; the
    // text before each slash is handed to the system as it is.
    for (int end = native.indexOf('/', 1);; end = native.indexOf('/', end + 1)) {
        const QByteArray step = end < 0 ? native : native.left(end);
        struct stat st;
        if (!step.isEmpty() && ::stat(step.constData(), &st) != 0) {
            int error = errno;
            // Made meanwhile by another writer is as good as made here; a
            // dangling symbolic link is in the way.
            if (error == ENOENT) {
                error = ::mkdir(step.constData(), 0777) == 0 ? 0 : errno;
                if (error == EEXIST && ::stat(step.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                    error = 0;
            }
            if (error != 0) {
                reason = QStringLiteral("the folder %1 cannot be made (%2)")
                             .arg(shownPath(QFile::decodeName(step)), systemReason(error));
                return false;
            }
        }
        if (end < 0)
            return true;
    }
}
