#include "app/base/settings_file.h"

#include "app/base/file_replace.h"
#include "app/base/ini_text.h"
#include "app/base/regular_file.h"
#include "app/base/settings_lock.h"
#include "app/base/settings_problems.h"
#include "app/base/system_reason.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kNotRegular = "it is not a regular file";
// Links followed from a settings path before giving up, as the system does.
constexpr int kMaxLinks = 40;

// The toolkit's reader keeps what it read of a file as long as the file's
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
// folder led, not from the folder named before it. What is not there yet
// keeps the text's own steps.
QString linkDestination(const QString &link, const QString &text)
{
    const QString joined =
        text.startsWith(QLatin1Char('/')) ? text : link.left(link.lastIndexOf(QLatin1Char('/')) + 1) + text;
    const int slash = joined.lastIndexOf(QLatin1Char('/'));
    char real[PATH_MAX];
    if (slash <= 0 || ::realpath(QFile::encodeName(joined.left(slash)).constData(), real) == nullptr)
        return joined;
    const QString folder = QFile::decodeName(real);
    return (folder == QLatin1String("/") ? QString() : folder) + joined.mid(slash);
}

// The file that a write of the settings file at `path` replaces: the path
// itself, or the end of the chain of links it starts (a relative link read
// from its own folder), which need not exist. False, with the system's
// reason, for a chain that does not end.
bool linkedFile(const QString &path, QString &target, QString &reason)
{
    QString current = QFileInfo(path).absoluteFilePath();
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
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const bool there = ::access(file.constData(), F_OK) == 0;
    if (::access(there ? file.constData() : folder.constData(), W_OK) == 0 || (!there && errno == ENOENT))
        return QString();
    return QStringLiteral("it cannot be created or replaced: %1").arg(systemReason(errno));
}

} // namespace

SettingsRead readSettingsFile(const QString &path, QByteArray &bytes, QString &reason)
{
    const ReadResult result = readRegularFile(path, kMaxSettingsFileBytes, bytes);
    if (result == ReadResult::Ok)
        return SettingsRead::Read;
    if (result == ReadResult::NotRegular) {
        // What the path names, links followed: nothing (a missing file or a
        // link to nothing) reads as an empty file.
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            return SettingsRead::Missing;
        reason = QString::fromLatin1(kNotRegular);
        return SettingsRead::Refused;
    }
    reason = QStringLiteral("it cannot be read: %1").arg(readRefusal(path, result, kMaxSettingsFileBytes));
    return SettingsRead::Refused;
}

SettingsFile::SettingsFile(const QString &path, UnwritableNamed unwritable) : m_path(path)
{
    QByteArray bytes;
    switch (readSettingsFile(path, bytes, m_readError)) {
    case SettingsRead::Read:
        m_document = IniDocument(bytes);
        m_read = true;
        break;
    case SettingsRead::Missing: break;
    case SettingsRead::Refused:
        noteSettingsFileProblem(path, QStringLiteral("Cannot read settings file %1 (%2); its settings are not used, "
                                                     "and the file is left as it is.")
                                          .arg(path, m_readError));
        return;
    }
    // A file the user may not write is named as soon as it is read, so that
    // the user learns of it with the job's start rather than at its end.
    if (unwritable != UnwritableNamed::OnRead)
        return;
    const QString refusal = writeRefusal(path);
    if (!refusal.isEmpty())
        noteSettingsFileProblem(path, QStringLiteral("Cannot write settings file %1 (%2).").arg(path, refusal));
}

SettingsFile::~SettingsFile()
{
    // A file that could not be read has been named already, and is not
    // written.
    if ((m_changes.isEmpty() && !m_cleared) || !m_readError.isEmpty() || sync())
        return;
    noteSettingsFileProblem(m_path, QStringLiteral("Cannot write settings file %1 (%2).").arg(m_path, m_error));
    std::fprintf(stderr, "%s: the settings file %s was not written: %s\n",
                 QFile::encodeName(QCoreApplication::applicationName()).constData(),
                 QFile::encodeName(m_path).constData(), m_error.toLocal8Bit().constData());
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

    // As the toolkit's writer does, the file's folder is made when missing.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    SettingsLock lock(m_path);
    if (!lock.acquire(m_error))
        return false;
    QString target;
    if (!linkedFile(m_path, target, m_error))
        return false;
    // What the file holds now, read under the lock. A file that cannot be
    // read whole is not written: its keys would be lost.
    QByteArray bytes;
    const SettingsRead read = readSettingsFile(target, bytes, m_error);
    if (read == SettingsRead::Refused)
        return false;
    // Bytes that are still those this has read are not parsed again.
    const IniDocument current = m_read && bytes == m_document.bytes() ? m_document : IniDocument(bytes);
    const QByteArray text = cleared ? iniText(changes) : current.withValues(changes);
    // Nothing to write when the changes leave the file as it is.
    if (read == SettingsRead::Read && text == bytes) {
        m_document = current;
        return true;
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
