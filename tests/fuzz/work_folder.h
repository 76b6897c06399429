// A folder for the targets that write files, made once per process. It lies
// in memory where the system has such a folder, since the writers sync what
// they write and a disk would make every run wait for that.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

inline const QTemporaryDir &fuzzWorkFolder()
{
    static const QTemporaryDir dir = [] {
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        const QString base = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
        return QTemporaryDir(base + QStringLiteral("/lumora-fuzz-XXXXXX"));
    }();
    return dir;
}
