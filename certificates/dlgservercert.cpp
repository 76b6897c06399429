// The certificate manager page: construction, the trees, the search and the
// recipients ticked in selection mode. The changes to the database are in
// dlgservercert_operations.cpp, the judgement of the ticked certificates
// against the KDM window in dlgservercert_validity.cpp.
#include "certificates/dlgservercert.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/settings_file.h"
#include "app/base/shown_text.h"
#include "app/base/window_fit.h"
#include "certificates/cert_tree_rows.h"
#include "certificates/db_location.h"
#include "certificates/db_same_name.h"
#include "certificates/dbcontent.h"
#include "certificates/mytreecliplist.h"
#include "ui_dlgservercert.h"
#include <zovadu/dci_base64.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace {

// Keys of the settings file at ini_path. The two column keys hold each tree's shown columns as one
// text joined by ";", which the constructor splits on ";".
const char *const kServerColumns = "Server_tw_server_cert_mngmt_columnDisplay";
const char *const kProjectorColumns = "Projector_tw_server_cert_mngmt_columnDisplay";
// The search column index of each tree. The constructor reads it (0 when absent) and
// change_search_column writes it on every call.
const char *const kServerSearch = "Server_tbSearch_columnIndex";
const char *const kProjectorSearch = "Projector_tbSearch_columnIndex";
// The size and header states are read once at construction and written only by save_layout.
const char *const kWindowSize = "DlgServerCert_windowSize";
const char *const kServerHeader = "DlgServerCert_tw_server_cert_mngmt_tw_header_windowState";
const char *const kProjectorHeader = "DlgServerCert_tw_projector_cert_mngmt_tw_header_windowState";
// Index of the projector tab in mainSerProTabWidget. current_tree, and the key
// change_search_column saves under, treat every other index as the server tab.
constexpr int kProjectorTab = 1;

// Turns a key constant into the QString that the settings calls and save_column_display take.
QString key(const char *name)
{
    return QLatin1String(name);
}

// A row's names (entry, certificate) as one text, as rows are matched (no
// name holds "/").
QString rowName(const QPair<QString, QString> &row)
{
    // Entry "Cinema1" with certificate "a.pem" gives "Cinema1/a.pem". A top-level row passes an
    // empty certificate and gives "Cinema1/".
    return row.first + QLatin1Char('/') + row.second;
}

// The rows of `rows` (rowName) that the names `wanted` (rowName) give: for
// each, the row of exactly its names, else the one row of the same names in
// another normalization (dbsame::FolderNames::spelling); never a row for
// two spellings of which one has its own row.
QSet<QString> rowsNamed(const QStringList &rows, const QStringList &wanted)
{
    QSet<QString> named;
    // The rows are handed in as the names to match against. For a wanted name, spelling gives the
    // text of the row it names, or an empty text when no row matches.
    dbsame::FolderNames rowNames(QString(), rows);
    for (const QString &names : wanted) {
        const QString row = rowNames.spelling(names);
        // A wanted name that no row matches adds nothing, and two wanted names giving one row add
        // it once, so the set can be smaller than `wanted`.
        if (!row.isEmpty())
            named.insert(row);
    }
    return named;
}

// The certificate rows of `tree` by their names (rowName).
QStringList certificateRowNames(QTreeWidget *tree)
{
    QStringList names;
    // A certificate row's parent is its entry, whose name is in column 0. The row itself carries
    // the certificate name in column 1.
    for (QTreeWidgetItem *row : certificateRows(tree))
        names << rowName({row->parent()->text(0), row->text(1)});
    return names;
}

// Ticks the certificate rows of `tree` that the names `wanted` give (see
// rowsNamed), each entry of one shown expanded, and unticks the others.
void tickNamed(QTreeWidget *tree, const QStringList &wanted)
{
    // The names are matched once for the whole tree, so each row below costs only a set lookup.
    const QSet<QString> named = rowsNamed(certificateRowNames(tree), wanted);
    for (QTreeWidgetItem *row : certificateRows(tree)) {
        const bool ticked = named.contains(rowName({row->parent()->text(0), row->text(1)}));
        // Rows that are not named are explicitly unticked, so the ticks of this tree are replaced
        // rather than added to.
        row->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        if (ticked)
            row->parent()->setExpanded(true);
    }
}

// The certificate row of `tree` that the names give (see rowsNamed), or
// none.
QTreeWidgetItem *namedRow(QTreeWidget *tree, const QString &entry, const QString &cert)
{
    // One wanted name yields at most one row text. The loop then finds the item that carries it.
    const QSet<QString> named = rowsNamed(certificateRowNames(tree), {rowName({entry, cert})});
    if (named.isEmpty())
        return nullptr;
    // Should two rows carry the same names, the first in certificateRows order is returned.
    for (QTreeWidgetItem *row : certificateRows(tree)) {
        if (named.contains(rowName({row->parent()->text(0), row->text(1)})))
            return row;
    }
    return nullptr;
}

// True when two records of certificate databases name one certificate: by
// the thumbprint where both carry one, else by the texts that tell one
// certificate from another.
bool sameCertificate(const s_server_cert_prop_struct &a, const s_server_cert_prop_struct &b)
{
    // Thumbprints are compared without case, so "AB12" and "ab12" match. When either record lacks
    // one, all six texts must be exactly equal.
    if (!a.thumbprint.isEmpty() && !b.thumbprint.isEmpty())
        return a.thumbprint.compare(b.thumbprint, Qt::CaseInsensitive) == 0;
    return a.algorithm == b.algorithm && a.subjectName == b.subjectName && a.issuerName == b.issuerName
           && a.serialNumber == b.serialNumber && a.validFrom == b.validFrom && a.validTo == b.validTo;
}

// Gives the text of a certificate row's column 2: "sha1" and "sha256" each have their own text,
// and anything else, an empty algorithm included, gives "unknown standard". row_shows compares
// with the same function, so a reused row's text is always what a new row would get.
QString certificateInfo(const QString &algorithm)
{
    if (algorithm == QLatin1String("sha1"))
        return QStringLiteral("mpeg2 certificate");
    if (algorithm == QLatin1String("sha256"))
        return QStringLiteral("jp2k certificate");
    return QStringLiteral("unknown standard");
}

} // namespace

QString DlgServerCert::ini_path()
{
    // The constructor, save_layout, change_search_column and myon_save_display_column all go
    // through this one path.
    return g_settings.settingsFilePath(QStringLiteral("Lumora.ini"));
}

DlgServerCert::DlgServerCert(QWidget *parent, const QString &dbLocation, bool selectionMode)
    : QDialog(parent),
      ui(new Ui::DlgServerCert),
      selection_mode(selectionMode)
{
    // While it is true, the first fill of the trees (through set_db_location) expands every entry.
    // It is set back to false at the end, so later rebuilds restore the user's own expansion by
    // names.
    expand_all = true;
    // Read once: nothing the dialog writes while it is built is read back.
    // Its owner writes the layout as the job ends (save_layout): a file that
    // cannot take it is named now.
    const SettingsFile ini(ini_path(), SettingsFile::UnwritableNamed::OnRead);
    // An absent key gives an empty text before the split, and set_column_display receives the
    // result as it is.
    const QStringList serverColumns = ini.value(key(kServerColumns), QString()).toString().split(QLatin1Char(';'));
    const QStringList projectorColumns =
        ini.value(key(kProjectorColumns), QString()).toString().split(QLatin1Char(';'));

    ui->setupUi(this);
    setAttribute(Qt::WA_MacSmallSize);
    ui->pbProperties->setEnabled(false);
    ui->pbRemove->setEnabled(false);
    ui->pbRename->setEnabled(false);

    ui->tw_server_cert_mngmt->set_search_column(ini.value(key(kServerSearch), 0).toInt());
    ui->tw_projector_cert_mngmt->set_search_column(ini.value(key(kProjectorSearch), 0).toInt());
    // These are string-based connections, so a mismatch with myTreeClipList's signature shows only
    // as a warning at run time.
    connect(ui->tw_server_cert_mngmt, SIGNAL(save_display_column(bool, int)), this,
            SLOT(myon_save_display_column(bool, int)));
    connect(ui->tw_projector_cert_mngmt, SIGNAL(save_display_column(bool, int)), this,
            SLOT(myon_save_display_column(bool, int)));
    // Both trees report every check-state change. The code that ticks rows itself holds m_filling
    // true while it does so (QScopedValueRollback).
    for (myTreeClipList *tree : {ui->tw_server_cert_mngmt, ui->tw_projector_cert_mngmt})
        connect(tree, &QTreeWidget::itemChanged, this, &DlgServerCert::checkedItemChanged);

    QString error;
    // The result and error text are not used here. Construction goes on with whatever database
    // object set_db_location set up.
    set_db_location(dbLocation, error);

    // Applied after set_db_location has filled the trees.
    ui->tw_server_cert_mngmt->set_column_display(serverColumns);
    ui->tw_projector_cert_mngmt->set_column_display(projectorColumns);

    // In selection mode the page is part of a job: it has no close button, and certificate rows
    // are checkable (see certificate_row_flags).
    if (selection_mode) {
        ui->pbClose->hide();
        ui->line_3->hide();
        show_check_boxes();
    }

    // The size hint is the fallback. An invalid QSize, -1 by -1, which is also what a value that
    // cannot be converted gives, skips the resize.
    const QSize size = ini.value(key(kWindowSize), sizeHint()).toSize();
    if (size.width() != -1 || size.height() != -1)
        resize(size);
    // A size saved on a larger screen, or larger than the screen, is fitted
    // on the screen the dialog opens on.
    keepOnScreenWhenShown(this);
    // An empty array (key absent) makes restoreState fail and leaves the header as setupUi built
    // it.
    ui->tw_server_cert_mngmt->header()->restoreState(ini.value(key(kServerHeader)).toByteArray());
    ui->tw_projector_cert_mngmt->header()->restoreState(ini.value(key(kProjectorHeader)).toByteArray());

    // Each action calls the same slot as its button. show_context_menu copies each button's
    // enabled state onto its action before showing, so the menu and the buttons agree.
    action_properties = new QAction(QIcon(QStringLiteral(":/images/db_status.png")), tr("Properties..."), this);
    action_refresh = new QAction(QIcon(QStringLiteral(":/images/db_blank.png")), tr("Refresh"), this);
    action_add = new QAction(QIcon(QStringLiteral(":/images/db_add.png")), tr("Add"), this);
    action_remove = new QAction(QIcon(QStringLiteral(":/images/db_remove.png")), tr("Remove"), this);
    action_rename = new QAction(QIcon(QStringLiteral(":/images/Rename_filter_icon.png")), tr("Rename..."), this);
    connect(action_properties, &QAction::triggered, this, [this] { on_pbProperties_clicked(); });
    connect(action_refresh, &QAction::triggered, this, [this] { on_pbRefresh_clicked(); });
    connect(action_add, &QAction::triggered, this, [this] { on_pbAdd_clicked(); });
    connect(action_remove, &QAction::triggered, this, [this] { on_pbRemove_clicked(); });
    connect(action_rename, &QAction::triggered, this, [this] { on_pbRename_clicked(); });
    context_menu = new QMenu(this);
    context_menu->addActions({action_properties, action_refresh, action_add, action_remove, action_rename});
    expand_all = false;
}

DlgServerCert::~DlgServerCert()
{
    // db_content is owned by the dialog and replaced by set_db_location; it may be null only
    // before the first call.
    delete db_content;
    delete ui;
}

void DlgServerCert::save_layout()
{
    // Only the size and the header states are written here. The column display and the search
    // column are saved as they change.
    SettingsFile ini(ini_path());
    ini.setValue(key(kWindowSize), size());
    ini.setValue(key(kServerHeader), ui->tw_server_cert_mngmt->header()->saveState());
    ini.setValue(key(kProjectorHeader), ui->tw_projector_cert_mngmt->header()->saveState());
}

void DlgServerCert::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // init runs on every show. It re-enables Add each time, and rewires the search only when
    // init_done is false.
    init();
}

// Embedded in a window the page is no dialog of its own: Escape is left to
// the window instead of hiding the page.
void DlgServerCert::keyPressEvent(QKeyEvent *event)
{
    if (!isWindow() && event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

myTreeClipList *DlgServerCert::current_tree() const
{
    return ui->mainSerProTabWidget->currentIndex() == kProjectorTab ? ui->tw_projector_cert_mngmt
                                                                    : ui->tw_server_cert_mngmt;
}

QString DlgServerCert::current_tab_text() const
{
    return ui->mainSerProTabWidget->tabText(ui->mainSerProTabWidget->currentIndex());
}

void DlgServerCert::init()
{
    // Add is enabled even on calls that return early.
    ui->pbAdd->setEnabled(true);
    if (init_done)
        return;
    myTreeClipList *tree = current_tree();
    myTreeClipList *other = tree == ui->tw_server_cert_mngmt ? ui->tw_projector_cert_mngmt : ui->tw_server_cert_mngmt;
    // The search menu holds only the current tree's column actions. The other tree's actions are
    // taken out first, so that switching tabs does not pile them up.
    for (QAction *action : other->get_search_actions())
        ui->tbSearch->removeAction(action);
    ui->tbSearch->addActions(tree->get_search_actions());
    tree->set_duration_search(false);
    ui->leSearch->setInputMask(QString());
    ui->leSearch->setText(QString());
    // One filter at a time: the other tree lets go of the search widgets.
    disconnect(other, SIGNAL(update_column_number()), this, SLOT(change_search_column()));
    disconnect(ui->leSearch, SIGNAL(textChanged(QString)), other, SLOT(my_on_list_edit_changed(QString)));
    disconnect(this, SIGNAL(refreshSearch(QString)), other, SLOT(my_on_list_edit_changed(QString)));
    // UniqueConnection keeps the repeated init calls (each show, each tab change) from connecting
    // a slot twice, which would run the filter twice per keystroke.
    connect(tree, SIGNAL(update_column_number()), this, SLOT(change_search_column()), Qt::UniqueConnection);
    connect(ui->leSearch, SIGNAL(textChanged(QString)), tree, SLOT(my_on_list_edit_changed(QString)),
            Qt::UniqueConnection);
    connect(ui->leSearch, SIGNAL(returnPressed()), this, SLOT(myon_returnPressed_line_edit()), Qt::UniqueConnection);
    connect(this, SIGNAL(refreshSearch(QString)), tree, SLOT(my_on_list_edit_changed(QString)), Qt::UniqueConnection);
    init_done = true;
    // Sets the placeholder, applies the current search text to the tree now current, and saves its
    // search column.
    change_search_column();
}

void DlgServerCert::on_mainSerProTabWidget_currentChanged(int)
{
    // Clearing init_done makes init move the search to the tree now shown. Remove and Rename stay
    // off until a row is selected there.
    init_done = false;
    ui->pbRemove->setEnabled(false);
    ui->pbRename->setEnabled(false);
    init();
    // Both trees are rebuilt, not only the one shown, and the check boxes are then shown again.
    populate_server_proj_tree_widgets();
    show_check_boxes();
}

void DlgServerCert::change_search_column()
{
    myTreeClipList *tree = current_tree();
    tree->set_duration_search(false);
    // A search column whose header reads "Certificate" gives the placeholder "<Certificate>".
    ui->leSearch->setPlaceholderText(QStringLiteral("<%1>").arg(tree->headerItem()->text(tree->get_search_column())));
    ui->leSearch->setInputMask(QString());
    emit refreshSearch(ui->leSearch->text());
    // Written on every call, including the one at the end of each init.
    SettingsFile ini(ini_path());
    const bool projector = ui->mainSerProTabWidget->currentIndex() == kProjectorTab;
    ini.setValue(key(projector ? kProjectorSearch : kServerSearch), tree->get_search_column());
}

void DlgServerCert::myon_returnPressed_line_edit()
{
    emit refreshSearch(ui->leSearch->text());
}

void DlgServerCert::myon_save_display_column(bool shown, int column)
{
    // The same (shown, column) change is saved under the keys of both trees.
    myTreeClipList::save_column_display(ini_path(), key(kServerColumns), shown, column);
    myTreeClipList::save_column_display(ini_path(), key(kProjectorColumns), shown, column);
}

Qt::ItemFlags DlgServerCert::certificate_row_flags() const
{
    // Rows are checkable only in selection mode. row_shows compares these flags, so a row built
    // with other flags is never reused.
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return selection_mode ? flags | Qt::ItemIsUserCheckable : flags;
}

bool DlgServerCert::row_shows(const QTreeWidgetItem *top, const s_kdm_srv_struct &entry) const
{
    // An entry's row is reused only when its certificate children match the record's certificates
    // one by one, in order. A different count or order rebuilds the whole entry.
    if (top->childCount() != entry.serverCerts.size())
        return false;
    for (int j = 0; j < top->childCount(); ++j) {
        const QTreeWidgetItem *row = top->child(j);
        const s_server_cert_prop_struct &cert = entry.serverCerts.at(j);
        if (row->text(1) != cert.name || row->text(2) != certificateInfo(cert.algorithm)
            || row->flags() != certificate_row_flags())
            return false;
    }
    return true;
}

QStringList DlgServerCert::populate_tree(myTreeClipList *tree, bool projectors)
{
    // Ticks and expansions go to the rows of the same names: of exactly
    // theirs, else of theirs in another normalization (a refresh lists a
    // Mac's copy as its folders spell it), see rowsNamed.
    QStringList expanded;
    // Names are kept as row_after_change gives them. A tick whose entry comes back empty is
    // skipped below.
    QList<QPair<QString, QString>> checked;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *entry = tree->topLevelItem(i);
        if (entry->isExpanded())
            expanded << rowName(row_after_change({entry->text(0), QString()}));
        for (int j = 0; j < entry->childCount(); ++j) {
            if (isChecked(entry->child(j)))
                checked << row_after_change({entry->text(0), entry->child(j)->text(1)});
        }
    }
    // All rows leave the tree at once and the new ones go in at once, sorted
    // once. A row that already shows its entry as it stands is used again.
    const bool sorting = tree->isSortingEnabled();
    // Sorting is off while rows come and go, so the tree sorts once instead of on each insertion.
    // It is restored at the end.
    tree->setSortingEnabled(false);
    QHash<QString, QTreeWidgetItem *> previous;
    // takeChildren empties the tree. The first row of each entry name is kept for reuse, and later
    // rows of the same name are deleted at once.
    for (QTreeWidgetItem *top : tree->invisibleRootItem()->takeChildren()) {
        if (previous.contains(top->text(0)))
            delete top;
        else
            previous.insert(top->text(0), top);
    }
    QList<QTreeWidgetItem *> rows;
    if (db_content) {
        const QIcon icon(QStringLiteral(":/images/Icon1_16x16.png"));
        for (const s_kdm_srv_struct &entry : qAsConst(db_content->index_entries)) {
            // An entry without certificates cannot say what it is: it is
            // listed with the servers.
            const bool projector = !entry.serverCerts.isEmpty() && entry.serverCerts.first().isProjector != 0;
            // An entry without certificates counts as a server (projector is false), so it is
            // listed only in the server tree.
            if (projector != projectors)
                continue;
            // take removes the row from previous, so an entry name listed twice in index_entries
            // reuses the old row once and gets a new row the second time.
            QTreeWidgetItem *top = previous.take(entry.serverName);
            // A reused row that no longer shows its entry is deleted and built afresh.
            if (top && !row_shows(top, entry)) {
                delete top;
                top = nullptr;
            }
            if (!top) {
                top = new QTreeWidgetItem;
                top->setText(0, entry.serverName);
                top->setIcon(0, icon);
                for (const s_server_cert_prop_struct &cert : entry.serverCerts) {
                    auto *row = new QTreeWidgetItem(top);
                    row->setText(1, cert.name);
                    row->setText(2, certificateInfo(cert.algorithm));
                    row->setFlags(certificate_row_flags());
                }
            }
            rows.append(top);
        }
    }
    // Rows of entries that are no longer listed, still left in previous, are deleted here.
    qDeleteAll(previous);
    QStringList topNames;
    QStringList certNames;
    // These are the names after the rebuild, which the kept ticks and expansions are matched
    // against.
    for (QTreeWidgetItem *top : qAsConst(rows)) {
        topNames << rowName({top->text(0), QString()});
        for (int j = 0; j < top->childCount(); ++j)
            certNames << rowName({top->text(0), top->child(j)->text(1)});
    }
    QStringList lost;
    if (selection_mode) {
        // A ticked row that is no longer listed (another user of the
        // database renamed or removed it) is told, never dropped unseen.
        QStringList checkedNames;
        for (const QPair<QString, QString> &row : qAsConst(checked)) {
            if (row.first.isEmpty())
                continue; // removed by the user
            checkedNames << rowName(row);
            // A tick on "Cinema1/a.pem", where Cinema1 now lists only b.pem, matches no row and is
            // reported as lost.
            if (rowsNamed(certNames, {checkedNames.last()}).isEmpty())
                lost << recipientNotListed(row.first, row.second);
        }
        // All kept ticks are matched in one call, the same way rowsNamed matches each name.
        const QSet<QString> ticked = rowsNamed(certNames, checkedNames);
        for (QTreeWidgetItem *top : qAsConst(rows)) {
            for (int j = 0; j < top->childCount(); ++j) {
                const bool wasChecked = ticked.contains(rowName({top->text(0), top->child(j)->text(1)}));
                // Every row gets an explicit state, which also clears any tick that a reused row
                // still carried.
                top->child(j)->setCheckState(0, wasChecked ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    // The rows go in with one call, before the rows are shown again and expanded.
    tree->addTopLevelItems(rows);
    // A row used again comes back as the search left it: every row is shown
    // afresh, as a new row is.
    for (QTreeWidgetItem *top : qAsConst(rows)) {
        // A search may have hidden a reused row. New rows are never hidden, so this makes both
        // kinds alike.
        if (top->isHidden())
            top->setHidden(false);
    }
    if (expand_all) {
        tree->expandAll();
    } else {
        // Expansion is restored by entry names, matched the same way the ticks are.
        const QSet<QString> shownExpanded = rowsNamed(topNames, expanded);
        for (QTreeWidgetItem *top : qAsConst(rows))
            top->setExpanded(shownExpanded.contains(rowName({top->text(0), QString()})));
    }
    tree->setSortingEnabled(sorting);
    // Always empty outside selection mode.
    return lost;
}

void DlgServerCert::populate_server_proj_tree_widgets()
{
    QStringList lost;
    {
        // m_filling is true for both rebuilds and goes back to its former value when the block
        // ends. The lost list gives servers first, then projectors.
        const QScopedValueRollback<bool> filling(m_filling, true);
        const QStringList projectors = populate_tree(ui->tw_projector_cert_mngmt, true);
        lost = populate_tree(ui->tw_server_cert_mngmt, false) + projectors;
    }
    // Whatever rebuilt the lists (a refresh, an add, a removal), the job
    // would go on without these recipients: the user is told now, not by a
    // cinema without its KDM.
    if (!lost.isEmpty()) {
        // One warning covers both trees, after m_filling has been restored.
        Dialogs::warning(this, QLatin1String(kApplicationName),
                         QStringLiteral("Warning: These KDM recipients ticked for the job are no longer in the "
                                        "certificate database as the job ticked them and are not selected:\n%1\n"
                                        "Tick the recipients again.")
                             .arg(lost.join(QLatin1Char('\n'))));
    }
}

void DlgServerCert::show_check_boxes()
{
    if (!selection_mode)
        return;
    const QScopedValueRollback<bool> filling(m_filling, true);
    for (QTreeWidgetItem *row : certificateRows(ui->tw_server_cert_mngmt, ui->tw_projector_cert_mngmt)) {
        // Only unticked rows whose name contains ".pem" get an explicit Unchecked state, which is
        // what makes a check box appear. Ticked rows keep their ticks, and other rows are left
        // alone.
        if (row->text(1).contains(QLatin1String(".pem")) && !isChecked(row))
            row->setCheckState(0, Qt::Unchecked);
    }
}

void DlgServerCert::uncheck_all()
{
    if (!selection_mode)
        return;
    const QScopedValueRollback<bool> filling(m_filling, true);
    // Every certificate row of both trees is unticked, in selection mode only.
    for (QTreeWidgetItem *row : certificateRows(ui->tw_server_cert_mngmt, ui->tw_projector_cert_mngmt))
        row->setCheckState(0, Qt::Unchecked);
}

bool DlgServerCert::is_any_cert_checked() const
{
    // Only the server tree is consulted: ticked projectors alone give false.
    for (QTreeWidgetItem *row : certificateRows(ui->tw_server_cert_mngmt)) {
        if (isChecked(row))
            return true;
    }
    return false;
}

void DlgServerCert::check_kdm_servers(const QList<s_kdm_srv_struct> &recipients)
{
    // The job's recipients replace whatever was ticked in other folders.
    m_ticksElsewhere.clear();
    // uncheck_all sets m_filling itself, so the scope below starts after it.
    uncheck_all();
    const QScopedValueRollback<bool> filling(m_filling, true);
    // A recipient names its row whatever the normalization of the names,
    // the row of exactly its names first.
    QStringList servers;
    for (const s_kdm_srv_struct &r : recipients)
        servers << rowName({r.serverName, r.certName});
    tickNamed(ui->tw_server_cert_mngmt, servers);
    if (!recipients.isEmpty()) {
        // Every recipient of a job carries the same projectors.
        QStringList projectors;
        // The projectors are read from the first recipient only.
        for (const s_projector_setting &p : recipients.first().projectors)
            projectors << rowName({p.projectorName, p.certName});
        tickNamed(ui->tw_projector_cert_mngmt, projectors);
    }
}

QStringList DlgServerCert::kdm_servers_not_found(const QList<s_kdm_srv_struct> &recipients) const
{
    // A recipient is found where check_kdm_servers ticks a row for it.
    QStringList missing;
    QSet<QString> noted;
    const auto note = [&missing, &noted](const QStringList &rows, const QString &entry, const QString &cert) {
        // The note reads like "Cinema1 (a.pem)". noted keeps each name once, even when recipients
        // repeat it.
        const QString name = QStringLiteral("%1 (%2)").arg(entry, cert);
        if (rowsNamed(rows, {rowName({entry, cert})}).isEmpty() && !noted.contains(name)) {
            noted.insert(name);
            missing.append(name);
        }
    };
    // Matching uses the same rowsNamed rule as check_kdm_servers, so anything reported here is
    // exactly what would stay unticked.
    const QStringList servers = certificateRowNames(ui->tw_server_cert_mngmt);
    for (const s_kdm_srv_struct &r : recipients)
        note(servers, r.serverName, r.certName);
    if (!recipients.isEmpty()) {
        const QStringList projectors = certificateRowNames(ui->tw_projector_cert_mngmt);
        for (const s_projector_setting &p : recipients.first().projectors)
            note(projectors, p.projectorName, p.certName);
    }
    return missing;
}

void DlgServerCert::get_kdm_servers(s_kdm_srv_struct &recipient, QList<s_kdm_srv_struct> &servers)
{
    // The list is emptied first, so no database gives an empty list.
    servers.clear();
    if (!db_content)
        return;
    const QList<s_kdm_srv_struct> &entries = db_content->entries;
    for (QTreeWidgetItem *row : certificateRows(ui->tw_server_cert_mngmt)) {
        if (!isChecked(row))
            continue;
        int server = -1;
        int cert = -1;
        // A row the working list does not hold is no recipient.
        if (find_server_cert(entries, row, server, cert) != 2)
            continue;
        // `recipient` serves as a template: its other fields pass unchanged into every copy
        // appended.
        recipient.serverName = row->parent()->text(0);
        recipient.certLocation = locationOnDisk(entries.at(server).serverCerts.at(cert).relativePath);
        recipient.certName = row->text(1);
        recipient.projectors.clear();
        // The ticked projectors are collected anew for each server, so every recipient appended
        // carries the same projectors.
        for (QTreeWidgetItem *projectorRow : certificateRows(ui->tw_projector_cert_mngmt)) {
            if (!isChecked(projectorRow))
                continue;
            int projector = -1;
            int projectorCert = -1;
            if (find_server_cert(entries, projectorRow, projector, projectorCert) != 2)
                continue;
            s_projector_setting setting;
            setting.projectorName = projectorRow->parent()->text(0);
            setting.certName = projectorRow->text(1);
            setting.certLocation = locationOnDisk(entries.at(projector).serverCerts.at(projectorCert).relativePath);
            recipient.projectors.append(setting);
        }
        servers.append(recipient);
    }
}

const s_server_cert_prop_struct *DlgServerCert::listed_certificate(QTreeWidgetItem *row) const
{
    int server = -1;
    int cert = -1;
    // The pointer points into db_content->entries and holds only until that list changes or
    // set_db_location replaces db_content.
    if (!db_content || find_server_cert(db_content->entries, row, server, cert) != 2)
        return nullptr;
    return &db_content->entries.at(server).serverCerts.at(cert);
}

QList<DlgServerCert::Tick> DlgServerCert::ticks() const
{
    QList<Tick> found;
    for (myTreeClipList *tree : {ui->tw_server_cert_mngmt, ui->tw_projector_cert_mngmt}) {
        for (QTreeWidgetItem *row : certificateRows(tree)) {
            if (!isChecked(row))
                continue;
            Tick tick;
            tick.projector = tree == ui->tw_projector_cert_mngmt;
            tick.entry = row->parent()->text(0);
            tick.cert = row->text(1);
            // A tick with no listed certificate keeps listed false, and tick_again then matches it
            // by names only.
            if (const s_server_cert_prop_struct *record = listed_certificate(row)) {
                tick.listed = true;
                tick.record = *record;
            }
            found.append(tick);
        }
    }
    return found;
}

QStringList DlgServerCert::tick_again(const QList<Tick> &ticked)
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    // Ticks parked from earlier databases are tried after the given ones. m_ticksElsewhere is
    // rebuilt from scratch during this call.
    const QList<Tick> kept = m_ticksElsewhere;
    m_ticksElsewhere.clear();
    const auto treeOf = [this](const Tick &tick) -> QTreeWidget * {
        return tick.projector ? ui->tw_projector_cert_mngmt : ui->tw_server_cert_mngmt;
    };
    QList<Tick> dropped;
    for (int i = 0; i < ticked.size() + kept.size(); ++i) {
        const Tick &tick = i < ticked.size() ? ticked.at(i) : kept.at(i - ticked.size());
        QTreeWidgetItem *row = namedRow(treeOf(tick), tick.entry, tick.cert);
        const s_server_cert_prop_struct *record = row ? listed_certificate(row) : nullptr;
        // A listed tick needs the row to hold the same certificate (sameCertificate). An unlisted
        // tick needs only a row of its names.
        if (row && (!tick.listed || (record && sameCertificate(tick.record, *record)))) {
            row->setCheckState(0, Qt::Checked);
            row->parent()->setExpanded(true);
            continue;
        }
        // Two ticks count as the same only when side, names, listed state and (for listed ticks)
        // certificate all agree, so each is parked once.
        const auto same = [&tick](const Tick &other) {
            return other.projector == tick.projector && other.entry == tick.entry && other.cert == tick.cert
                   && other.listed == tick.listed && (!tick.listed || sameCertificate(other.record, tick.record));
        };
        if (std::none_of(m_ticksElsewhere.cbegin(), m_ticksElsewhere.cend(), same))
            m_ticksElsewhere.append(tick);
        // Only ticks from `ticked` can be reported. Parked ticks that still find no row stay
        // parked without a word.
        if (i < ticked.size())
            dropped.append(tick);
    }
    QStringList lines;
    for (const Tick &tick : qAsConst(dropped)) {
        // A row of its names ticked again for another tick is selected.
        const QTreeWidgetItem *row = namedRow(treeOf(tick), tick.entry, tick.cert);
        // A dropped tick whose row was ticked by another tick in the loop is selected after all,
        // and is not reported.
        if (row && isChecked(row))
            continue;
        // A line reads like "Cinema1 (a.pem): not listed", with the names passed through
        // shownText.
        lines << QStringLiteral("%1 (%2): %3")
                     .arg(shownText(tick.entry), shownText(tick.cert),
                          row ? QStringLiteral("listed with another certificate") : QStringLiteral("not listed"));
    }
    return lines;
}

bool DlgServerCert::set_db_location(const QString &folder, QString &error)
{
    error.clear();
    bool result = true;
    // mkpath's result is not checked; judge decides whether the folder can be used.
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    // Even when the verdict is not Usable, the database object is still replaced and its index
    // read below. Only the result and the error text differ.
    if (dblocation::judge(folder) != dblocation::Verdict::Usable) {
        error = QStringLiteral("Error: Failed to find file %1").arg(shownPath(dblocation::indexPathOf(folder)));
        result = false;
    }
    // The ticks go with the job to the database opened (tick_again); their
    // certificates are looked up before the database left is let go.
    const QList<Tick> ticked = ticks();
    m_db_location = dblocation::locationOf(folder);
    // The database files are looked up in the DB subfolder of the location.
    m_db_folder = m_db_location + QStringLiteral("/DB");
    delete db_content;
    db_content = new CDbContent(false, m_db_folder, false);
    ui->leDbLocation->setText(m_db_location);
    // The trees are emptied first, so that populate_tree reuses no row of the old database.
    ui->tw_server_cert_mngmt->clear();
    ui->tw_projector_cert_mngmt->clear();
    ui->mainSerProTabWidget->setCurrentIndex(0);
    // When the index cannot be read, both trees stay empty, and in selection mode every tick is
    // reported below as not listed.
    if (db_content->read_index()) {
        db_content->append_index_entries();
        populate_server_proj_tree_widgets();
    }
    if (selection_mode) {
        const QStringList lost = tick_again(ticked);
        if (!lost.isEmpty()) {
            Dialogs::warning(this, QLatin1String(kApplicationName),
                             QStringLiteral("Warning: These KDM recipients ticked for the job are not in the "
                                            "certificate database of %1 as they were ticked and are not selected:\n%2\n"
                                            "Each is ticked again when a database folder that lists it as it was "
                                            "ticked is chosen.")
                                 .arg(shownPath(m_db_location), lost.join(QLatin1Char('\n'))));
        }
    }
    return result;
}

void DlgServerCert::on_pbChangeDbLocation_clicked()
{
    const QString folder = Dialogs::getExistingDirectory(
        this, QStringLiteral("Select directory where DB folder is located"), m_db_location);
    // A cancelled dialog gives an empty text and leaves the database unchanged.
    if (folder.isEmpty())
        return;
    QString error;
    if (!set_db_location(folder, error))
        Dialogs::critical(this, QLatin1String(kApplicationName), error);
}

void DlgServerCert::on_tw_server_cert_mngmt_itemClicked(QTreeWidgetItem *, int)
{
    // Emitted on any click, whether or not a tick changed.
    emit updated();
}

void DlgServerCert::on_tw_projector_cert_mngmt_itemClicked(QTreeWidgetItem *, int)
{
    emit updated();
}

void DlgServerCert::on_pbClose_clicked()
{
    reject();
}

void DlgServerCert::on_tw_server_cert_mngmt_itemSelectionChanged()
{
    update_button_states(ui->tw_server_cert_mngmt);
}

void DlgServerCert::on_tw_projector_cert_mngmt_itemSelectionChanged()
{
    update_button_states(ui->tw_projector_cert_mngmt);
}

void DlgServerCert::on_tw_server_cert_mngmt_itemDoubleClicked(QTreeWidgetItem *item, int column)
{
    on_item_double_clicked(item, column);
}

void DlgServerCert::on_tw_projector_cert_mngmt_itemDoubleClicked(QTreeWidgetItem *item, int column)
{
    on_item_double_clicked(item, column);
}

// A certificate row is a row with a parent; a top-level row is an entry,
// with or without certificates.
void DlgServerCert::update_button_states(myTreeClipList *tree)
{
    QTreeWidgetItem *current = tree->currentItem();
    // With no current item, the buttons keep their states.
    if (!current)
        return;
    const bool selected = !tree->selectedItems().isEmpty();
    ui->pbRemove->setEnabled(selected);
    // Properties needs a certificate row, Rename needs an entry, and Remove takes either.
    ui->pbProperties->setEnabled(selected && current->parent() != nullptr);
    ui->pbRename->setEnabled(selected && current->parent() == nullptr);
}

void DlgServerCert::show_context_menu(myTreeClipList *tree, const QPoint &pos)
{
    // Each action copies its button's enabled state, which update_button_states set for the last
    // selection.
    action_properties->setEnabled(ui->pbProperties->isEnabled());
    action_refresh->setEnabled(ui->pbRefresh->isEnabled());
    action_add->setEnabled(ui->pbAdd->isEnabled());
    action_remove->setEnabled(ui->pbRemove->isEnabled());
    action_rename->setEnabled(ui->pbRename->isEnabled());
    // The request's point is one of the viewport, below the header.
    context_menu->exec(tree->viewport()->mapToGlobal(pos));
}

void DlgServerCert::on_tw_server_cert_mngmt_customContextMenuRequested(const QPoint &pos)
{
    show_context_menu(ui->tw_server_cert_mngmt, pos);
}

void DlgServerCert::on_tw_projector_cert_mngmt_customContextMenuRequested(const QPoint &pos)
{
    show_context_menu(ui->tw_projector_cert_mngmt, pos);
}

void DlgServerCert::remove_menu_edit_actions()
{
    // Leaves only Properties in the context menu.
    for (QAction *action : {action_refresh, action_add, action_remove, action_rename})
        context_menu->removeAction(action);
}

void fprintHex(FILE *stream, const unsigned char *bytes, int length)
{
    // A null stream or null bytes writes nothing, and so does a length of 0.
    if (!stream || !bytes)
        return;
    // Each byte is written as two upper-case hex digits with no separator: {0x0A, 0xFF} gives
    // "0AFF".
    for (int i = 0; i < length; ++i)
        std::fprintf(stream, "%02X", bytes[i]);
}

void fprintBase64(FILE *stream, const unsigned char *bytes, int length)
{
    if (!stream)
        return;
    // The encoder's text is freed with std::free once it is written. A null result writes nothing,
    // and no newline is added.
    char *text = dci_base64_encode(bytes, length);
    if (!text)
        return;
    std::fputs(text, stream);
    std::free(text);
}
