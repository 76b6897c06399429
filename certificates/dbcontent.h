// The folder-based certificate database (or, in its KDM kind, the KDM
// database): the entries in memory, the index file over all of them and one
// content file in each entry folder.
#pragma once

#include "certificates/kdm_folder.h"
#include "certificates/kdm_records.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

class QAction;
class QTreeView;
class QTreeWidgetItem;
class QWidget;
struct s_kdm_file_facts;

class CDbContent final : private KdmFolderUndo
{
public:
    CDbContent(bool is_kdm_db, const QString &db_dir, bool silent);
    ~CDbContent();

    // ---- lists ----
    void add_entry(const s_kdm_srv_struct &record);
    void append_index_entries();
    void merge_lists();
    bool reload();
    // Replaces both lists by the entries of the folders and rewrites the
    // index. In the certificate kind each entry is what its folder holds: a
    // certificate whose file is gone is dropped, a certificate file that no
    // list names comes in only when an add of it would have put it there
    // (see dbfolder::check), and a content file that does not list exactly
    // that is written afresh. An index entry whose folder is a link, or has
    // no content file and cannot be listed, is kept and reported (false,
    // with the reason in last_error), and so is a listed certificate file
    // that cannot be read or holds no certificate at this moment; a
    // certificate given up is told with its file and why, one whose file is
    // gone too (unless a change cut short explains it). In the KDM kind each
    // rename a content file records is finished (see finish_kdm_rename), and
    // a KDM whose file is gone is unlisted and told; a file the database has
    // no record of stays. In both kinds every record of the lists that the
    // refresh drops is told (see dropped_untold), but one whose file a
    // removal cut short set aside. An entry folder listing that fails fails
    // the refresh, changing nothing.
    // What a removal
    // set aside and could not delete (or, cut short, left while the index
    // still named it) is deleted once the index is written: then the index
    // names only what the scan found. So are the temporary files of writes
    // whose writer is gone, and entry folders that an add cut short left
    // empty.
    bool rebuild(QWidget *parent, bool bDoNotdisplayMsg);
    void clear_lists();

    // ---- index file ----
    bool read_index();
    bool write_index(const QList<s_kdm_srv_struct> &list);
    bool create_empty_index();

    // ---- content files ----
    bool scan_content_files(QList<s_kdm_srv_struct> &out);
    // Merges `entry` into the content file at `path` (a certificate
    // replaces the one of its name; in a silent KDM database the same KDM,
    // by its UUID, is listed once) and writes the file again.
    bool update_content_file(const QString &path, const s_kdm_srv_struct &entry);
    bool write_content_file(const s_kdm_srv_struct &entry);

    // ---- certificate import ----
    bool add_certificate_file(const QString &file, bool projector, s_kdm_srv_struct *out = nullptr);
    bool add_certificate_files(const QStringList &files, bool projector, s_kdm_srv_struct *out = nullptr);
    QString cert_entry_name(const QString &cert_file, bool projector);

    // ---- KDM entries ----
    // Reads a KDM file through the security library's KDM reader into `out`
    // (the fields of a KDM entry; the others are left as given). False with
    // `error` when the file cannot be opened or read as a KDM, or when an
    // SMPTE KDM has no signer chain. Touches no list and no file.
    static bool import_kdm_file(const QString &kdm_file, s_kdm_srv_struct &out, const QString &cpl_file,
                                const QString &folder_tag, QString &error);
    // Fills `out` from what the KDM reader took from a KDM file.
    static bool import_kdm_facts(const s_kdm_file_facts &facts, const QString &kdm_file, s_kdm_srv_struct &out,
                                 const QString &cpl_file, const QString &folder_tag, QString &error);
    // Lists the KDM `entry` (silent: its file `kdm_file` copied into its
    // folder first): its folder's content file, then the index, so that an
    // add cut short is listed by the next refresh or not at all; should the
    // index not follow, the content file and the copy are put back. Refused
    // first as kdm_name_refusal tells, and for an entry whose place names no
    // folder: "Error: Invalid name %1: a KDM lies in a folder of the
    // database".
    bool add_kdm_entry(const s_kdm_srv_struct &entry, const QString &kdm_file);
    // Why `entry` may not be listed under its KDM name, for an add and a
    // rename alike: "Error: Invalid name %1" for a name that is no KDM file
    // name of its own, "kdm %1 seems to already exist as %2" (%2 the listed
    // KDM's path) when a KDM of that name, in any spelling
    // (dbsame::sameName), is listed anywhere in the database, or, for an add, the same KDM (by its UUID) under any
    // name, as the working list or the folders' content files list them. Names are shown with control and bidirectional
    // characters escaped. In a rename `renamed` is the KDM as listed before it: a record of its name or of its file is
    // not held against it. Empty when the name is free.
    QString kdm_name_refusal(const s_kdm_srv_struct &entry, const s_kdm_srv_struct *renamed = nullptr);

    // ---- changes on disk for the pages ----
    // The path of `relative` below db_dir when it lies strictly inside it;
    // empty (with last_error set) otherwise.
    QString path_in_db(const QString &relative);
    // Rewrites a content file with exactly the given entries, in one
    // replace-mode write.
    bool rewrite_content_file(const QString &path, const QList<s_kdm_srv_struct> &list);
    // Removes a server or projector, all at once as the lists and the index
    // see it: the index is written without it, then its folder is moved
    // aside and deleted (a folder that is a link goes as the link, never
    // what it points to, and is moved aside before the index is written); a folder that cannot be moved, or an index
    // that cannot be written, keeps the entry and its files as they were. What cannot be deleted is deleted by the next
    // rebuild. A database folder that takes no change refuses it at once: "Error: Failed to remove %1. %2" with the
    // entry's folder (or `named`, when given) and the reason; so does a
    // folder that cannot be moved.
    bool remove_server(const QString &entry_name, const QString &named = QString());
    // Removes one certificate of an entry (the whole entry when it is the
    // only one), all at once as remove_server does: the content file written
    // afresh, then the index, and only then is the file removed. A file that
    // is a link goes as the link, and first: a refresh drops a listed name
    // that is gone, but never lists a link no list names. Refused at once,
    // with the certificate's path and the reason, when the entry folder or
    // the database folder takes no change; any later refusal names the
    // certificate too.
    bool remove_certificate(const QString &entry_name, const QString &cert_name);
    // How an entry's folder takes a new name, as renameRefusal judged it
    // on the disk (dbsame::FolderNames::judge): the folder, as the database folder
    // spells it, and the verdict. Handed on to rename_server, it spares the
    // rename a second look at the database folder.
    struct FolderVerdict {
        QString folder;
        dbsame::NewName how{};
    };
    // Why renaming the certificate `cert_name` of the entry `entry_name`
    // (the entry itself when `cert_name` is empty) to what the user typed is
    // refused before anything changes, told as "Error: Failed to rename %1.
    // %2" with the path and the reason: a name that is no new name (one
    // holding "/" says so), or, for a certificate, the name an add gives
    // the copy of another kind, standard or role. A character the disk
    // cannot hold is refused by the disk, as the rename gives the name
    // (dbnames::namingFailure). An entry's new name that is its own, that another listed
    // entry has in any spelling (dbsame::sameName; its folder there or
    // not), or that another entry or file of the database folder has (as
    // dbsame::FolderNames::judge tells, not a spelling of its own), is refused
    // first: "The file name entered %1 already exists"; so is a
    // certificate's that another listed certificate of its entry has in any
    // spelling. The typed name is taken whole. In the KDM kind
    // `entry_name` is the KDM's name; a name another KDM has is refused with
    // kdm_name_refusal's reason. Empty when the rename may go on; then, for
    // an entry, `verdict` (when given) receives how its folder takes the
    // name. A verdict given that holds one already (its folder set) is
    // taken as this rename's: the folder is not judged again.
    QString renameRefusal(const QString &entry_name, const QString &cert_name, const QString &typed_name,
                          FolderVerdict *verdict = nullptr);
    // Renames an entry: its folder, the relative paths of its certificates,
    // its content file and the index. `typed_name` is what the user typed,
    // refused first as renameRefusal tells. The folder takes the new name
    // as dbsame::FolderNames::judge tells: moved to a free name, respelled where
    // the name is the entry's own under another spelling (a file system
    // ignoring case), refused where another entry or file has it ("The file
    // name entered %1 already exists"). A move that fails is told with the
    // system's reason; a failure after the folder was moved moves it back.
    // `judged` is the verdict renameRefusal gave this same rename when the
    // caller checked it first (the page asks the user in between): taken as
    // it is, so the folder is judged once. A move to a name judged free
    // still replaces nothing that came there since.
    bool rename_server(const QString &old_name, const QString &typed_name, const FolderVerdict *judged = nullptr);
    // Renames one certificate file of an entry, with its content file and
    // the index: the file takes its new name first (as rename_server's
    // folder does; where a hard link of it is already there, its old name
    // goes), then the content file and the index follow; rolled back and
    // told as rename_server is.
    bool rename_certificate(const QString &entry_name, const QString &old_cert_name, const QString &typed_name);
    // KDM kind: renames the KDM `old_name` to `new_name`: its file in its
    // folder (replacing nothing, and never removing a name of the file but
    // the old one: a new path that is the file itself is taken as it is),
    // then the index and the folder's content file, which records the new
    // name before it is made, so that a refresh finishes a rename cut
    // short; the other KDMs of the folder stay listed there (taken from the
    // working list when that file is lost). Refused first as renameRefusal tells, and while a rename in
    // the folder is unfinished; any later failure puts back what was done
    // and is told as "Error: Failed to rename %1. %2" with the KDM file's
    // path and the reason.
    bool rename_kdm(const QString &old_name, const QString &new_name);
    // KDM kind: removes the file the KDM's record names from its folder, and
    // the KDM from the folder's content file, where the other KDMs of the
    // folder stay listed (taken from the working list when that file is
    // lost), then from the index. The file is set aside first and deleted
    // last, so that a refresh after a removal cut short finishes it without
    // a word. The folder goes with it only when a listing read whole shows
    // nothing but the database's own files there, and then only by their
    // names: whatever else it holds keeps it. Where the folder is gone (set
    // aside by a removal cut short), only the lists drop the KDM.
    bool remove_kdm(const QString &kdm_name);

    QList<s_kdm_srv_struct> entries;
    QList<s_kdm_srv_struct> index_entries;
    QString last_error;
    bool is_kdm_db;
    bool silent;
    QString db_dir;
    QString index_path;

private:
    // What a KDM change's journal undoes its steps through.
    void putBack(const QString &aside, const QString &path) override;
    void restoreContent(const QString &path, const QList<s_kdm_srv_struct> &listed, bool wasLost) override;
    void putBackIndex(const QList<s_kdm_srv_struct> &previous) override;
    void tellNotMovedBack(const QString &kept, const QString &path) override;

    // The content file path of an entry, checked as db_file checks it; empty
    // (with last_error) otherwise.
    QString content_path(const s_kdm_srv_struct &entry);
    // What db_file takes at the end of a path: a regular file only, or a
    // link as well (which is then removed itself, never what it points to).
    enum class Target { File, FileOrLink };
    // A file the database writes or removes: `path` (db_dir, "/" and a path
    // below it) when it lies strictly inside the database folder, every folder
    // on the way is a real folder and the file is missing or a regular file
    // (or, with Target::FileOrLink, a link); never reached through a link.
    // Empty otherwise, with last_error "Error: Failed to write file %1. %2"
    // with the system's reason ("Error: Invalid name %1" for a name that is
    // no path below it).
    QString db_file(const QString &path, Target target = Target::File);
    // What a refresh's scan of the entry folders found beside the entries.
    struct FolderScan {
        // Folders that give nothing although they may hold an entry (a link,
        // or no content file where the files cannot be listed): name, reason.
        QList<QPair<QString, QString>> unread;
        // Content files that do not list what their folder holds, with the
        // entries to write into each.
        QList<QPair<QString, QList<s_kdm_srv_struct>>> rewrites;
        // What the refresh tells of the folders (see
        // dbfolder::Checked::problems; in the KDM kind the KDMs unlisted).
        QStringList problems;
        // Certificate kind: what changes set aside in the folders.
        QStringList setAside;
        // The entry folders that may hold what writes cut short left (in the
        // KDM kind every folder read, links aside, and what changes set
        // aside there as well).
        QStringList folders;
        // Certificate kind: folders without a content file that hold no
        // file but hidden ones: removed once they are empty.
        QStringList unused;
        // What changes set aside in the database folder.
        QStringList inDb;
        // The paths of listed files whose records the scan gave up and told,
        // or moved to a new name (a rename cut short, finished): no further
        // word of them.
        QSet<QString> accounted;
    };
    // The content files of the entry folders into `out`. With `scan` (a
    // refresh), what else it found goes there, and in the certificate kind
    // each entry is what its folder holds (see dbfolder::check) rather than
    // what its content file says.
    bool scan_folders(QList<s_kdm_srv_struct> &out, FolderScan *scan);
    bool read_content_for_update(const QString &path, QList<s_kdm_srv_struct> &list);
    // Keeps the list just written as what the index file holds, when reading
    // the file would give exactly that list.
    void remember_written_index(const QList<s_kdm_srv_struct> &list);
    // An add of many files: each copy is placed by place_certificate (the
    // checks and boxes of an add, the copy made and synced, the working list
    // given the certificate), then record_placed writes the index once and
    // each entry's content file once. On an index that cannot be written,
    // the copies go again and the working list is `before` again.
    struct PlacedCopy;
    bool place_certificate(const QString &file, bool projector, s_kdm_srv_struct *out, QList<PlacedCopy> &placed);
    bool record_placed(const QList<PlacedCopy> &placed, const QList<s_kdm_srv_struct> &before, bool projector);
    // The entry name `name` (taken from a certificate) as the working list
    // spells an entry of that name (dbsame::sameName: one entry, whatever
    // its normalization); else the folder an add of it uses, as the database
    // folder finds it under the name (dbsame::FolderNames::reached, also in other
    // letters where the folder ignores case), spelled as the working list
    // spells that folder's entry, or as the folder is spelled.
    QString entry_spelling(const QString &name) const;
    // The steps of the changes above; finish_change tells their outcome
    // (also a refresh's): last_error cleared when `done`, else a failure (or
    // a name refused) that does not say so already is told as "Error: Failed
    // to <operation> <named>. " followed by its own words (which end with the
    // system's reason).
    bool remove_server_steps(const QString &entry_name, const QString &named);
    bool remove_certificate_steps(const QString &entry_name, const QString &cert_name);
    bool rename_server_steps(const QString &old_name, const QString &typed_name, const FolderVerdict *judged);
    bool rename_certificate_steps(const QString &entry_name, const QString &old_cert_name, const QString &typed_name);
    bool rename_kdm_steps(const QString &old_name, const QString &new_name);
    bool finish_change(bool done, const QString &operation, const QString &named);
    // KDM kind: writes the content file `content` (listing `listed`) with
    // the KDM `kdm` (found by its name or its file; added when it is not
    // listed) named `name` in its folder and `renamingTo` as its record.
    bool write_kdm_rename(const QString &content, QList<s_kdm_srv_struct> listed, const s_kdm_srv_struct &kdm,
                          const QString &name, const QString &renamingTo);
    // KDM kind: the KDMs of the folder `folder` (below db_dir) whose content
    // file is `content`, as a change in it keeps them: those the content
    // file lists, or, where that file is lost (`contentLost`), the working
    // list's records in that folder. False (last_error set) when the content
    // file cannot be read.
    bool folder_kdms(const QString &folder, const QString &content, QList<s_kdm_srv_struct> &listed, bool &contentLost);
    // KDM kind, for a refresh: the KDMs a folder's content file lists, as
    // the folder holds them: each rename it records finished (see
    // finish_kdm_rename), each KDM whose file is gone unlisted and told in
    // `scan` (unless a removal set it aside, see set_aside_by_removal).
    // True when the content file is to be written afresh.
    bool finish_kdm_folder(QList<s_kdm_srv_struct> &listed, FolderScan &scan);
    // Finishes the rename that `kdm` records, as far as its folder lets it:
    // the file takes the new name where it still has the old one, and the
    // old name goes where the new one is a hard link of it; the record
    // goes. The only names it removes are the old names of renamed files. A
    // file of another's under the new name stays, and so does the KDM as
    // it was. False, with the reason in `why`, when the folder cannot be
    // listed now: then nothing changes and the record stays.
    bool finish_kdm_rename(s_kdm_srv_struct &kdm, QString &why);
    // For a refresh: what it tells of the records of both lists before it
    // (index and working list) that it drops, beyond what the scan told or
    // accounted for (`scan.accounted`): one whose file or folder is gone,
    // as gone, unless its file was found again under another name or a
    // removal set it aside (a removal cut short, finished so); any other,
    // as no content file listing it. `kept` is what the refresh lists.
    QStringList dropped_untold(const QList<s_kdm_srv_struct> &kept, const FolderScan &scan) const;
    // True when a removal set aside the file of `record` (in the
    // certificate kind, that of its certificate `cert`): what was set aside
    // in the database folder (`inDb`) or in the record's own folder holds
    // its certificate, or is its KDM (by the message id).
    bool set_aside_by_removal(const s_kdm_srv_struct &record, const s_server_cert_prop_struct *cert,
                              const QStringList &inDb) const;
    // True when the folder holds nothing but the KDM file `file_name` and
    // the database's own files (its content file, what changes set aside,
    // what writes cut short left, which goes now), as a listing read whole
    // shows it.
    bool holds_only_kdm(const QString &folder, const QString &file_name);
    // Deletes a KDM folder that a removal set aside at `aside`, by the names
    // the database gives its files only (the KDM files `kdm_files`, the
    // content file, what changes set aside or writes cut short left), then
    // the folder once it is empty. Anything else keeps it: moved back to
    // `from` (when given and free), else kept where it is, and then false
    // (with `from`, last_error says where it was kept).
    bool delete_kdm_folder_aside(const QString &aside, const QStringList &kdm_files, const QString &from);
    // KDM kind, for a refresh whose index names none of it: deletes what
    // changes set aside in `folder` but names in `listed`; a folder set
    // aside goes by delete_kdm_folder_aside, with the KDMs its content file
    // lists.
    void delete_kdm_set_aside(const QString &folder, const QSet<QString> &listed);
    // KDM kind: the index of the KDM named `name` in the working list, or -1.
    int index_of_kdm(const QString &name) const;
    // Shows a refusal (not silent) or keeps it in last_error (silent).
    void refuse(const QString &title, const QString &silentText, const QString &boxText);
    int index_of_server(const QString &name) const;
    // The folder of an entry, db_dir and its name as the database folder
    // spells it (dbsame::spelledOnDisk; a link not followed); empty (with
    // last_error) for a name that is no single component.
    QString entry_folder(const QString &entry_name);
    // The file `file_name` of the entry `entry_name`, each spelled as its
    // folder spells it (dbsame::spelledOnDisk).
    QString file_in_entry(const QString &entry_name, const QString &file_name) const;
    // How the file or folder `from` takes the new name `new_name` in its
    // folder (dbsame::FolderNames::judge); false, told as a failed rename of
    // `from` with the system's reason, when that cannot be told.
    bool judge_new_name(const QString &from, const QString &new_name, dbsame::NewName &how);
    // Puts back what was set aside from `path` (dbaside::moveBack); when that
    // fails, last_error goes on to say where it was kept.
    void put_back(const QString &aside, const QString &path);
    // Adds to last_error that what was moved from `path` to `kept` could not
    // go back.
    void tell_not_moved_back(const QString &kept, const QString &path);
    // Writes the content file of entries[index] afresh at `content` (the old
    // one kept aside), then the working list as the index, and only then
    // removes the file `goes` (when given) and what was set aside. On
    // failure every file is as it was and the lists go back to `previous`.
    // A content file that cannot be set aside is refused as "Error: Failed
    // to remove %1. %2" naming `named` (what the user asked to remove), or,
    // when there is none, as "Error: Failed to set aside %1. %2" naming the
    // content file.
    bool write_content_and_index(const QString &content, int index, const QList<s_kdm_srv_struct> &previous,
                                 const QString &goes = QString(), const QString &named = QString());
    // Writes `previous` as the working list and the index again after a
    // later step failed; last_error keeps that step's reason, and adds the
    // index's when it cannot be written.
    void put_back_index(const QList<s_kdm_srv_struct> &previous);
    // Removes the file (a link itself) at `path`; false with "Error: Failed
    // to remove %1. %2" (the path and the system's reason).
    bool remove_file(const QString &path);
    // True when every folder takes changes (as this user may write in it)
    // and the folder of `goes` lets this user take it away (folderRefusalOf);
    // else false with "Error: Failed to remove %1. %2" (`what` and the
    // reason), before anything changed.
    bool folders_take_changes(const QString &what, const QStringList &folders, const QString &goes);
    // Writes the working list as the index, as writing it and reloading did:
    // the list merged into itself, written once. On failure both lists and
    // the index go back to `previous`.
    bool write_and_reload(const QList<s_kdm_srv_struct> &previous);

    // Who the index file is: while it is the same file with the same size
    // and times, it holds what this object last read from it or wrote to it.
    struct FileStamp {
        bool valid = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds
        qint64 changed = 0;  // nanoseconds
        bool operator==(const FileStamp &other) const;
    };
    static FileStamp stamp_of(const QString &path);
    // The certificate kind's index as last read or written, so that reading
    // it again (every add reloads it) costs no parse while no one else wrote
    // it. The KDM kind's index does not carry every field of its records: it
    // is always read from the file.
    FileStamp m_indexStamp;
    QList<s_kdm_srv_struct> m_indexOnDisk;
};

// The entry and certificate that a certificate item of a server or projector
// tree stands for. Returns the number of indexes found (2 when both are set;
// otherwise the missing ones are -1).
int find_server_cert(const QList<s_kdm_srv_struct> &list, QTreeWidgetItem *item, int &server_index, int &cert_index);

void toggle_tree_column(QTreeView *view, QAction *action, bool show);
