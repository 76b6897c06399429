/*
 * Wraps the Linux mount calls that tests make inside a child process with a mount namespace of its
 * own. enterOwnMounts unshares the namespace and marks every mount below / private, and
 * runWithOwnMounts hands it to runInChild as the step run before the work. The other functions
 * mount a tmpfs, bind, make read-only or detach a path. Each returns an empty string when done,
 * and otherwise the step's name with strerror of errno.
 */
#include "own_mounts.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace {

QString systemError(const char *what)
{
    // errno must still be the one the failing call just set, so nothing may run between that call
    // and this one.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString enterOwnMounts()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return systemError("no mount namespace of its own");
    // Made recursively private so that mounts the child makes later do not propagate back to the
    // parent's namespace, as a shared root mount would.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return systemError("mounts not made private");
    return QString();
}

ChildRun runWithOwnMounts(const std::function<QString()> &work, int timeoutMs)
{
    return runInChild(enterOwnMounts, work, timeoutMs);
}

QString mountTmpfs(const QString &path)
{
    if (::mount("lumora-test", QFile::encodeName(path).constData(), "tmpfs", 0, "size=1m") != 0)
        return systemError("tmpfs not mounted");
    return QString();
}

QString bindMount(const QString &folder, const QString &path)
{
    if (::mount(QFile::encodeName(folder).constData(), QFile::encodeName(path).constData(), nullptr, MS_BIND, nullptr)
        != 0)
        return systemError("not bound");
    return QString();
}

QString mountReadOnly(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Read-only cannot be had in the bind call itself: MS_RDONLY takes effect only on a remount of
    // an existing bind, hence two steps.
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0)
        return systemError("not bound");
    if (::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        // The reason is taken before umount2, so the error reported is the remount's, not the
        // detach's.
        const QString why = systemError("not made read-only");
        ::umount2(native.constData(), MNT_DETACH);
        return why;
    }
    return QString();
}

QString unmount(const QString &path)
{
    // MNT_DETACH takes the mount out of the tree at once, and it is freed when its last user lets
    // go.
    if (::umount2(QFile::encodeName(path).constData(), MNT_DETACH) != 0)
        return systemError("not unmounted");
    return QString();
}
