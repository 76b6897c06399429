// A path as the system reaches it. Qt's path helpers tidy ".." as
// text (QFileInfo::absoluteFilePath, QDir::mkpath, QDir::cleanPath): after a
// folder that is a link, "link/.." names the link's own folder for them, but
// the folder the link led to for the system, so that a file read through
// the system and a file written through Qt's helpers can be two
// files. A settings file is resolved here once, and that one path serves its
// read, its lock and its write.
#pragma once

#include <QString>

// `path`, absolute, with each folder of it that is there replaced by the
// folder the system reaches (links followed, ".." stepping back from the
// folder reached). What is not there yet keeps its text; the last name is
// kept as it is, so that a link there stays a link. An empty path stays
// empty. Opens nothing.
QString systemPath(const QString &path);

// Makes the folders of `folder` that are not there yet, one after the other
// as the system reaches them, with the mode QDir::mkpath gives (0777 less the
// umask). False, with `reason` naming the first folder the system refused
// and its reason ("the folder … cannot be made (Permission denied)"), when
// one cannot be made.
bool makeFolders(const QString &folder, QString &reason);
