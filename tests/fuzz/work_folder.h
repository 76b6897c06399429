// A folder for the targets that write files, made once per process. It lies
// in memory where the system has such a folder, since the writers sync what
// they write and a disk would make every run wait for that. libFuzzer ends
// its process without running destructors, so the folder carries the
// process id in its name, and the folders of processes that are gone are
// removed when the next one is made.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <signal.h>

#include <cerrno>

inline const QTemporaryDir &fuzzWorkFolder()
{
    static const QTemporaryDir dir = [] {
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        QDir base(memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath());
        const QString prefix = QStringLiteral("lumora-fuzz-");
        for (const QString &name : base.entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks)) {
            bool isNumber = false;
            const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&isNumber);
            if (isNumber && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                QDir(base.filePath(name)).removeRecursively();
        }
        return QTemporaryDir(
            base.filePath(prefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
    }();
    return dir;
}
