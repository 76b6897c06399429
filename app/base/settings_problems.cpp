/*
 * Keeps one process-wide record, under a single mutex, of the settings files whose problems have
 * been noted, claimed or printed, keyed by the path settingsPath gives so that two spellings of
 * one file meet. noteSettingsFileProblem queues a file's first problem, and claim, take, drop and
 * printSettingsFileProblems remove queued entries as told. Once showSettingsFileProblemsAtOnce has
 * run, a note also queues one showPending call on the event loop, which shows every waiting text
 * in one warning box. The sets `named` and `printed` only grow, so per run a file is noted or
 * claimed once and printed once.
 */
#include "app/base/settings_problems.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/settings_path.h"

#include <QApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QSet>

#include <cstdio>

namespace {

struct Problems {
    QMutex mutex;
    // By their paths as settingsPath gives them.
    QSet<QString> named;
    // Kept apart from `named`: a file already told in a box or a load message can still get its
    // one line on standard error, and the other way round.
    QSet<QString> printed;
    // Noted and not yet shown: (file, text).
    QList<QPair<QString, QString>> pending;
    // showQueued keeps at most one showPending call waiting, however many notes come before the
    // event loop runs.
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
    {
        Problems &p = problems();
        QMutexLocker lock(&p.mutex);
        // Cleared first and under the lock, so a note that comes while the box is open queues a
        // new call instead of waiting unseen. The lock is let go before takeSettingsFileProblems,
        // which takes the same mutex.
        p.showQueued = false;
    }
    const QStringList texts = takeSettingsFileProblems();
    if (!texts.isEmpty())
        Dialogs::warning(QApplication::activeWindow(), QLatin1String(kApplicationName), texts.join(QLatin1Char('\n')));
}

// True the first time `file` is put in `told`.
bool firstTime(QSet<QString> &told, const QString &file)
{
    const int before = told.size();
    told.insert(file);
    return told.size() != before;
}

} // namespace

bool claimSettingsFileProblem(const QString &path)
{
    const QString file = settingsPath(path);
    Problems &p = problems();
    QMutexLocker lock(&p.mutex);
    // Noted but not seen yet: the caller's box tells it now, in its words.
    for (int i = 0; i < p.pending.size(); ++i) {
        if (p.pending.at(i).first == file) {
            p.pending.removeAt(i);
            return true;
        }
    }
    // With no note of it waiting, this is true only the first time the file is named; a file noted
    // and already shown gives false.
    return firstTime(p.named, file);
}

void printSettingsFileProblem(const QString &path, const QString &line)
{
    {
        const QString file = settingsPath(path);
        Problems &p = problems();
        QMutexLocker lock(&p.mutex);
        if (!firstTime(p.printed, file))
            return;
    }
    // Written after the lock is let go.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void noteSettingsFileProblem(const QString &path, const QString &text)
{
    const QString file = settingsPath(path);
    Problems &p = problems();
    QMutexLocker lock(&p.mutex);
    if (!firstTime(p.named, file))
        return;
    p.pending.append(qMakePair(file, text));
    // Without an application instance nothing is queued; the note waits for
    // takeSettingsFileProblems or printSettingsFileProblems.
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
    for (const auto &problem : p.pending)
        texts.append(problem.second);
    p.pending.clear();
    return texts;
}

void dropSettingsFileProblemsIn(const QString &folder)
{
    QString below = settingsPath(folder);
    // The slash stops "/a/b" from matching "/a/bc.conf" while "/a/b/x.conf" still matches.
    if (!below.endsWith(QLatin1Char('/')))
        below += QLatin1Char('/');
    Problems &p = problems();
    QMutexLocker lock(&p.mutex);
    for (int i = 0; i < p.pending.size();) {
        if (p.pending.at(i).first.startsWith(below))
            p.pending.removeAt(i);
        else
            ++i;
    }
}

void printSettingsFileProblems(const QString &path, const QString &prefix)
{
    const QString file = settingsPath(path);
    QStringList texts;
    {
        Problems &p = problems();
        QMutexLocker lock(&p.mutex);
        for (int i = 0; i < p.pending.size();) {
            if (p.pending.at(i).first == file)
                texts.append(p.pending.takeAt(i).second);
            else
                ++i;
        }
    }
    // Printed once the lock is let go, because printSettingsFileProblem takes the same mutex. When
    // several texts wait for one file, only the first reaches standard error.
    for (const QString &text : texts)
        printSettingsFileProblem(file, prefix + text);
}

void showSettingsFileProblemsAtOnce()
{
    Problems &p = problems();
    QMutexLocker lock(&p.mutex);
    p.showAtOnce = true;
}
