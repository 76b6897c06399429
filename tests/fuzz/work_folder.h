// A folder for the targets that write files, made once per process. It lies
// in memory where the system has such a folder, since the writers sync what
// they write and a disk would make every run wait for that: these targets
// and their replays write in /dev/shm whatever TMPDIR says, and in the
// system's temporary folder only where /dev/shm is missing or full.
// libFuzzer ends its process without running destructors, so the folder
// carries the process id in its name, and the folders of processes that are
// gone are removed when the next one is made.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

// This process's folder below `base`, once the folders there of processes
// that are gone are removed; not valid when `base` takes no new folder.
inline std::unique_ptr<QTemporaryDir> fuzzWorkFolderIn(const QString &base)
{
    const QDir dir(base);
    const QString prefix = QStringLiteral("lumora-fuzz-");
    for (const QString &name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks)) {
        bool isNumber = false;
        const qint64 pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&isNumber);
        if (isNumber && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(dir.filePath(name)).removeRecursively();
    }
    return std::make_unique<QTemporaryDir>(
        dir.filePath(prefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
}

inline const QTemporaryDir &fuzzWorkFolder()
{
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        std::unique_ptr<QTemporaryDir> made;
        if (memory.isDir() && memory.isWritable())
            made = fuzzWorkFolderIn(memory.filePath());
        // A full memory folder, or none: the temporary folder of the system.
        if (!made || !made->isValid())
            made = fuzzWorkFolderIn(QDir::tempPath());
        // Without a folder of its own, a target would write in, and clear,
        // the folder it was started in.
        if (!made->isValid()) {
            std::fprintf(stderr, "no work folder: %s\n", qPrintable(made->errorString()));
            std::abort();
        }
        return made;
    }();
    return *dir;
}
