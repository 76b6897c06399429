// The KDM manager: the KDMs of a KDM database in a searchable list, with
// their properties (and a rename of the KDM file), the location folder shown
// in the file manager, removal, a refresh from the folders, and "Send to..."
// which hands the chosen KDM files to whoever opened the dialog.
#pragma once

#include "certificates/kdm_records.h"
#include "ui_dlgkdmmngr.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class CDbContent;
class QAction;
class QMenu;
class QShowEvent;
class QTreeWidgetItem;

class DlgKdmMngr : public QDialog, public Ui::DlgKdmMngr
{
    Q_OBJECT

public:
    DlgKdmMngr(QWidget *parent, const QString &qsKdm_location, const QString &qsApps_folder,
               const QString &qsKdm_db_location, const QString &qsCert_db_location, const QString &qsDb_location,
               const QString &qsCpl_name);
    ~DlgKdmMngr() override;

    CDbContent *database() const { return kdm_db; }

    QStringList send_list;

signals:
    void refreshSearch(QString);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_pbClose_clicked();
    void on_pbRemove_clicked();
    void on_pbProperties_clicked();
    void on_tw_kdm_mngmt_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void populate_kdm_tree_widget();
    void kdm_init(QString qsKdm_location, QString qsApps_folder, QString qsKdm_db_location, QString qsCert_db_location,
                  QString qsDb_location);
    void on_pbSend_clicked();
    bool remove_kdm_permanently(QString kdm_to_remove, QString &qsErrorMsg);
    bool delete_kdm_db_file(QString kdmNameLocation, QString kdmName, QString &qsErrorMsg);
    void on_pbLocation_clicked();
    void change_search_column();
    void myon_returnPressed_line_edit();
    void myon_save_display_column(bool shown, int column);
    void refresh(bool doNotdisplayMsg);
    void refresh();
    void on_tw_kdm_mngmt_itemSelectionChanged();
    void on_tw_kdm_mngmt_customContextMenuRequested(const QPoint &pos);
    void on_pbRefresh_clicked();

private:
    // The first entry of the working list with this KDM name; null if none.
    s_kdm_srv_struct *find_kdm(const QString &name);
    QString current_kdm_name() const;
    static QString location_folder(const s_kdm_srv_struct &entry);
    static QString ini_path();

    QString kdm_location;
    QString apps_folder;
    QString kdm_db_location;
    QString cert_db_location;
    QString db_location;
    QString cpl_filter;
    QAction *action_properties = nullptr;
    QAction *action_location = nullptr;
    QAction *action_refresh = nullptr;
    QAction *action_remove = nullptr;
    QAction *action_send = nullptr;
    bool show_done = false;
    QMenu *context_menu = nullptr;
    CDbContent *kdm_db = nullptr;
};
