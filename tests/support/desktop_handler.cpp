/*
 * Notes each URL handed to open, and whether SIGXFSZ then had its default action.
 */
#include "desktop_handler.h"

#include <csignal>

void FileHandler::open(const QUrl &url)
{
    m_opened.append(url);
    struct sigaction now;
    // A null new action only reads the current one; a failed read counts as not default.
    m_fileSizeSignalByDefault.append(::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL);
}
