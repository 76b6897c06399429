#include "app/base/file_utils.h"

#include "app/base/fd_io.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include <zovadu/cxx/file_in_place.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const int kAttempts = 10;
const int kPauseMs = 20;

// Hidden entries (".DS_Store") and special files belong to a folder too.
const QDir::Filters kListing = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
const QDir::SortFlags kOrder = QDir::Name | QDir::IgnoreCase;

bool isXmlChar(uint c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// Something stands at the path, a dangling link included.
bool pathExists(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

bool isRealFolder(const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink();
}

// Why the file may not be removed now: 0 when nothing keeps it. A file is
// in use (EBUSY) when another process holds a lock or a lease on it (a file
// server's, for a client that has it open) or the system keeps it busy (a
// running executable). A file that cannot be opened for appending (a
// read-only file, a colleague's, one on a read-only disk) is refused only
// where the system refuses its removal, with its reason: where its folder
// keeps it (a folder the user may not change, a read-only disk, a sticky
// folder keeping another user's file). Elsewhere it goes as `rm` lets it go.
int fileRefusal(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && (errno == ETXTBSY || errno == EWOULDBLOCK))
        return EBUSY;
    if (fd < 0) {
        const int refused = folderRefusalOf(path);
        if (refused != 0)
            return refused;
        // A lock shows through a descriptor open for reading as well.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return 0;
    }
    const OpenFd file(fd);
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK ? EBUSY : 0;
}

// Where the folder at `path` lies: its device in `device`. True when it is a
// mount point: on another device than its parent's `parentDevice`, or the
// root of a mount as the system tells it (a bind mount of the same file
// system keeps the device). Also true when it cannot be looked at.
bool isMountPoint(const QString &path, dev_t parentDevice, dev_t &device)
{
    const QByteArray name = QFile::encodeName(path);
    struct statx sx;
    if (::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) == 0) {
        device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        return device != parentDevice || (sx.stx_attributes & sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    struct stat st;
    if (errno != ENOSYS || ::lstat(name.constData(), &st) != 0)
        return true;
    device = st.st_dev;
    return device != parentDevice;
}

// removeFolder of a folder on `device` that is no mount point. A folder
// below it that is one is not entered: it cannot be removed, and entering
// it would only delete another file system's files before the removal fails.
bool removeTree(const QString &path, dev_t device)
{
    const QFileInfoList entries = QDir(path).entryInfoList(kListing, kOrder);
    for (const QFileInfo &entry : entries) {
        dev_t inner = device;
        if (isRealFolder(entry)) {
            if (isMountPoint(entry.filePath(), device, inner) || !removeTree(entry.filePath(), inner))
                return false;
        } else if (!QFile::remove(entry.filePath())) {
            return false;
        }
    }
    return QDir().rmdir(path);
}

} // namespace

// One pass: characters XML 1.0 forbids are dropped (a lone surrogate
// included), the five special characters become their entities. A text
// that needs neither comes back as it is, without a copy.
QString escapeXml(const QString &text)
{
    const int n = text.size();
    const QChar *in = text.constData();
    int i = 0;
    for (; i < n; ++i) {
        const ushort c = in[i].unicode();
        if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || QChar::isSurrogate(c) || !isXmlChar(c))
            break;
    }
    if (i == n)
        return text;

    QString out;
    out.reserve(n + n / 8 + 16);
    out.append(in, i);
    for (; i < n; ++i) {
        const QChar c = in[i];
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '"': out += QLatin1String("&quot;"); continue;
        case '\'': out += QLatin1String("&apos;"); continue;
        default: break;
        }
        if (c.isHighSurrogate() && i + 1 < n && in[i + 1].isLowSurrogate()) {
            out += c;
            out += in[i + 1];
            ++i;
            continue;
        }
        if (isXmlChar(c.unicode()))
            out += c;
    }
    return out;
}

int folderRefusalOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    const OpenFd folder(
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0 ? zovadu::folderRefusal(folder.get(), st) : 0;
}

bool isPathInUse(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (info.isSymLink() && info.isDir())
        return false;
    if (info.isFile()) {
        const int code = fileRefusal(path);
        if (code == 0)
            return false;
        if (error && code == EBUSY)
            *error = QStringLiteral("Error: File %1 is in use.").arg(shownPath(path));
        else if (error)
            *error = QStringLiteral("Error: Failed to remove %1. %2").arg(shownPath(path), systemReason(code));
        return true;
    }
    if (!info.isDir())
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(kListing, kOrder);
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir() && !entry.isFile())
            continue;
        if (isPathInUse(entry.filePath(), error))
            return true;
    }
    return false;
}

bool removeFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(path);
    struct stat parent;
    if (::stat(QFile::encodeName(QFileInfo(folder).path()).constData(), &parent) != 0)
        return false;
    dev_t device = parent.st_dev;
    return !isMountPoint(folder, parent.st_dev, device) && removeTree(folder, device);
}

bool removePath(const QString &path, QString *error)
{
    if (path.isEmpty())
        return true;
    if (isPathInUse(path, error))
        return false;
    QString pending;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QFileInfo info(path);
        if (!pathExists(info))
            return true;
        if (isRealFolder(info)) {
            if (removeFolder(path))
                return true;
            pending = QStringLiteral("Error: Failed to remove %1").arg(shownPath(path));
        } else {
            QFile file(path);
            if (file.remove())
                return true;
            pending = QStringLiteral("Error: Failed to remove %1. %2").arg(shownPath(path), file.errorString());
        }
        sleepMs(kPauseMs);
    }
    if (error)
        *error = pending;
    return false;
}

bool renamePath(const QString &source, const QString &target, QString *error)
{
    if (source.isEmpty() || target.isEmpty() || source == target)
        return true;
    if (!removePath(target, error))
        return false;
    QString pending;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (pathExists(QFileInfo(target)))
            return true;
        if (!pathExists(QFileInfo(source))) {
            pending = QStringLiteral("Error: Cannot rename %1. File does not exist.").arg(shownPath(source));
            continue;
        }
        const QByteArray from = QFile::encodeName(source);
        const QByteArray to = QFile::encodeName(target);
        if (::rename(from.constData(), to.constData()) == 0)
            return true;
        pending = QStringLiteral("Error: Cannot rename %1 to %2. %3.")
                      .arg(shownPath(source), shownPath(target), systemReason(errno));
    }
    if (error)
        *error = pending;
    return false;
}

bool createFolder(const QString &path)
{
    if (path.isEmpty())
        return true;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (pathExists(QFileInfo(path)) || QDir().mkdir(path))
            return true;
        sleepMs(kPauseMs);
    }
    return false;
}

int createFolderError(const QString &path)
{
    if (createFolder(path))
        return 0;
    // Asked once more, for the system's own word on why.
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

bool copyFolder(const QString &source, const QString &destination, QString &error)
{
    if (!QFileInfo(destination).isDir() && !createFolder(destination)) {
        error = QStringLiteral("Error: Failed to create dest dir %1").arg(shownPath(destination));
        return false;
    }
    const QDir dir(source);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, kOrder);
    for (const QFileInfo &file : files) {
        const QString from = source + QLatin1Char('/') + file.fileName();
        const QString to = destination + QLatin1Char('/') + file.fileName();
        if (!QFile::copy(from, to)) {
            error = QStringLiteral("Error: Failed to copy file %1").arg(shownPath(from));
            return false;
        }
    }
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, kOrder);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink())
            continue;
        if (!copyFolder(source + QLatin1Char('/') + folder.fileName(),
                        destination + QLatin1Char('/') + folder.fileName(), error))
            return false;
    }
    return true;
}

void selectComboItem(QComboBox *combo, const QString &text)
{
    if (!combo)
        return;
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        combo->setCurrentIndex(index);
        return;
    }
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    if (combo->currentIndex() >= 0)
        combo->setItemText(combo->currentIndex(), text);
}

void sleepMs(qint32 ms)
{
    if (ms <= 0)
        return;
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(ms) * 1000));
}

bool getFileSize(const QString &path, quint64 &size)
{
    FILE *file = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!file)
        return false;
    bool ok = ::fseeko(file, 0, SEEK_END) == 0;
    const off_t end = ::ftello(file);
    std::fclose(file);
    if (!ok || end < 0)
        return false;
    size = quint64(end);
    return true;
}

bool getFileSizeByStat(const QString &path, quint64 &size)
{
    struct stat st;
    if (::stat(path.toLocal8Bit().constData(), &st) != 0)
        return false;
    size = quint64(st.st_size);
    return true;
}

quint64 getFolderSize(const QString &path)
{
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, kOrder);
    quint64 total = 0;
    for (const QFileInfo &file : files) {
        if (file.suffix().toUpper() == QLatin1String("TMP"))
            continue;
        quint64 size = 0;
        getFileSize(file.filePath(), size);
        if (size == 0)
            return 0;
        total += size;
    }
    return total;
}

bool getDiskSpace(const QString &path, quint64 &totalBytes, quint64 &freeBytes)
{
    totalBytes = 0;
    freeBytes = 0;
    struct statvfs vfs;
    if (::statvfs(QFile::encodeName(path).constData(), &vfs) != 0)
        return false;
    totalBytes = quint64(vfs.f_frsize) * quint64(vfs.f_blocks);
    freeBytes = quint64(vfs.f_frsize) * quint64(vfs.f_bfree);
    return true;
}

bool hasFreeSpace(const QString &path, quint64 bytes)
{
    quint64 total = 0;
    quint64 free = 0;
    if (!getDiskSpace(path, total, free))
        return true;
    return free >= bytes;
}

bool isImageFile(const QString &name)
{
    static const char *const four[] = {".TGA", ".BMP", ".JPG", ".TIF", ".DPX", ".PNG"};
    static const char *const five[] = {".TIFF", ".JPEG"};
    if (name.size() >= 4) {
        const QString tail = name.right(4).toUpper();
        for (const char *s : four)
            if (tail == QLatin1String(s))
                return true;
    }
    if (name.size() >= 5) {
        const QString tail = name.right(5).toUpper();
        for (const char *s : five)
            if (tail == QLatin1String(s))
                return true;
    }
    return false;
}
