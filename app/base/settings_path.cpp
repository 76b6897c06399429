#include "app/base/settings_path.h"

#include "app/base/shown_text.h"
#include "app/base/system_reason.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

QString settingsPath(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

bool makeFolders(const QString &folder, QString &reason)
{
    const QByteArray native = QFile::encodeName(folder);
    // Each folder on the way, in order; the text before each slash is handed
    // to the system as it is.
    for (int end = native.indexOf('/', 1);; end = native.indexOf('/', end + 1)) {
        const QByteArray step = end < 0 ? native : native.left(end);
        struct stat st;
        if (!step.isEmpty() && ::stat(step.constData(), &st) != 0) {
            int error = errno;
            // Made meanwhile by another writer is as good as made here; a
            // dangling symbolic link is in the way.
            if (error == ENOENT) {
                error = ::mkdir(step.constData(), 0777) == 0 ? 0 : errno;
                if (error == EEXIST && ::stat(step.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                    error = 0;
            }
            if (error != 0) {
                reason = QStringLiteral("the folder %1 cannot be made (%2)")
                             .arg(shownPath(QFile::decodeName(step)), systemReason(error));
                return false;
            }
        }
        if (end < 0)
            return true;
    }
}
