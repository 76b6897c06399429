#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder that lives as long as the object; files written by a test go here.
class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    // Absolute path of a file name inside the folder.
    QString file(const QString &name) const;
    // Writes bytes to a file inside the folder (creating sub-folders) and
    // returns its absolute path.
    QString write(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
};

// The home folder that the test process was given at start-up: HOME and
// XDG_CONFIG_HOME point into it, so settings and default folders never
// reach the real home.
QString testHome();
