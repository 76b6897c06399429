#include "runtime_folder.h"

#include <QDir>
#include <QFile>

#include <sys/un.h>

namespace {

// The longest socket name the program makes in its runtime folder: the last
// step of its id (at most 32 characters), the user id, a 16-digit hash and
// ".sock", joined by '-' (app/local_peer.cpp).
const int kLongestSocketName = 32 + 1 + 10 + 1 + 16 + 5;

} // namespace

bool RuntimeFolder::holdsSockets(const QString &folder)
{
    const int longest = QFile::encodeName(folder).size() + 1 + kLongestSocketName;
    return longest < int(sizeof(sockaddr_un::sun_path));
}

RuntimeFolder::RuntimeFolder(const QString &within)
{
    if (within.isEmpty())
        return;
    m_path = within + QStringLiteral("/run");
    if (!holdsSockets(m_path)) {
        m_outside = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/lumora-run-XXXXXX"));
        m_path = m_outside->isValid() ? m_outside->path() : QString();
    }
    if (m_path.isEmpty())
        return;
    QDir().mkpath(m_path);
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
