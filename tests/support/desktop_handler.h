#pragma once
// The desktop's handler of files, as a desktop session installs one, for
// tests that see what the program hands the desktop to open
// (QDesktopServices::setUrlHandler("file", handler, "open")): it notes the
// files and folders it is given, and whether SIGXFSZ was at its default for
// what it would start.

#include <QList>
#include <QObject>
#include <QUrl>

class FileHandler : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> m_opened;
    QList<bool> m_fileSizeSignalByDefault;

public slots:
    void open(const QUrl &url);
};
