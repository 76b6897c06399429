/*
 * Looks up the system's text for an error number and leaves errno as it was.
 */
#include "app/base/system_reason.h"

#include <cerrno>
#include <cstring>

QString systemReason(int errnum)
{
    const int saved = errno;
    const QString text = QString::fromLocal8Bit(std::strerror(errnum));
    errno = saved;
    return text;
}
