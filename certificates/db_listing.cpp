#include "certificates/db_listing.h"

#include <QFile>
#include <QTextCodec>

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace dblisting {

namespace {

// A name as the system spells it, as QFile::encodeName gives it back: a
// leading U+FEFF is part of the name, not a byte-order mark.
QString decoded(const char *name)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForLocale()->toUnicode(name, int(std::strlen(name)), &state);
}

} // namespace

bool namesIn(const QString &folder, QStringList &names, int &error)
{
    names.clear();
    DIR *listing = ::opendir(QFile::encodeName(folder).constData());
    if (listing == nullptr) {
        error = errno;
        return false;
    }
    // readdir tells the end of the folder from a failure only by errno,
    // which nothing else may set in between.
    int code = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(listing);
        if (entry == nullptr) {
            code = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << decoded(entry->d_name);
    }
    ::closedir(listing);
    if (code == 0)
        return true;
    names.clear();
    error = code;
    return false;
}

} // namespace dblisting
