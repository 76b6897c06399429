#include "app/base/settings_file.h"

#include "app/base/file_replace.h"
#include "app/base/ini_text.h"
#include "app/base/settings_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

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

SettingsFile::SettingsFile(const QString &path) : m_path(path), m_read(path, QSettings::IniFormat) {}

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
    return m_changes.contains(normalizedSettingsKey(key)) || m_read.contains(key);
}

QVariant SettingsFile::value(const QString &key, const QVariant &defaultValue) const
{
    const auto changed = m_changes.constFind(normalizedSettingsKey(key));
    return changed != m_changes.constEnd() ? changed.value() : m_read.value(key, defaultValue);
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
    // What the file holds now, read under the lock.
    QMap<QString, QVariant> keys;
    {
        m_read.sync();
        for (const QString &key : m_read.allKeys())
            keys.insert(normalizedSettingsKey(key), m_read.value(key));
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
        m_read.sync();
        return true;
    case ReplaceResult::NotCreated:
        m_error = QFileInfo::exists(m_path) && !QFileInfo(m_path).isFile()
                      ? QStringLiteral("it is not a regular file")
                      : QStringLiteral("it cannot be created or replaced");
        return false;
    case ReplaceResult::NotWritten: m_error = reason; return false;
    }
    return false;
}
