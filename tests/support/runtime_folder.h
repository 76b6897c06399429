// A runtime folder (XDG_RUNTIME_DIR) of its own for the programs a test
// starts, private to the user as the program wants it. The program's
// single-instance socket lies there, and the path of a local socket holds at
// most 107 bytes: the folder lies in the test's own folder where the path of
// any socket the program names fits, else (under a long TMPDIR) in a folder
// of its own in /tmp, outside TMPDIR, removed with this object.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class RuntimeFolder
{
public:
    // A folder "run" in `within`, or one in /tmp; none (an empty path) for
    // an empty `within`.
    explicit RuntimeFolder(const QString &within);
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;

    QString path() const { return m_path; }

    // Whether a socket of the program's in `folder` has a path short enough.
    static bool holdsSockets(const QString &folder);

private:
    std::unique_ptr<QTemporaryDir> m_outside;
    QString m_path;
};
