#include "app/base/settings_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"

#include "app/base/file_replace.h"
#include "app/base/ini_text.h"
#include "app/base/regular_file.h"
#include "app/base/settings_lock.h"
#include "app/base/settings_problems.h"
#include "app/base/system_path.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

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
// it: a relative text is read from the link's folder, and its folders are
// the ones the system reaches, so that ".." steps back from where a linked
// folder led, not from the folder named before it.
QString linkDestination(const QString &link, const QString &text)
{
    return systemPath(text.startsWith(QLatin1Char('/')) ? text
                                                        : link.left(link.lastIndexOf(QLatin1Char('/')) + 1) + text);
}

// The file that a write of the settings file at `path` (as systemPath gives
// it) replaces: the path itself, or the end of the chain of links it starts
// (a relative link read from its own folder), which need not exist. False,
// with the system's reason, for a chain that does not end.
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

// Why a write of the settings file at `path` could not create or replace
// it, as far as its permissions tell: the file (through its links) when it
// is there, else its folder. Empty when they allow it.
QString writeRefusal(const QString &path)
{
    QString target;
    QString reason;
    if (!linkedFile(path, target, reason))
        return reason;
    const QByteArray file = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(target.left(qMax(target.lastIndexOf(QLatin1Char('/')), 1)));
    const bool there = ::access(file.constData(), F_OK) == 0;
    if (::access(there ? file.constData() : folder.constData(), W_OK) == 0 || (!there && errno == ENOENT))
        return QString();
    return QStringLiteral("it cannot be created or replaced: %1").arg(systemReason(errno));
}

// What tells one content of a regular file from another without reading it:
// a write in place changes its modification and change times, a replacement
// its inode as well.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {0, 0};
    struct timespec changed = {0, 0};

    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
               && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The identity of the regular file at `path` (links followed); false for
// anything else.
bool identityOf(const QString &path, FileIdentity &identity)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modified = st.st_mtim;
    identity.changed = st.st_ctim;
    return true;
}

// Whether a file of `identity` was last changed long enough ago that any
// change from now on gives it another change time: the system dates files
// by a coarse clock (and some file systems by the second), so a change made
// in the same moment as the one before could leave the same times behind.
bool settled(const FileIdentity &identity)
{
    constexpr time_t kSettledSeconds = 2;
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const auto before = [&now](const struct timespec &t) { return t.tv_sec + kSettledSeconds < now.tv_sec; };
    return before(identity.modified) && before(identity.changed);
}

// The settings files read in this run, as read: a file read again (the
// store is loaded and written several times while a job starts) is parsed
// again only when it has changed. The readings kept never hold more than
// the size limit of one file together. A file changed in the last moments
// is read each time (see settled).
class ReadingCache
{
public:
    bool find(const FileIdentity &identity, IniDocument &document)
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_readings.size(); ++i) {
            if (m_readings.at(i).first == identity) {
                document = m_readings.at(i).second;
                m_readings.move(i, 0);
                return true;
            }
        }
        return false;
    }

    void keep(const FileIdentity &identity, const IniDocument &document)
    {
        QMutexLocker lock(&m_mutex);
        m_readings.prepend(qMakePair(identity, document));
        qint64 bytes = 0;
        for (int i = 0; i < m_readings.size(); ++i) {
            bytes += m_readings.at(i).second.bytes().size();
            if (bytes > kMaxSettingsFileBytes || i >= kMostReadings) {
                m_readings.erase(m_readings.begin() + i, m_readings.end());
                break;
            }
        }
    }

private:
    static constexpr int kMostReadings = 8;
    QMutex m_mutex;
    QList<QPair<FileIdentity, IniDocument>> m_readings;
};

ReadingCache &readings()
{
    static ReadingCache cache;
    return cache;
}

// The settings file at `path` as it is now: the reading kept when the file
// has not changed since, else a new reading (kept when the file did not
// change while it was read, and is settled).
SettingsRead readSettingsDocument(const QString &path, IniDocument &document, QString &reason)
{
    FileIdentity before;
    const bool regular = identityOf(path, before);
    if (regular && readings().find(before, document))
        return SettingsRead::Read;
    QByteArray bytes;
    const SettingsRead read = readSettingsFile(path, bytes, reason);
    if (read != SettingsRead::Read)
        return read;
    document = IniDocument(bytes);
    FileIdentity after;
    if (regular && identityOf(path, after) && after == before && settled(after))
        readings().keep(after, document);
    return read;
}

} // namespace

SettingsRead readSettingsFile(const QString &path, QByteArray &bytes, QString &reason)
{
    const ReadResult result = readRegularFile(path, kMaxSettingsFileBytes, bytes);
    if (result == ReadResult::Ok)
        return SettingsRead::Read;
    if (result == ReadResult::NotRegular) {
        // What the path names, links followed: nothing (a missing file or a
        // dangling symbolic link) reads as an empty file.
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            return SettingsRead::Missing;
        reason = QString::fromLatin1(kNotRegular);
        return SettingsRead::Refused;
    }
    reason = QStringLiteral("it cannot be read: %1").arg(readRefusal(path, result, kMaxSettingsFileBytes));
    return SettingsRead::Refused;
}

SettingsFile::SettingsFile(const QString &path, UnwritableNamed unwritable)
    : m_path(path),
      m_systemPath(systemPath(path))
{
    switch (readSettingsDocument(m_systemPath, m_document, m_readError)) {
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
    const QString refusal = writeRefusal(m_systemPath);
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

bool SettingsFile::contains(const QString &key) const
{
    return m_changes.contains(normalizedSettingsKey(key)) || (!m_cleared && m_document.contains(key));
}

QVariant SettingsFile::value(const QString &key, const QVariant &defaultValue) const
{
    const auto changed = m_changes.constFind(normalizedSettingsKey(key));
    if (changed != m_changes.constEnd())
        return changed.value();
    return m_cleared ? defaultValue : m_document.value(key, defaultValue);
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

    // As the QSettings writer does, the file's folder is made when missing.
    if (!makeFolders(m_systemPath.left(m_systemPath.lastIndexOf(QLatin1Char('/'))), m_error))
        return false;
    SettingsLock lock(m_systemPath);
    if (!lock.acquire(m_error))
        return false;
    QString target;
    if (!linkedFile(m_systemPath, target, m_error))
        return false;
    // What the file holds now, read under the lock. A file that cannot be
    // read whole is not written: its keys would be lost.
    IniDocument current;
    const SettingsRead read = readSettingsDocument(target, current, m_error);
    if (read == SettingsRead::Refused)
        return false;
    const QByteArray text = cleared ? iniText(changes) : current.withValues(changes);
    // Nothing to write when the changes leave the file as it is.
    if (read == SettingsRead::Read && text == current.bytes()) {
        m_document = current;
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
        m_document = IniDocument(text);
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
