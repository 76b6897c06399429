#include "app/base/settings_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"

#include "app/base/file_replace.h"
#include "app/base/ini_text.h"
#include "app/base/regular_file.h"
#include "app/base/settings_lock.h"
#include "app/base/settings_problems.h"
#include "app/base/settings_path.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kNotRegular = "it is not a regular file";
// Links followed from a settings path before giving up, as the system does.
constexpr int kMaxLinks = 40;
// Reads of a settings file that another program replaces meanwhile before
// giving up.
constexpr int kReadAttempts = 3;

// The QSettings reader keeps what it read of a file as long as the file's
// size and modification time (to the millisecond) stay: a new content of the
// same size written within the same millisecond would not be read by the
// family's programs. Such a file is dated one millisecond later.
void markChanged(const QByteArray &path, const struct stat &before)
{
    struct stat now;
    if (::stat(path.constData(), &now) != 0 || now.st_size != before.st_size
        || now.st_mtim.tv_sec != before.st_mtim.tv_sec
        || now.st_mtim.tv_nsec / 1000000 != before.st_mtim.tv_nsec / 1000000)
        return;
    struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    times[1].tv_nsec = (times[1].tv_nsec / 1000000 + 1) * 1000000;
    if (times[1].tv_nsec >= 1000000000) {
        times[1].tv_sec += 1;
        times[1].tv_nsec -= 1000000000;
    }
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

// What the link at `link` with the text `text` names, as the system finds
// it: a relative text is read from the folder the link lies in, as the
// system reached that folder (through any links on the way), so that ".."
// steps back from there.
QString linkDestination(const QString &link, const QString &text)
{
    if (text.startsWith(QLatin1Char('/')))
        return text;
    const int slash = link.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : link.left(slash);
    char real[PATH_MAX];
    const QString reached =
        ::realpath(QFile::encodeName(folder).constData(), real) != nullptr ? QFile::decodeName(real) : folder;
    return reached + (reached.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + text;
}

// The file that a write of the settings file at `path` (as settingsPath
// gives it) replaces: the path itself, or the end of the chain of links it
// starts (a relative link read from its own folder), which need not exist.
// False, with the system's reason, for a chain that does not end.
bool linkedFile(const QString &path, QString &target, QString &reason)
{
    QString current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const QByteArray native = QFile::encodeName(current);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t size = ::readlink(native.constData(), buffer, sizeof buffer);
        if (size < 0 || size_t(size) >= sizeof buffer) {
            reason = systemReason(size < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        current = linkDestination(current, QFile::decodeName(QByteArray(buffer, int(size))));
    }
    reason = systemReason(ELOOP);
    return false;
}

// Whether a new entry can be made in the folder `folder`; 0 when it can,
// else the system's reason (ENOENT when the folder is not there, ENOTDIR when
// it is something else).
int newEntryRefusal(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    return ::access(native.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

// Why a write of the settings file at `path` (as settingsPath gives it)
// would fail, as far as permissions and the locks there tell, in the words
// of that failure; empty when they allow it. The write takes each step
// sync() takes: it makes the path's folder where it is missing (makeFolders:
// foldersRefusal judges that walk), makes the lock file beside the path in
// that folder once no lock is in the way (clearSettingsLock), and then
// replaces the file the path's links lead to, in its folder or, where that
// folder keeps it from being replaced, in place (replaceFileContent), or
// creates it there.
QString writeRefusal(const QString &path)
{
    const QString folder = folderOf(path);
    FoldersThere there = FoldersThere::All;
    const QString refusal = foldersRefusal(folder, there);
    // A folder made for the file takes its lock and the file.
    if (!refusal.isEmpty() || there == FoldersThere::SomeToBeMade)
        return refusal;
    int error = newEntryRefusal(folder);
    if (error != 0)
        return QStringLiteral("the lock file %1 cannot be made (%2)")
            .arg(shownPath(path + QStringLiteral(".lock")), systemReason(error));
    // A lock that is there is judged as the write judges it: a stale one
    // goes now, and one that cannot go is in the write's way.
    const QString lock = clearSettingsLock(path);
    if (!lock.isEmpty())
        return lock;
    QString target;
    QString reason;
    if (!linkedFile(path, target, reason))
        return reason;
    const QByteArray file = QFile::encodeName(target);
    if (::access(file.constData(), F_OK) == 0)
        error = ::access(file.constData(), W_OK) == 0 ? 0 : errno;
    else
        error = errno == ENOENT ? newEntryRefusal(folderOf(target)) : errno;
    if (error != 0)
        return QStringLiteral("it cannot be created or replaced: %1").arg(systemReason(error));
    return QString();
}

// The text the file of `current` would hold with the changes `changes`
// (all keys dropped first when `cleared`).
QByteArray changedText(const IniDocument &current, const QMap<QString, QVariant> &changes, bool cleared)
{
    return cleared ? iniText(changes) : current.withValues(changes);
}

// Reads the settings file at `path` into `document` (see readSettingsFile).
// Bytes that are those `document` holds are not parsed again; other bytes
// are parsed once `document` has let its old reading go. A file that is not
// read leaves `document` empty.
SettingsRead readInto(const QString &path, IniDocument &document, QString &reason)
{
    QByteArray bytes;
    const SettingsRead read = readSettingsFile(path, bytes, reason);
    if (read != SettingsRead::Read) {
        document = IniDocument();
    } else if (bytes != document.bytes()) {
        document = IniDocument();
        document = IniDocument(bytes);
    }
    return read;
}

} // namespace

SettingsRead readSettingsFile(const QString &path, QByteArray &bytes, QString &reason)
{
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 1;; ++attempt) {
        const ReadResult result = readRegularFile(path, kMaxSettingsFileBytes, bytes);
        if (result == ReadResult::Ok)
            return SettingsRead::Read;
        if (result != ReadResult::NotRegular) {
            reason = QStringLiteral("it cannot be read: %1").arg(readRefusal(path, result, kMaxSettingsFileBytes));
            return SettingsRead::Refused;
        }
        // What the path names now, links followed: nothing (a missing file
        // or a dangling symbolic link) reads as an empty file.
        struct stat st;
        if (::stat(native.constData(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return SettingsRead::Missing;
            reason = QStringLiteral("it cannot be read: %1").arg(systemReason(errno));
            return SettingsRead::Refused;
        }
        if (!S_ISREG(st.st_mode)) {
            reason = QString::fromLatin1(kNotRegular);
            return SettingsRead::Refused;
        }
        // A regular file again: another program's rename over it was under
        // way (on some file systems, exFAT through FUSE, the name is briefly
        // missing in between). It is read again.
        if (attempt == kReadAttempts) {
            reason = QStringLiteral("it cannot be read: it kept being replaced while it was read");
            return SettingsRead::Refused;
        }
    }
}

bool settingsFileUsable(const QString &path)
{
    const QString file = settingsPath(path);
    QByteArray bytes;
    QString reason;
    return readSettingsFile(file, bytes, reason) != SettingsRead::Refused && writeRefusal(file).isEmpty();
}

SettingsFile::SettingsFile(const QString &path, UnwritableNamed unwritable)
    : m_path(path),
      m_filePath(settingsPath(path))
{
    switch (readInto(m_filePath, m_document, m_readError)) {
    case SettingsRead::Read: m_read = true; break;
    case SettingsRead::Missing: break;
    case SettingsRead::Refused:
        noteSettingsFileProblem(path, QStringLiteral("Cannot read settings file %1 (%2); its settings are not used, "
                                                     "and the file is left as it is.")
                                          .arg(shownPath(path), m_readError));
        return;
    }
    // A file the user may not write is named as soon as it is read, so that
    // the user learns of it with the job's start rather than at its end.
    if (unwritable != UnwritableNamed::OnRead)
        return;
    const QString refusal = writeRefusal(m_filePath);
    if (!refusal.isEmpty())
        noteSettingsFileProblem(path,
                                QStringLiteral("Cannot write settings file %1 (%2).").arg(shownPath(path), refusal));
}

SettingsFile::~SettingsFile()
{
    // A file that could not be read has been named already, and is not
    // written.
    if ((m_changes.isEmpty() && !m_cleared) || !m_readError.isEmpty() || sync())
        return;
    noteSettingsFileProblem(m_path,
                            QStringLiteral("Cannot write settings file %1 (%2).").arg(shownPath(m_path), m_error));
    printSettingsFileProblem(m_path, QStringLiteral("%1: the settings file %2 was not written: %3")
                                         .arg(QCoreApplication::applicationName(), shownPath(m_path), m_error));
}

void SettingsFile::keep(const IniDocument &document)
{
    m_document = document;
    m_written = QByteArray();
    m_writtenUnread = false;
}

const IniDocument &SettingsFile::document() const
{
    if (m_writtenUnread) {
        m_document = IniDocument(m_written);
        m_written = QByteArray();
        m_writtenUnread = false;
    }
    return m_document;
}

bool SettingsFile::contains(const QString &key) const
{
    return m_changes.contains(normalizedSettingsKey(key)) || (!m_cleared && document().contains(key));
}

QVariant SettingsFile::value(const QString &key, const QVariant &defaultValue) const
{
    const auto changed = m_changes.constFind(normalizedSettingsKey(key));
    if (changed != m_changes.constEnd())
        return changed.value();
    return m_cleared ? defaultValue : document().value(key, defaultValue);
}

void SettingsFile::setValue(const QString &key, const QVariant &value)
{
    m_changes.insert(normalizedSettingsKey(key), value);
}

void SettingsFile::clear()
{
    m_changes.clear();
    m_cleared = true;
}

bool SettingsFile::sync()
{
    m_error.clear();
    if (m_changes.isEmpty() && !m_cleared)
        return true;
    const QMap<QString, QVariant> changes = m_changes;
    const bool cleared = m_cleared;
    m_changes.clear();
    m_cleared = false;
    // A file that could not be read is never written over.
    if (!m_readError.isEmpty()) {
        m_error = m_readError;
        return false;
    }

    // Nothing is written, and no lock taken, where the changes leave the
    // file as it is now: its user may keep it where the program may read
    // it only.
    IniDocument now = m_document;
    SettingsRead read = readInto(m_filePath, now, m_error);
    if (read == SettingsRead::Refused)
        return false;
    // The text the changes make, and the text they were made from.
    QByteArray from = now.bytes();
    QByteArray text = changedText(now, changes, cleared);
    if (read == SettingsRead::Read && text == from) {
        keep(now);
        return true;
    }

    // As the QSettings writer does, the file's folder is made when missing.
    if (!makeFolders(folderOf(m_filePath), m_error))
        return false;
    SettingsLock lock(m_filePath);
    if (!lock.acquire(m_error))
        return false;
    QString target;
    if (!linkedFile(m_filePath, target, m_error))
        return false;
    // What the file holds now, under the lock. A file that cannot be read
    // whole is not written: its keys would be lost.
    read = readInto(target, now, m_error);
    if (read == SettingsRead::Refused)
        return false;
    if (now.bytes() != from) {
        from = now.bytes();
        text = changedText(now, changes, cleared);
    }
    if (read == SettingsRead::Read && text == from) {
        keep(now);
        return true;
    }
    // A file past the limit would not be read again by this program.
    if (text.size() > kMaxSettingsFileBytes) {
        m_error = QStringLiteral("it cannot be replaced: the new text would be larger than %1")
                      .arg(byteCountText(kMaxSettingsFileBytes));
        return false;
    }

    const QByteArray native = QFile::encodeName(target);
    struct stat old;
    const bool existed = ::stat(native.constData(), &old) == 0;
    QString reason;
    switch (replaceFileContent(target, text, reason)) {
    case ReplaceResult::Replaced:
        if (existed)
            markChanged(native, old);
        // The text written is read only when a value is asked for.
        m_document = IniDocument();
        m_written = text;
        m_writtenUnread = true;
        m_read = true;
        return true;
    case ReplaceResult::NotCreated: {
        struct stat now;
        if (::stat(native.constData(), &now) == 0 && !S_ISREG(now.st_mode))
            m_error = QString::fromLatin1(kNotRegular);
        else if (reason.isEmpty())
            m_error = QStringLiteral("it cannot be created or replaced");
        else
            m_error = QStringLiteral("it cannot be created or replaced: %1").arg(reason);
        return false;
    }
    case ReplaceResult::NotWritten: m_error = reason; return false;
    }
    return false;
}
