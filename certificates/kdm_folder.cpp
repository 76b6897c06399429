/*
 * Records each step of a KDM folder change and undoes those steps in reverse. Each journal method
 * appends one Step through add, filling the fields its kind needs. undo takes steps from the end,
 * so the last step taken is reversed first. Restoring files and lists is handed to the
 * KdmFolderUndo database, which also records what could not be put back.
 */
#include "certificates/kdm_folder.h"

#include "certificates/db_same_name.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

KdmFolderJournal::Step &KdmFolderJournal::add(Kind kind, const QString &path, const QString &other)
{
    // Each step starts with how Same, an empty list and wasLost false. Callers set the other
    // fields through the returned reference at once, before another append could move the list's
    // storage.
    m_steps.append({kind, path, other, dbsame::NewName::Same, {}, false});
    return m_steps.last();
}

void KdmFolderJournal::madeFolder(const QString &path)
{
    add(Kind::MadeFolder, path);
}

void KdmFolderJournal::copiedIn(const QString &path)
{
    add(Kind::CopiedIn, path);
}

void KdmFolderJournal::setAside(const QString &aside, const QString &path)
{
    // An empty aside means nothing was moved, so there is nothing to put back and no step is
    // recorded.
    if (!aside.isEmpty())
        add(Kind::SetAside, path, aside);
}

void KdmFolderJournal::wroteContent(const QString &path, const QList<s_kdm_srv_struct> &listed, bool wasLost)
{
    Step &step = add(Kind::WroteContent, path);
    step.listed = listed;
    step.wasLost = wasLost;
}

void KdmFolderJournal::gaveName(dbsame::NewName how, const QString &from, const QString &to)
{
    add(Kind::GaveName, from, to).how = how;
}

void KdmFolderJournal::wroteIndex(const QList<s_kdm_srv_struct> &previous)
{
    add(Kind::WroteIndex, QString()).listed = previous;
}

void KdmFolderJournal::removedOldName(const QString &from, const QString &to)
{
    add(Kind::RemovedOldName, from, to);
}

bool KdmFolderJournal::undo()
{
    while (!m_steps.isEmpty())
        undo(m_steps.takeLast());
    // The result is always false, so a failing change can return undo() as its own result.
    return false;
}

void KdmFolderJournal::undo(const Step &step)
{
    switch (step.kind) {
    // rmdir removes only an empty folder. Neither its result nor unlink's is checked, so a failure
    // here is told nowhere.
    case Kind::MadeFolder: QDir().rmdir(step.path); return;
    case Kind::CopiedIn: ::unlink(QFile::encodeName(step.path).constData()); return;
    case Kind::SetAside: m_db.putBack(step.other, step.path); return;
    case Kind::WroteContent: m_db.restoreContent(step.path, step.listed, step.wasLost); return;
    case Kind::GaveName:
        // The file takes its old name back with the same how as the forward rename. A failure is
        // passed to the database.
        if (!dbsame::FolderNames::give(step.how, QFile::encodeName(step.other), QFile::encodeName(step.path)))
            m_db.tellNotMovedBack(step.other, step.path);
        return;
    case Kind::WroteIndex: m_db.putBackIndex(step.listed); return;
    case Kind::RemovedOldName:
        // The new name is a hard link to the same file, so linking it again under the old name
        // brings that name back.
        if (::link(QFile::encodeName(step.other).constData(), QFile::encodeName(step.path).constData()) != 0)
            m_db.tellNotMovedBack(step.other, step.path);
        return;
    }
}
