#include "app/base/settings_problems.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/settings_path.h"

#include <QApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cstdio>

namespace {

struct Problems {
    QMutex mutex;
    // By their paths as settingsPath gives them.
    QSet<QString> named;
    QSet<QString> printed;
    QStringList pending;
    bool showAtOnce = false;
    bool showQueued = false;
};

Problems &problems()
{
    static Problems p;
    return p;
}

void showPending()
{
    QStringList texts;
    {
        Problems &p = problems();
        QMutexLocker lock(&p.mutex);
        p.showQueued = false;
        texts.swap(p.pending);
    }
    if (!texts.isEmpty())
        Dialogs::warning(QApplication::activeWindow(), QLatin1String(kApplicationName), texts.join(QLatin1Char('\n')));
}

} // namespace

namespace {

// True the first time `path` (as settingsPath gives it) is put in `told`.
bool firstTime(QSet<QString> Problems::*told, const QString &path)
{
    const QString file = settingsPath(path);
    Problems &p = problems();
    QMutexLocker lock(&p.mutex);
    if ((p.*told).contains(file))
        return false;
    (p.*told).insert(file);
    return true;
}

} // namespace

bool claimSettingsFileProblem(const QString &path)
{
    return firstTime(&Problems::named, path);
}

void printSettingsFileProblem(const QString &path, const QString &line)
{
    if (!firstTime(&Problems::printed, path))
        return;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void noteSettingsFileProblem(const QString &path, const QString &text)
{
    if (!claimSettingsFileProblem(path))
        return;
    Problems &p = problems();
    QMutexLocker lock(&p.mutex);
    p.pending.append(text);
    if (p.showAtOnce && !p.showQueued && QCoreApplication::instance()) {
        p.showQueued = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &showPending, Qt::QueuedConnection);
    }
}

QStringList takeSettingsFileProblems()
{
    Problems &p = problems();
    QMutexLocker lock(&p.mutex);
    QStringList texts;
    texts.swap(p.pending);
    return texts;
}

void showSettingsFileProblemsAtOnce()
{
    Problems &p = problems();
    QMutexLocker lock(&p.mutex);
    p.showAtOnce = true;
}
