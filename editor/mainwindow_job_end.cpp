// The end of a job: what the window and its certificate page keep for the
// next job is written before the event loop ends, so that what could not be
// kept is told while a box can still show it.
#include "editor/mainwindow.h"
#include "editor/window_state_keys.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/settings_file.h"
#include "app/base/settings_problems.h"
#include "app/base/shown_text.h"
#include "certificates/dlgservercert.h"
#include "editor/task.h"
#include "editor/window_geometry.h"

#include <QCoreApplication>
#include <QScreen>

QStringList MainWindow::keepJobState(JobEnd end)
{
    // The page's file: a failure is named among the settings-file problems,
    // taken below.
    dlgServerCert->save_layout();
    SettingsFile state(mainWindowStateFile());
    if (end == JobEnd::Accepted) {
        state.setValue(QString(windowstate::kGeometry), saveGeometry());
        state.setValue(QString(windowstate::kWindowSize), normalWindowSize(*this));
        if (const QScreen *leftOn = screen())
            state.setValue(QString(windowstate::kScreenGeometry), leftOn->availableGeometry());
        state.setValue(QString(windowstate::kLastSubtitleFile), qsLastSubtitleFile);
    }
    // The folders the next job opens with, the one the user last chose on
    // the certificate page among them.
    state.setValue(QString(windowstate::kSignerCertDir), task->signerCertDir);
    state.setValue(QString(windowstate::kServerCertDir), certDbFolder());
    // A state file that keeps its old content is told, unless the user has
    // seen its problem already. So is every settings file whose problem is
    // still waiting for the event loop, which ends now.
    QStringList untold;
    if (!state.sync() && claimSettingsFileProblem(state.fileName())) {
        const QString text = end == JobEnd::Accepted
                                 ? QStringLiteral("Warning: The task file was written, but the window state and its "
                                                  "certificate folders could not be saved in %1 (%2).")
                                 : QStringLiteral("Warning: The window's certificate folders could not be saved in "
                                                  "%1 (%2).");
        untold.append(text.arg(shownPath(state.fileName()), state.errorText()));
    }
    untold += takeSettingsFileProblems();
    return untold;
}

void MainWindow::endJob(JobEnd end)
{
    // The job ends with its status whatever could not be kept.
    const QStringList untold = keepJobState(end);
    if (!untold.isEmpty())
        Dialogs::warning(this, QLatin1String(kApplicationName), untold.join(QLatin1Char('\n')));
    QCoreApplication::exit(end == JobEnd::Accepted ? 0 : -1);
}
