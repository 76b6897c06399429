/*
 * Builds the KDM manager dialog over a CDbContent that it opens on the KDM database folder and
 * owns until destruction. The list is filled from the database's index entries, and can be
 * narrowed to one CPL name. The buttons and the context menu look KDMs up by name in the
 * database's entries list, ask the database to rename, remove or rebuild, and then refill the
 * list. Column display, search column, window size and header state are kept in a settings file,
 * and the search wiring is made on the first show only. "Send to..." collects the chosen KDM paths
 * into send_list and accepts.
 */
#include "certificates/dlgkdmmngr.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/settings_file.h"
#include "app/base/shown_text.h"
#include "app/base/window_fit.h"
#include "app/platform/reveal_folder.h"
#include "certificates/db_names.h"
#include "certificates/dbcontent.h"
#include "certificates/dlgkdmmngrproperties.h"

#include <QHeaderView>
#include <QMenu>

namespace {

// Settings keys; the column display value is one ';'-separated string that is read once in the
// constructor.
const char *const kColumnDisplay = "KdmMngmt_tw_kdm_mngmt_columnDisplay";
const char *const kSearchColumn = "KdmMngmt_tbSearch_columnIndex";
const char *const kWindowSize = "DlgKdmMngr_windowSize";
const char *const kHeaderState = "DlgKdmMngr_tw_header_windowState";
const char *const kXml = ".xml";
const char *const kNoActivity = "Please make sure that there is no activity related to the current database";
// Columns 0 to 4 are the KDM, server, certificate, CPL and content title; each row adds projector
// columns after them.
constexpr int kFixedColumns = 5;
// The index of the first button passed to Dialogs::ask, and the only answer that goes ahead.
constexpr int kYes = 0;

QString key(const char *name)
{
    return QLatin1String(name);
}

QString vantor()
{
    return QLatin1String(kApplicationName);
}

// A location folder as one folder name: without its trailing "/".
QString plainFolder(QString folder)
{
    // Once the name ends in a slash, QString::remove drops every slash in it, so "loc1/" gives
    // "loc1"; a name without a final slash comes back unchanged.
    if (folder.endsWith(QLatin1Char('/')))
        folder.remove(QLatin1Char('/'));
    return folder;
}

} // namespace

QString DlgKdmMngr::ini_path()
{
    return g_settings.settingsFilePath(QStringLiteral("Lumora.ini"));
}

QString DlgKdmMngr::location_folder(const s_kdm_srv_struct &entry)
{
    // The KDM's path inside the database with its own file name removed: kdmDir "loc1/a.xml" with
    // kdmName "a.xml" gives "loc1/". Every occurrence of the name is removed.
    QString folder = entry.props.kdmDir;
    folder.remove(entry.kdmName);
    return folder;
}

DlgKdmMngr::DlgKdmMngr(QWidget *parent, const QString &qsKdm_location, const QString &qsApps_folder,
                       const QString &qsKdm_db_location, const QString &qsCert_db_location,
                       const QString &qsDb_location, const QString &qsCpl_name)
    : QDialog(parent),
      cpl_filter(qsCpl_name)
{
    // Read once: nothing the dialog writes while it is built is read back.
    const SettingsFile ini(ini_path());
    // With no stored value, the split yields one empty entry, and that list is handed to
    // set_column_display below.
    const QStringList hidden = ini.value(key(kColumnDisplay), QString()).toString().split(QLatin1Char(';'));
    setupUi(this);
    setAttribute(Qt::WA_MacSmallSize);
    // These four need a selection, so they stay off until the selection handler turns them on.
    for (QWidget *button : std::initializer_list<QWidget *>{pbProperties, pbRemove, pbSend, pbLocation})
        button->setEnabled(false);

    kdm_location = qsKdm_location;
    apps_folder = qsApps_folder;
    kdm_db_location = qsKdm_db_location;
    cert_db_location = qsCert_db_location;
    db_location = qsDb_location;

    // The dialog owns this and deletes it in the destructor; the list is filled only when the
    // index could be read.
    kdm_db = new CDbContent(true, kdm_db_location, false);
    if (kdm_db->read_index()) {
        kdm_db->append_index_entries();
        populate_kdm_tree_widget();
    }

    tw_kdm_mngmt->set_search_column(ini.value(key(kSearchColumn), 0).toInt());
    // This runs before showEvent connects refreshSearch, so its emit reaches no slot yet; it still
    // sets the placeholder and writes the column back.
    change_search_column();
    connect(tw_kdm_mngmt, SIGNAL(save_display_column(bool, int)), this, SLOT(myon_save_display_column(bool, int)));
    show_done = false;
    tw_kdm_mngmt->set_column_display(hidden);

    const QSize size = ini.value(key(kWindowSize), sizeHint()).toSize();
    // Only a size with a real width or height is applied; with no saved size, an invalid sizeHint
    // of -1 by -1 leaves the size alone.
    if (size.width() != -1 || size.height() != -1)
        resize(size);
    // A size saved on a larger screen, or larger than the screen, is fitted
    // on the screen the dialog opens on.
    keepOnScreenWhenShown(this);
    tw_kdm_mngmt->header()->restoreState(ini.value(key(kHeaderState)).toByteArray());

    action_properties = new QAction(QIcon(QStringLiteral(":/images/db_status.png")), tr("Properties"), this);
    action_location = new QAction(QIcon(QStringLiteral(":/images/folder_image.png")), tr("Location"), this);
    action_refresh = new QAction(QIcon(QStringLiteral(":/images/db_blank.png")), tr("Refresh"), this);
    action_remove = new QAction(QIcon(QStringLiteral(":/images/db_remove.png")), tr("Remove"), this);
    action_send = new QAction(QIcon(QStringLiteral(":/images/db_sendto.png")), tr("Send to..."), this);
    connect(action_properties, &QAction::triggered, this, &DlgKdmMngr::on_pbProperties_clicked);
    connect(action_location, &QAction::triggered, this, &DlgKdmMngr::on_pbLocation_clicked);
    connect(action_refresh, &QAction::triggered, this, &DlgKdmMngr::on_pbRefresh_clicked);
    connect(action_remove, &QAction::triggered, this, &DlgKdmMngr::on_pbRemove_clicked);
    connect(action_send, &QAction::triggered, this, &DlgKdmMngr::on_pbSend_clicked);
    context_menu = new QMenu(this);
    // The menu is built once; each opening copies the buttons' enabled state onto these actions.
    context_menu->addActions({action_properties, action_location, action_refresh, action_remove, action_send});
}

DlgKdmMngr::~DlgKdmMngr()
{
    {
        // The block is scoped so that the settings object is destroyed before the database is
        // deleted.
        SettingsFile ini(ini_path());
        ini.setValue(key(kWindowSize), size());
        ini.setValue(key(kHeaderState), tw_kdm_mngmt->header()->saveState());
    }
    delete kdm_db;
}

void DlgKdmMngr::showEvent(QShowEvent *)
{
    // The wiring happens on the first show only: a second pass would add the search actions again
    // and connect every signal twice, so each search would run twice.
    if (show_done)
        return;
    tbSearch->addActions(tw_kdm_mngmt->get_search_actions());
    tw_kdm_mngmt->set_duration_search(false);
    leSearch->setInputMask(QString());
    leSearch->setText(QString());
    connect(tw_kdm_mngmt, SIGNAL(update_column_number()), this, SLOT(change_search_column()));
    connect(leSearch, SIGNAL(textChanged(QString)), tw_kdm_mngmt, SLOT(my_on_list_edit_changed(QString)));
    connect(leSearch, SIGNAL(returnPressed()), this, SLOT(myon_returnPressed_line_edit()));
    // From here on, refreshSearch re-runs the list's filter with the given text.
    connect(this, SIGNAL(refreshSearch(QString)), tw_kdm_mngmt, SLOT(my_on_list_edit_changed(QString)));
    show_done = true;
}

void DlgKdmMngr::kdm_init(QString qsKdm_location, QString qsApps_folder, QString qsKdm_db_location,
                          QString qsCert_db_location, QString qsDb_location)
{
    // Only the stored paths change; the database opened in the constructor and the list on screen
    // stay as they were.
    kdm_location = qsKdm_location;
    apps_folder = qsApps_folder;
    kdm_db_location = qsKdm_db_location;
    cert_db_location = qsCert_db_location;
    db_location = qsDb_location;
}

void DlgKdmMngr::change_search_column()
{
    tw_kdm_mngmt->set_duration_search(false);
    const int column = tw_kdm_mngmt->get_search_column();
    // The placeholder shows the search column's header in angle brackets, so a column headed
    // Server gives "<Server>".
    leSearch->setPlaceholderText(QStringLiteral("<%1>").arg(tw_kdm_mngmt->headerItem()->text(column)));
    leSearch->setInputMask(QString());
    // Filters again with the current text, now against the new column.
    emit refreshSearch(leSearch->text());
    SettingsFile ini(ini_path());
    ini.setValue(key(kSearchColumn), column);
}

void DlgKdmMngr::myon_returnPressed_line_edit()
{
    emit refreshSearch(leSearch->text());
}

void DlgKdmMngr::myon_save_display_column(bool shown, int column)
{
    myTreeClipList::save_column_display(ini_path(), key(kColumnDisplay), shown, column);
}

void DlgKdmMngr::populate_kdm_tree_widget()
{
    // The count goes back to the fixed columns first, so projector columns from an earlier fill do
    // not linger; each row then grows it as needed.
    tw_kdm_mngmt->setColumnCount(kFixedColumns);
    tw_kdm_mngmt->clear();
    // The list is filled from index_entries, which is a different list from the entries that
    // find_kdm searches.
    const QList<s_kdm_srv_struct> entries = kdm_db->index_entries;
    for (const s_kdm_srv_struct &entry : entries) {
        // With a CPL filter, only that CPL's KDMs are listed; an empty filter lists them all.
        if (!cpl_filter.isEmpty() && cpl_filter != entry.cplName)
            continue;
        auto *row = new QTreeWidgetItem(tw_kdm_mngmt);
        row->setText(0, entry.kdmName);
        row->setText(1, entry.serverName);
        row->setText(2, entry.certName);
        row->setText(3, entry.cplName);
        row->setText(4, entry.cplContentTitle);
        // Each projector certificate takes a name column and a path column. With projectors at
        // positions 0 and 1, the first gets n = 1 and columns 5 and 6; j and k then step to 5 and
        // 6, and the second gets n = 2 and columns 7 and 8.
        int j = 4;
        int k = 5;
        for (int p = 0; p < entry.serverCerts.size(); ++p) {
            const s_server_cert_prop_struct &cert = entry.serverCerts.at(p);
            if (cert.isProjector == 0)
                continue;
            const int n = p + 1;
            // The count grows to just past the path column, and the headers are rewritten by every
            // row that reaches these columns.
            if (tw_kdm_mngmt->columnCount() <= n + k)
                tw_kdm_mngmt->setColumnCount(n + k + 1);
            tw_kdm_mngmt->headerItem()->setText(n + j, QStringLiteral("Projector %1").arg(n));
            row->setText(n + j, cert.name);
            tw_kdm_mngmt->headerItem()->setText(n + k, QStringLiteral("Projector %1 path").arg(n));
            row->setText(n + k, cert_db_location + QLatin1Char('/') + cert.relativePath);
            ++j;
            ++k;
        }
    }
}

void DlgKdmMngr::on_tw_kdm_mngmt_itemSelectionChanged()
{
    // Properties and Location need exactly one selected row; Remove and Send need at least one.
    const int selected = tw_kdm_mngmt->selectedItems().size();
    pbProperties->setEnabled(selected == 1);
    pbLocation->setEnabled(selected == 1);
    pbRemove->setEnabled(selected >= 1);
    pbSend->setEnabled(selected >= 1);
}

void DlgKdmMngr::on_tw_kdm_mngmt_customContextMenuRequested(const QPoint &pos)
{
    // The menu follows the buttons, so its Refresh is off while a rebuild has disabled the Refresh
    // button.
    action_properties->setEnabled(pbProperties->isEnabled());
    action_location->setEnabled(pbLocation->isEnabled());
    action_refresh->setEnabled(pbRefresh->isEnabled());
    action_remove->setEnabled(pbRemove->isEnabled());
    action_send->setEnabled(pbSend->isEnabled());
    context_menu->exec(tw_kdm_mngmt->viewport()->mapToGlobal(pos));
}

void DlgKdmMngr::on_tw_kdm_mngmt_itemDoubleClicked(QTreeWidgetItem *, int column)
{
    // Only a double click on the KDM name column opens the properties.
    if (column == 0)
        on_pbProperties_clicked();
}

s_kdm_srv_struct *DlgKdmMngr::find_kdm(const QString &name)
{
    // Returns a pointer into the database's list; callers use or copy it before any rename,
    // removal or rebuild.
    for (s_kdm_srv_struct &entry : kdm_db->entries) {
        if (entry.kdmName == name)
            return &entry;
    }
    return nullptr;
}

QString DlgKdmMngr::current_kdm_name() const
{
    // This is the current item, which need not be among the selected ones; with no current item
    // the empty name is looked up.
    QTreeWidgetItem *row = tw_kdm_mngmt->currentItem();
    return row ? row->text(0) : QString();
}

void DlgKdmMngr::on_pbProperties_clicked()
{
    const s_kdm_srv_struct *found = find_kdm(current_kdm_name());
    if (!found)
        return;
    // The dialog gets a copy, so nothing it does touches the database entry; only the name typed
    // is used afterwards.
    s_kdm_srv_struct shown = *found;
    const QString oldName = shown.kdmName;
    QString newName;
    {
        // The dialog is scoped so that it is gone before any message box opens.
        DlgKdmMngrProperties dialog(this, &shown, kdm_db_location, cert_db_location, db_location);
        if (dialog.exec() != QDialog::Accepted)
            return;
        newName = dialog.le_kdm_name->text();
    }
    // A name typed without the extension gets it ("feature" becomes "feature.xml") before it is
    // compared with the old name.
    if (!newName.endsWith(QLatin1String(kXml)))
        newName += QLatin1String(kXml);
    if (newName == oldName)
        return;
    // A name that is no file name of its own, or one another KDM has, is
    // refused before anything is asked.
    const QString refusal = kdm_db->renameRefusal(oldName, QString(), newName);
    if (!refusal.isEmpty()) {
        Dialogs::critical(this, vantor(), refusal);
        return;
    }
    if (!Dialogs::askToContinue(this, vantor(),
                                QStringLiteral("Please make sure that the kdm name you want to change %1 is not "
                                               "used with any task in the task manager")
                                    .arg(shownText(oldName))))
        return;
    // The database moves the file and rewrites the index and the content
    // file, or puts back what it did and says why.
    if (!kdm_db->rename_kdm(oldName, newName)) {
        Dialogs::critical(this, vantor(), kdm_db->last_error);
        return;
    }
    // The rename changed the index, so the list is filled again.
    populate_kdm_tree_widget();
}

void DlgKdmMngr::on_pbLocation_clicked()
{
    const s_kdm_srv_struct *entry = find_kdm(current_kdm_name());
    if (!entry)
        return;
    // Opens kdm_db_location joined to the entry's location folder, for example "<db>/loc1/".
    revealFolder(kdm_db_location + QLatin1Char('/') + location_folder(*entry));
}

void DlgKdmMngr::on_pbSend_clicked()
{
    QStringList names;
    for (QTreeWidgetItem *row : tw_kdm_mngmt->selectedItems())
        names.append(row->text(0));
    // Paths are added in the order of the database's entries, not of the selection, and once per
    // matching selected name; send_list is only appended to here.
    for (const s_kdm_srv_struct &entry : qAsConst(kdm_db->entries)) {
        for (const QString &name : qAsConst(names)) {
            if (entry.kdmName == name)
                send_list.append(kdm_db_location + QLatin1Char('/') + entry.props.kdmDir);
        }
    }
    // The dialog is accepted only when at least one path was collected; with none it is rejected.
    if (send_list.isEmpty())
        reject();
    else
        accept();
}

void DlgKdmMngr::on_pbRefresh_clicked()
{
    refresh(false);
}

void DlgKdmMngr::refresh()
{
    refresh(false);
}

void DlgKdmMngr::refresh(bool doNotdisplayMsg)
{
    // The button is off while the database rebuilds, and so is the context menu's Refresh.
    pbRefresh->setEnabled(false);
    // An error is shown only when the rebuild fails with a message; the list is refilled either
    // way.
    if (!kdm_db->rebuild(this, doNotdisplayMsg) && !kdm_db->last_error.isEmpty())
        Dialogs::critical(this, vantor(), kdm_db->last_error);
    populate_kdm_tree_widget();
    pbRefresh->setEnabled(true);
}

void DlgKdmMngr::on_pbRemove_clicked()
{
    QStringList names;
    for (QTreeWidgetItem *row : tw_kdm_mngmt->selectedItems())
        names.append(row->text(0));
    if (names.isEmpty())
        return;
    int answer = -1;
    if (names.size() >= 2) {
        // The default button is index 1, "No"; only index 0 goes ahead, and the starting -1 also
        // counts as a refusal.
        answer =
            Dialogs::ask(this, QMessageBox::Warning, vantor(),
                         QStringLiteral("Are you sure you want to delete all the kdm files chosen permanently?\n%1")
                             .arg(kNoActivity),
                         {QStringLiteral("&Yes to all"), QStringLiteral("&No")}, 1);
    } else {
        answer = Dialogs::ask(this, QMessageBox::Warning, vantor(),
                              QStringLiteral("Are you sure you want to remove kdm file %1 permanently?\n%2")
                                  .arg(names.first(), kNoActivity),
                              {QStringLiteral("&Yes"), QStringLiteral("&No")}, 1);
    }
    if (answer != kYes)
        return;
    // Names are removed one by one; a failure is reported and the rest still go ahead, and each
    // removal rebuilds the list.
    for (const QString &name : qAsConst(names)) {
        QString error;
        if (!remove_kdm_permanently(name, error))
            Dialogs::critical(this, vantor(), error);
    }
}

// The database removes the KDM's own file, and its location folder only
// when nothing but the database's own files is left there, and only inside
// its own folder; then the list follows the folders again.
bool DlgKdmMngr::remove_kdm_permanently(QString kdm_to_remove, QString &qsErrorMsg)
{
    qsErrorMsg.clear();
    if (!find_kdm(kdm_to_remove)) {
        qsErrorMsg = QStringLiteral("Error: failed to find KDM %1").arg(shownText(kdm_to_remove));
        return false;
    }
    const bool removed = kdm_db->remove_kdm(kdm_to_remove);
    if (!removed)
        qsErrorMsg = kdm_db->last_error;
    // The list is rebuilt without messages even after a failed removal, so it shows what the
    // folders hold.
    refresh(true);
    // The list was refilled, so the buttons that need a selection are turned off.
    for (QWidget *button : std::initializer_list<QWidget *>{pbRemove, pbProperties, pbSend, pbLocation})
        button->setEnabled(false);
    return removed;
}

// One KDM of a location folder that holds further KDMs.
bool DlgKdmMngr::delete_kdm_db_file(QString kdmNameLocation, QString kdmName, QString &qsErrorMsg)
{
    qsErrorMsg.clear();
    const s_kdm_srv_struct *entry = find_kdm(kdmName);
    // Refused unless the folder name passes isSafeComponent, the KDM is known and its folder
    // matches: kdmDir "loc1/a.xml" for "a.xml" gives "loc1/", then "loc1", which must equal
    // kdmNameLocation.
    if (!dbnames::isSafeComponent(kdmNameLocation) || !entry
        || plainFolder(location_folder(*entry)) != kdmNameLocation) {
        qsErrorMsg =
            QStringLiteral("Error: Failed to delete %1")
                .arg(shownPath(kdm_db->db_dir + QLatin1Char('/') + kdmNameLocation + QLatin1Char('/') + kdmName));
        return false;
    }
    // Unlike remove_kdm_permanently, this path leaves the list as it is.
    if (!kdm_db->remove_kdm(kdmName)) {
        qsErrorMsg = kdm_db->last_error;
        return false;
    }
    return true;
}

void DlgKdmMngr::on_pbClose_clicked()
{
    // Closing rejects, the same result that Send gives when nothing matched.
    reject();
}
