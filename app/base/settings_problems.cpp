#include "app/base/settings_problems.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"

#include <QApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

struct Problems {
    QMutex mutex;
    QSet<QString> named;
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

void noteSettingsFileProblem(const QString &path, const QString &text)
{
    Problems &p = problems();
    QMutexLocker lock(&p.mutex);
    if (p.named.contains(path))
        return;
    p.named.insert(path);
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
