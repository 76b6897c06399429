/*
 * Implements TempDir's path helpers over its QTemporaryDir, and reads back the home folder the
 * test process was given.
 */
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempDir::TempDir() = default;

QString TempDir::file(const QString &name) const
{
    return QDir(m_dir.path()).absoluteFilePath(name);
}

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = file(name);
    // Parent folders are made first, so a name such as "sub/a.ini" can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An empty path means the file could not be opened.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(bytes);
    return path;
}

QString testHome()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}
