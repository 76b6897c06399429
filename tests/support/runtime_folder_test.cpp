#include "runtime_folder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Whether a local socket can be made at that path.
bool bindsAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= int(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    ::unlink(name.constData());
    return bound;
}

} // namespace

// In the test's folder while the longest socket name fits there, in /tmp a
// character later (under a long TMPDIR, only that); private to the user,
// and gone with its object when it is in /tmp.
TEST(RuntimeFolder, LiesInTheTestsFolderWhileTheProgramsSocketsFit)
{
    const TempDir dir;
    const QString longestName = QString(32, 'n') + "-4294967295-0123456789abcdef.sock";
    // The longest folder that still holds "run" and the name after it.
    const int fits = int(sizeof(sockaddr_un::sun_path)) - 1 - 4 - 1 - longestName.size();
    const int pad = fits - QFile::encodeName(dir.path()).size() - 1;
    struct Case {
        QString within;
        bool inside;
    };
    std::vector<Case> cases;
    if (pad > 0)
        cases = {{dir.path() + "/" + QString(pad, 'w'), true}, {dir.path() + "/" + QString(pad + 1, 'w'), false}};
    else
        cases = {{dir.path(), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.within.toStdString());
        ASSERT_TRUE(QDir().mkpath(c.within));
        QString made;
        {
            const RuntimeFolder run(c.within);
            made = run.path();
            if (c.inside)
                EXPECT_EQ(made, c.within + "/run");
            else
                EXPECT_TRUE(made.startsWith("/tmp/lumora-run-")) << made.toStdString();
            EXPECT_TRUE(bindsAt(made + "/" + longestName)) << made.toStdString();
            EXPECT_EQ(QFileInfo(made).permissions()
                          & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                             | QFile::WriteOther | QFile::ExeOther),
                      QFile::Permissions());
        }
        if (!c.inside)
            EXPECT_FALSE(QFileInfo::exists(made));
    }
}
