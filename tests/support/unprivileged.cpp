/*
 * Lets tests run work without root: dropRoot switches a root process to user and group 65534,
 * runUnprivileged has runInChild call it before the work, and giveToUnprivileged hands a folder
 * tree to that user beforehand.
 */
#include "unprivileged.h"

#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

} // namespace

QString dropRoot()
{
    if (::geteuid() != 0)
        return QString();
    // Groups go first and setuid last, since once the uid is dropped the groups and gid can no
    // longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0)
        return QStringLiteral("cannot drop root privileges: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Changed credentials make the process undumpable, which hides
    // /proc/self from it (the sanitizers read it).
    ::prctl(PR_SET_DUMPABLE, 1);
    return QString();
}

UnprivilegedRun runUnprivileged(const std::function<QString()> &work, int timeoutMs)
{
    return runInChild(dropRoot, work, timeoutMs);
}

bool giveToUnprivileged(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    bool ok = ::lchown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody) == 0 && ok;
    return ok;
}
