#include "certificates/db_file_write.h"

#include "app/base/fd_io.h"
#include "app/base/file_replace.h"
#include "app/base/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace dbfile {

namespace {

constexpr mode_t kCopyMode = 0644;
constexpr size_t kCopyChunk = 16384;
constexpr int kNameAttempts = 8;
constexpr int kHexBase = 16;
// A copy under way: hidden, so that no listing of the folder takes it.
const char *const kCopyPrefix = ".adding-";
// QSaveFile writes "<name>.XXXXXX" beside the file it replaces.
constexpr int kSaveSuffixLength = 7;

// Names the complete file `temp` `destination` without replacing anything
// there.
bool placeNew(const QByteArray &temp, const QByteArray &destination)
{
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename without replacing: a second name,
    // then the first goes.
    if (::link(temp.constData(), destination.constData()) != 0)
        return false;
    ::unlink(temp.constData());
    return true;
}

// Makes the new file `destination` from what `fill` writes into the
// descriptor it is given, as copyIn tells.
bool makeNew(const QString &destination, const std::function<bool(int)> &fill)
{
    const QString folder = QFileInfo(destination).path();
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temp = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kCopyPrefix)
                                 + QString::number(QRandomGenerator::system()->generate64(), kHexBase));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = fill(fd);
    // Owner-writable whatever the umask, so that the database can remove it.
    struct stat st;
    ok = ok && ::fstat(fd, &st) == 0 && ::fchmod(fd, (st.st_mode & 0777) | S_IRUSR | S_IWUSR) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || !placeNew(temp, QFile::encodeName(destination))) {
        ::unlink(temp.constData());
        return false;
    }
    syncFolderOf(destination);
    return true;
}

} // namespace

bool isLeftover(const QString &name, const QString &fileName)
{
    if (name.startsWith(QLatin1String(kCopyPrefix)))
        return true;
    if (name.size() != fileName.size() + kSaveSuffixLength || !name.startsWith(fileName)
        || name.at(fileName.size()) != QLatin1Char('.'))
        return false;
    for (int i = fileName.size() + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

bool save(const QString &path, const QByteArray &bytes, QString &error)
{
    // QSaveFile would replace a link's target instead of the link.
    struct stat st;
    const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if ((present && !S_ISREG(st.st_mode)) || (!present && errno != ENOENT)) {
        error = QStringLiteral("Error: Failed to write file %1").arg(path);
        return false;
    }
    // Unbuffered: commit() does not notice a buffered tail that failed to
    // reach the disk, so every write is checked as it is made.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = QStringLiteral("Error: Failed to open file %1").arg(path);
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        error = QStringLiteral("Error: Failed to write file %1").arg(path);
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool copyIn(const QString &source, const QString &destination)
{
    RegularFileReader in;
    if (in.open(source, std::numeric_limits<qint64>::max()) != ReadResult::Ok)
        return false;
    return makeNew(destination, [&in](int fd) {
        char buffer[kCopyChunk];
        for (;;) {
            const long long n = in.read(buffer, sizeof buffer);
            if (n <= 0)
                return n == 0;
            if (!writeFully(fd, buffer, size_t(n)))
                return false;
        }
    });
}

bool placeCopy(const QByteArray &bytes, const QString &destination)
{
    return makeNew(destination, [&bytes](int fd) { return writeFully(fd, bytes.constData(), size_t(bytes.size())); });
}

void deleteLeftovers(const QString &folder, const QStringList &fileNames)
{
    // Names only: a database folder holds thousands of entry folders.
    QStringList paths;
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *item = ::readdir(listing)) {
            if (item->d_type != DT_REG && item->d_type != DT_UNKNOWN)
                continue;
            const QString name = QFile::decodeName(item->d_name);
            for (const QString &fileName : fileNames) {
                if (isLeftover(name, fileName)) {
                    paths.append(folder + QLatin1Char('/') + name);
                    break;
                }
            }
        }
        ::closedir(listing);
    }
    for (const QString &path : qAsConst(paths)) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(native.constData());
    }
}

} // namespace dbfile
