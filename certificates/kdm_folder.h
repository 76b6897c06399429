// The steps an add, a rename or a removal of a KDM has taken in its folder,
// written down as each is taken, so that a failure further on undoes
// exactly those steps, the last first. What cannot be undone is told after
// the failure's own words in the database's last_error.
#pragma once

#include "certificates/kdm_records.h"

#include <QList>
#include <QString>

namespace dbsame {
enum class NewName;
}

// What the journal undoes through: the database whose lists and files the
// steps changed. Each undo that fails adds its reason after the failure's
// own words, which stay first.
class KdmFolderUndo
{
public:
    // Puts back what was set aside from `path` at `aside`.
    virtual void putBack(const QString &aside, const QString &path) = 0;
    // The content file `path` lists `listed` again, or, where it was lost
    // before (`wasLost`), goes again.
    virtual void restoreContent(const QString &path, const QList<s_kdm_srv_struct> &listed, bool wasLost) = 0;
    // The working list and the index are `previous` again.
    virtual void putBackIndex(const QList<s_kdm_srv_struct> &previous) = 0;
    // Tells that what went from `path` to `kept` could not go back.
    virtual void tellNotMovedBack(const QString &kept, const QString &path) = 0;

protected:
    ~KdmFolderUndo() = default;
};

class KdmFolderJournal
{
public:
    explicit KdmFolderJournal(KdmFolderUndo &db) : m_db(db) {}
    KdmFolderJournal(const KdmFolderJournal &) = delete;
    KdmFolderJournal &operator=(const KdmFolderJournal &) = delete;

    // The folder `path` was made: it goes again (only while empty).
    void madeFolder(const QString &path);
    // The KDM file was copied to `path`: the copy goes again.
    void copiedIn(const QString &path);
    // What stood at `path` was set aside at `aside` (dbaside::moveAside; an
    // empty `aside` when nothing stood there): it is put back.
    void setAside(const QString &aside, const QString &path);
    // The content file `path` was written: it lists `listed` again, or,
    // where it was lost before (`wasLost`), it goes again.
    void wroteContent(const QString &path, const QList<s_kdm_srv_struct> &listed, bool wasLost);
    // The file `from` took the name `to` as `how` judged it
    // (dbsame::FolderNames::give): it takes its old name back.
    void gaveName(dbsame::NewName how, const QString &from, const QString &to);
    // The index was written with the working list, which was `previous`:
    // both are `previous` again.
    void wroteIndex(const QList<s_kdm_srv_struct> &previous);
    // The old name `from` of the file was removed, its new name `to` being a
    // hard link of it: the old name is linked again.
    void removedOldName(const QString &from, const QString &to);

    // Undoes the steps written down, the last first, and forgets them.
    // Returns false, the result of the change that failed.
    bool undo();

private:
    enum class Kind { MadeFolder, CopiedIn, SetAside, WroteContent, GaveName, WroteIndex, RemovedOldName };
    struct Step {
        Kind kind;
        // What was made or written; what was set aside, renamed or unnamed,
        // where it was.
        QString path;
        // Where it was set aside, or its new name.
        QString other;
        dbsame::NewName how;
        // What the content file or the index listed before.
        QList<s_kdm_srv_struct> listed;
        bool wasLost;
    };
    Step &add(Kind kind, const QString &path, const QString &other = QString());
    void undo(const Step &step);

    KdmFolderUndo &m_db;
    QList<Step> m_steps;
};
