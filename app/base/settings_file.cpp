#include "app/base/settings_file.h"

#include "app/base/file_replace.h"
#include "app/base/ini_text.h"
#include "app/base/regular_file.h"
#include "app/base/settings_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A settings file is read to its end before it is rewritten; one larger than
// this is no settings file the family writes, and is not rewritten.
constexpr qint64 kMaxSettingsFileBytes = qint64(1) << 30;
constexpr size_t kReadChunkBytes = 16384;
const char *const kNotRegular = "it is not a regular file";

// Whether `path` names something that exists and is no regular file (links
// followed): a FIFO or a device would block the toolkit's reader for ever.
bool namesNoRegularFile(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Whether `path` names a regular file larger than a settings file can be:
// the toolkit's reader would take it into memory whole.
bool namesOversizedFile(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
           && st.st_size > kMaxSettingsFileBytes;
}

// Whether the file at `path` reads to its end (a missing one reads as
// empty); false, with the reason, when it is no regular file or cannot be
// opened or read. The toolkit's reader takes such a file for an empty one,
// and a write of it would then drop every key it holds.
bool readsWhole(const QString &path, QString &reason)
{
    RegularFileReader reader;
    ReadResult result = reader.open(path, kMaxSettingsFileBytes);
    char buffer[kReadChunkBytes];
    while (result == ReadResult::Ok && reader.read(buffer, sizeof buffer) > 0) {}
    if (result == ReadResult::Ok)
        result = reader.result();
    if (result == ReadResult::Ok || (result == ReadResult::NotRegular && !QFileInfo::exists(path)))
        return true;
    reason = result == ReadResult::NotRegular
                 ? QString::fromLatin1(kNotRegular)
                 : QStringLiteral("it cannot be read: %1").arg(readRefusal(path, result, kMaxSettingsFileBytes));
    return false;
}

// The toolkit's reader keeps what it read of a file as long as the file's
// size and modification time (to the millisecond) stay: a new content of the
// same size written within the same millisecond would not be read. Such a
// file is dated one millisecond later.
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

} // namespace

SettingsFile::SettingsFile(const QString &path) : m_path(path)
{
    // The reader takes no file that a rewrite would refuse to read whole.
    if (namesNoRegularFile(path))
        m_error = QString::fromLatin1(kNotRegular);
    else if (namesOversizedFile(path))
        m_error =
            QStringLiteral("it cannot be read: %1").arg(readRefusal(path, ReadResult::TooLarge, kMaxSettingsFileBytes));
    else
        m_read = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

SettingsFile::~SettingsFile()
{
    if (!m_changes.isEmpty() && !sync()) {
        std::fprintf(stderr, "%s: the settings file %s was not written: %s\n",
                     QFile::encodeName(QCoreApplication::applicationName()).constData(),
                     QFile::encodeName(m_path).constData(), m_error.toLocal8Bit().constData());
    }
}

bool SettingsFile::contains(const QString &key) const
{
    return m_changes.contains(normalizedSettingsKey(key)) || (m_read && m_read->contains(key));
}

QVariant SettingsFile::value(const QString &key, const QVariant &defaultValue) const
{
    const auto changed = m_changes.constFind(normalizedSettingsKey(key));
    if (changed != m_changes.constEnd())
        return changed.value();
    return m_read ? m_read->value(key, defaultValue) : defaultValue;
}

void SettingsFile::setValue(const QString &key, const QVariant &value)
{
    m_changes.insert(normalizedSettingsKey(key), value);
}

bool SettingsFile::sync()
{
    m_error.clear();
    if (m_changes.isEmpty())
        return true;
    const QMap<QString, QVariant> changes = m_changes;
    m_changes.clear();

    // As the toolkit's writer does, the file's folder is made when missing.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    SettingsLock lock(m_path);
    if (!lock.acquire(m_error))
        return false;
    // What the file holds now, read under the lock. A file that cannot be
    // read whole is not written: its keys would be lost.
    if (!readsWhole(m_path, m_error))
        return false;
    QMap<QString, QVariant> keys;
    {
        const QSettings current(m_path, QSettings::IniFormat);
        if (current.status() == QSettings::AccessError) {
            m_error = QStringLiteral("it cannot be read");
            return false;
        }
        for (const QString &key : current.allKeys())
            keys.insert(normalizedSettingsKey(key), current.value(key));
    }
    const QByteArray before = iniText(keys);
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        keys.insert(it.key(), it.value());
    const QByteArray text = iniText(keys);
    const QByteArray native = QFile::encodeName(m_path);
    struct stat old;
    const bool existed = ::stat(native.constData(), &old) == 0;
    // Nothing to write when the changes leave every value as it was.
    if (existed && text == before)
        return true;

    QString reason;
    switch (replaceFileContent(m_path, text, reason)) {
    case ReplaceResult::Replaced:
        if (existed)
            markChanged(native, old);
        if (m_read)
            m_read->sync();
        else
            m_read = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        return true;
    case ReplaceResult::NotCreated:
        m_error = namesNoRegularFile(m_path) ? QString::fromLatin1(kNotRegular)
                                             : QStringLiteral("it cannot be created or replaced");
        return false;
    case ReplaceResult::NotWritten: m_error = reason; return false;
    }
    return false;
}
