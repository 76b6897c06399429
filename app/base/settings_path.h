// Where a settings file lies. The family's programs open their settings
// files through QSettings, which takes a path made absolute from the working
// folder and tidied as text: ".", ".." and repeated "/" are taken out of the
// text before the system sees it, so that "link/.." names the folder that
// holds the link, whatever folder the link leads to. The program takes each
// settings path the same way, once, and that one path serves the file's read,
// its lock and its write; so the program and its siblings share one file.
#pragma once

#include <QString>

// `path` as QSettings takes it: absolute (from the working folder; a path
// the system cannot place stays relative), tidied as text. Opens nothing and
// follows no link. An empty path stays empty.
QString settingsPath(const QString &path);

// The folder that holds `path`, as text: what comes before its last slash,
// "/" for a name in the root, "." for a name without a slash.
QString folderOf(const QString &path);

// Makes the folders of `folder` that are not there yet, one after the other,
// with the mode QDir::mkpath gives (0777 less the umask). False, with
// `reason` naming the first folder the system refused and its reason ("the
// folder … cannot be made (Permission denied)"), when one cannot be made.
bool makeFolders(const QString &folder, QString &reason);

// Whether the folders of a path are all there, or some would be made.
enum class FoldersThere { All, SomeToBeMade };

// What makeFolders(folder) would fail with, in its words, judged without
// making anything: the same walk, in which a missing folder counts as made
// when nothing is in the way of its name and its parent takes a new entry
// (or is to be made itself). Empty when makeFolders would get through;
// `there` tells whether it would make a folder.
QString foldersRefusal(const QString &folder, FoldersThere &there);
