#include "app/base/qt_dialog_settings.h"

#include "app/base/regular_file.h"
#include "app/base/settings_problems.h"
#include "app/base/shown_text.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

const char *const kDialogSettingsFile = "/QtProject.conf";

// Every Qt program of the user's writes this file, and some keep long
// lists in it (a dialog's history of folders): it is held to what Qt's own
// reading needs, not to the limit of the program's reader of its own
// settings files. Qt reads the file whole and parses the group a dialog
// asks for; a dialog that saves its state parses all of it and writes it
// again, which takes up to about 60 times the file's size (keys of one
// letter in many groups; a list of folders about 6 times). A file of this
// size costs about 1 GiB at most; a dialog's own state is a few KiB.
constexpr qint64 kMaxDialogSettingsBytes = qint64(16) << 20;

// Why Qt's reader must not open what the path names: a file of another
// kind, or one too large to be read whole; empty when it may.
QString unsafeToRead(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    if (st.st_size > kMaxDialogSettingsBytes)
        return QStringLiteral("it is larger than %1").arg(byteCountText(kMaxDialogSettingsBytes));
    return QString();
}

} // namespace

void guardQtDialogSettings()
{
    static bool moved = false;
    if (moved)
        return;
    // The user's folder comes first, then the system's.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const QString path = folder + QLatin1String(kDialogSettingsFile);
        const QString reason = unsafeToRead(path);
        if (reason.isEmpty())
            continue;
        static QTemporaryDir own;
        if (!own.isValid())
            return;
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, own.path());
        moved = true;
        noteSettingsFileProblem(path, QStringLiteral("The file dialogs cannot read their settings file %1 (%2); they "
                                                     "open without the folder and view they remember, and the file is "
                                                     "left as it is.")
                                          .arg(shownPath(path), reason));
        return;
    }
}
