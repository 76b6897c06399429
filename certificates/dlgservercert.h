// The certificate manager page: the servers and projectors of a certificate
// database in two searchable trees, each entry with its certificates as
// child rows. In selection mode the ticked certificates become the KDM
// recipients of a job.
#pragma once

#include "certificates/kdm_records.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>

class CDbContent;
class QAction;
class QKeyEvent;
class QMenu;
class QShowEvent;
class QTreeWidgetItem;
class myTreeClipList;

namespace Ui {
class DlgServerCert;
}

class DlgServerCert : public QDialog
{
    Q_OBJECT

public:
    DlgServerCert(QWidget *parent, const QString &dbLocation, bool selectionMode);
    ~DlgServerCert() override;

    // Writes the page's layout (its size, the trees' headers) into its
    // settings file, for the next time it is built; its owner calls it while
    // a failure can still be told (one is named among the settings-file
    // problems).
    void save_layout();

    bool is_any_cert_checked() const;
    // Ticks the rows the recipients name, and no other: for each, the row of
    // exactly its names, else the one row of its names in another
    // normalization (dbsame::FolderNames::spelling).
    void check_kdm_servers(const QList<s_kdm_srv_struct> &recipients);
    // The recipients that `check_kdm_servers` finds no row for, each as
    // "name (certificate)": the servers, then the first recipient's
    // projectors (the ones it ticks).
    QStringList kdm_servers_not_found(const QList<s_kdm_srv_struct> &recipients) const;
    // The recipients' certificate locations are given as the database
    // folder spells their folders and files (see dbsame::spelledOnDisk).
    void get_kdm_servers(s_kdm_srv_struct &recipient, QList<s_kdm_srv_struct> &servers);
    // The ticked certificates (of both trees) whose files are not what the
    // job ticked, as the next OK would name them in the task: one line
    // each, "entry (certificate): " and why (the file is gone, cannot be
    // read, or holds another certificate now, judged by what it holds as
    // the record keeps it), for a user of the database who renamed or
    // removed them after the tick. Empty when every one is in place.
    QStringList tickedCertificatesNotInPlace() const;
    bool set_db_location(const QString &folder, QString &error);

    // The folder that holds the database folder "DB", and "DB" itself.
    const QString &db_location() const { return m_db_location; }
    const QString &db_folder() const { return m_db_folder; }
    CDbContent *database() const { return db_content; }

    void show_check_boxes();
    void uncheck_all();
    void remove_menu_edit_actions();
    bool check_signer_certificates(QWidget *parent, const QString &folder, bool &smpteCs, bool &smpteSm, bool &interop);

    // The KDM validity window against which a ticked certificate is judged:
    // its dates are clock times in the zone of the UTC offset ("+05:30").
    // Null dates leave the certificates unjudged.
    void set_kdm_window(const QDateTime &start, const QDateTime &end, const QString &utcOffset);
    // How the warnings show dates: the display format of the KDM page's date
    // fields, the dates in the window's time zone. Empty (the default): the
    // certificate's own ISO dates.
    void set_kdm_date_format(const QString &format) { m_dateFormat = format; }
    // A warning when the certificate is not valid for the whole window
    // (expired before its end or not yet valid at its start); else empty.
    // With an empty `dateFormat` it names the certificate's ISO date only,
    // which identifies the finding whatever the window's zone.
    static QString validity_warning(const s_server_cert_prop_struct &cert, const QString &entryName,
                                    const QDateTime &start, const QDateTime &end,
                                    const QString &dateFormat = QString());
    // Judges every ticked certificate against the window again and shows, in
    // one warning box, what the user has not been told yet for the present
    // ticks and window. True when a box was shown.
    bool recheck_ticked_certificates();
    // The same judgement without a box: the warnings not told yet, which
    // count as told from now on (the caller shows them).
    QStringList take_untold_warnings();

    Ui::DlgServerCert *ui = nullptr;

signals:
    void updated();
    void refreshSearch(QString);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pbChangeDbLocation_clicked();
    void on_tw_server_cert_mngmt_itemClicked(QTreeWidgetItem *item, int column);
    void on_tw_projector_cert_mngmt_itemClicked(QTreeWidgetItem *item, int column);
    void on_pbClose_clicked();
    void on_pbAdd_clicked();
    void on_pbRemove_clicked();
    void on_pbProperties_clicked();
    void on_pbRename_clicked();
    void on_tw_server_cert_mngmt_itemSelectionChanged();
    void on_tw_projector_cert_mngmt_itemSelectionChanged();
    void on_tw_server_cert_mngmt_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void on_tw_projector_cert_mngmt_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void on_tw_server_cert_mngmt_customContextMenuRequested(const QPoint &pos);
    void on_tw_projector_cert_mngmt_customContextMenuRequested(const QPoint &pos);
    void on_mainSerProTabWidget_currentChanged(int index);
    void populate_server_proj_tree_widgets();
    bool remove_server_permanently(QString name, QString &error);
    bool remove_cert_permanently(QString certName, QString serverName, QString &error);
    void change_search_column();
    void myon_returnPressed_line_edit();
    void myon_save_display_column(bool shown, int column);
    void on_pbRefresh_clicked();
    void init();
    void checkedItemChanged(QTreeWidgetItem *item, int column);

private:
    // Not a slot: a click on the button runs the plain form only.
    void on_pbRefresh_clicked(bool skipQuestion);
    // Fills both trees from the database's lists with every entry expanded,
    // as a refresh leaves them.
    void show_whole_database();
    // After a change of the database: the trees show its lists when it
    // succeeded; after a failure, the database read again from its index,
    // with the failure's text in `error` when given.
    void show_change_result(bool changed, QString *error);
    // A rename the trees follow when they are filled next: the entry
    // `entry` (only its certificate `cert`, when given) is now `newName`;
    // an empty `newName`: the user removed it.
    struct Renamed {
        QString entry;
        QString cert;
        QString newName;
    };
    // The same for a rename, which tells every failure in a critical box;
    // once done, what it renamed keeps its ticks.
    void tell_change_result(bool changed, const Renamed &renamed);
    // The row (entry name, certificate name; an entry row has none) whose
    // tick and expansion a row passes on when the trees are filled again:
    // the same row, as a refresh keeps what it still lists, or the row under
    // the name a rename just gave it; none (empty names) for a row the user
    // just removed.
    QPair<QString, QString> row_after_change(const QPair<QString, QString> &row) const;
    void update_button_states(myTreeClipList *tree);
    void on_item_double_clicked(QTreeWidgetItem *item, int column);
    // A ticked certificate row: its tree, its names and the certificate the
    // database listed there (`listed` false when it lists none under those
    // names: the names alone tell it then).
    struct Tick {
        bool projector = false;
        QString entry;
        QString cert;
        bool listed = false;
        s_server_cert_prop_struct record;
    };
    // The ticked rows of both trees.
    QList<Tick> ticks() const;
    // In the database just opened, ticks the rows that list the
    // certificates of `ticked` (the ticks in the database left) and of the
    // ticks kept from earlier databases, each as it was ticked; the others
    // are kept for a later change. The lines that tell which of `ticked`
    // are not selected now, and why.
    QStringList tick_again(const QList<Tick> &ticked);
    // The record of the database's entry list for a certificate row, or
    // none.
    const s_server_cert_prop_struct *listed_certificate(QTreeWidgetItem *row) const;
    // Fills the tree from the database's lists; the ticked rows that it
    // lists no more, as OK would name them (recipientNotListed).
    QStringList populate_tree(myTreeClipList *tree, bool projectors);
    // "entry (certificate): the database no longer lists it", for a ticked
    // recipient that a user of the database renamed or removed.
    static QString recipientNotListed(const QString &entry, const QString &cert);
    Qt::ItemFlags certificate_row_flags() const;
    // True when the row and its certificate rows show the entry as it stands.
    bool row_shows(const QTreeWidgetItem *top, const s_kdm_srv_struct &entry) const;
    void show_context_menu(myTreeClipList *tree, const QPoint &pos);
    myTreeClipList *current_tree() const;
    QString current_tab_text() const;
    // A certificate's relative path below the database folder as the disk
    // spells its folder and file (see dbsame::spelledOnDisk).
    QString locationOnDisk(const QString &relative) const;
    static QString ini_path();
    // A certificate's finding against the window: the text shown and the
    // key that identifies it (both empty for none).
    struct Finding {
        QString key;
        QString text;
    };
    Finding certificate_finding(QTreeWidgetItem *row) const;

    CDbContent *db_content = nullptr;
    QString m_db_location;
    QString m_db_folder;
    bool selection_mode = false;
    bool expand_all = true;
    bool init_done = false;
    QMenu *context_menu = nullptr;
    QAction *action_properties = nullptr;
    QAction *action_refresh = nullptr;
    QAction *action_add = nullptr;
    QAction *action_remove = nullptr;
    QAction *action_rename = nullptr;
    QDateTime m_kdmStart; // instants, with the window's UTC offset
    QDateTime m_kdmEnd;
    QString m_dateFormat;   // see set_kdm_date_format
    QSet<QString> m_warned; // the findings the user has seen for the present ticks and window
    bool m_filling = false; // check states set by the page itself raise no warning
    Renamed m_renamed;      // see row_after_change
    // Ticks the database folder opened does not list as they were ticked:
    // each comes back ticked when a folder that does is opened (until the
    // job's own recipients are ticked).
    QList<Tick> m_ticksElsewhere;
};

// Writes the bytes to the stream as upper-case hexadecimal pairs ("%02X"),
// without separators or line break.
void fprintHex(FILE *stream, const unsigned char *bytes, int length);
// Writes the bytes to the stream as base64 text without line break; nothing
// when the text cannot be made.
void fprintBase64(FILE *stream, const unsigned char *bytes, int length);
