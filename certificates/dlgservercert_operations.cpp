// The certificate manager page's changes to the database: refresh, add,
// remove, rename and properties, and the check for signer certificates.
// The work on disk is the database's; the page asks and reports.
#include "certificates/dlgservercert.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/shown_text.h"
#include "certificates/dbcontent.h"
#include "certificates/dlgcertificatenamechange.h"
#include "certificates/dlgservercertproperties.h"
#include "certificates/mytreecliplist.h"
#include "ui_dlgservercert.h"

#include <QFileInfo>

namespace {

constexpr int kProjectorTab = 1;
constexpr int kYes = 0;
const char *const kPem = ".pem";
// The original file system matched ".pem" in any letter case.
const char *const kCertFilter = "Cert file (*.pem *.PEM)";

QString vantor()
{
    return QLatin1String(kApplicationName);
}

// The database refuses a rename to a name that is hidden, that its index
// cannot spell or that FAT, exFAT and SMB cannot hold, an entry's to a name
// another entry or file has, or a certificate's to the name another
// certificate's copy is added under; the page says so before it asks
// anything. For an entry, `verdict` receives how its folder takes the name,
// for the rename after the question.
bool refuseName(QWidget *parent, CDbContent *db, const QString &entry, const QString &cert, const QString &typed,
                CDbContent::FolderVerdict *verdict = nullptr)
{
    const QString refusal = db->renameRefusal(entry, cert, typed, verdict);
    if (refusal.isEmpty())
        return false;
    Dialogs::critical(parent, vantor(), refusal);
    return true;
}

} // namespace

void DlgServerCert::on_pbRefresh_clicked()
{
    on_pbRefresh_clicked(false);
}

void DlgServerCert::on_pbRefresh_clicked(bool skipQuestion)
{
    ui->pbRefresh->setEnabled(false);
    if (db_content && !db_content->rebuild(this, skipQuestion) && !db_content->last_error.isEmpty())
        Dialogs::critical(this, vantor(), db_content->last_error);
    show_whole_database();
    ui->pbRefresh->setEnabled(true);
}

void DlgServerCert::show_whole_database()
{
    expand_all = true;
    populate_server_proj_tree_widgets();
    expand_all = false;
    show_check_boxes();
}

void DlgServerCert::on_pbAdd_clicked()
{
    const bool projector = ui->mainSerProTabWidget->currentIndex() == kProjectorTab;
    const QString caption = QStringLiteral("Choose a %1").arg(current_tab_text());
    const QString filter = QLatin1String(kCertFilter);
    QStringList files;
    if (projector) {
        const QString file = Dialogs::getOpenFileName(this, caption, m_db_location, filter);
        if (!file.isEmpty())
            files.append(file);
    } else {
        files = Dialogs::getOpenFileNames(this, caption, m_db_location, filter);
    }
    if (files.isEmpty()) {
        // Nothing chosen: the database is still refreshed from its folders.
        on_pbRefresh_clicked(true);
        return;
    }
    // The add keeps the lists and the index up to date: the trees show the
    // lists as a refresh would, without reading every folder again.
    if (db_content)
        db_content->add_certificate_files(files, projector);
    show_whole_database();
}

void DlgServerCert::on_pbRemove_clicked()
{
    QTreeWidgetItem *row = current_tree()->currentItem();
    if (!row)
        return;
    const QString question =
        row->parent()
            ? QStringLiteral("Are you sure you want to remove cert %1 permenantly?").arg(shownText(row->text(1)))
            : QStringLiteral("Are you sure you want to remove %1 %2 permenantly?")
                  .arg(current_tab_text(), shownText(row->text(0)));
    const int answer = Dialogs::ask(
        this, QMessageBox::Warning, vantor(),
        question + QStringLiteral("\nPlease make sure that there is no activity related to the current database"),
        {QStringLiteral("&Yes"), QStringLiteral("&No")}, 1);
    if (answer != kYes)
        return;
    QString error;
    const bool removed = row->parent() ? remove_cert_permanently(row->text(1), row->parent()->text(0), error)
                                       : remove_server_permanently(row->text(0), error);
    if (!removed)
        Dialogs::critical(this, vantor(), error);
}

bool DlgServerCert::remove_server_permanently(QString name, QString &error)
{
    error.clear();
    if (!db_content)
        return false;
    const bool removed = db_content->remove_server(name);
    if (removed)
        m_renamed = {name, QString(), QString()};
    show_change_result(removed, &error);
    m_renamed = Renamed();
    return removed;
}

bool DlgServerCert::remove_cert_permanently(QString certName, QString serverName, QString &error)
{
    error.clear();
    if (!db_content)
        return false;
    const bool removed = db_content->remove_certificate(serverName, certName);
    if (removed)
        m_renamed = {serverName, certName, QString()};
    show_change_result(removed, &error);
    m_renamed = Renamed();
    return removed;
}

void DlgServerCert::show_change_result(bool changed, QString *error)
{
    if (changed) {
        populate_server_proj_tree_widgets();
        return;
    }
    if (error != nullptr)
        *error = db_content->last_error;
    // The trees show the database as it stands: its index read again, so
    // that nothing shows (or stays ticked) that a failure took away.
    db_content->entries.clear();
    if (db_content->read_index())
        db_content->append_index_entries();
    populate_server_proj_tree_widgets();
}

void DlgServerCert::on_pbRename_clicked()
{
    QTreeWidgetItem *row = current_tree()->currentItem();
    if (!row || row->parent() || !db_content)
        return;
    const QString oldName = row->text(0);
    dlgCertificateNameChange dialog(this);
    dialog.lb_certificate_manager->setText(
        QStringLiteral("Enter a new name for %1 %2").arg(current_tab_text(), shownText(oldName)));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString newName = dialog.le_certificate_manager->text();
    if (newName.isEmpty())
        return;
    // The name is taken whole, as the database renames to it: one that
    // could name no folder (a path among them), or that another entry or
    // file has, is refused with its reason.
    CDbContent::FolderVerdict verdict;
    if (refuseName(this, db_content, oldName, QString(), newName, &verdict))
        return;
    bool known = false;
    for (const s_kdm_srv_struct &entry : qAsConst(db_content->entries))
        known = known || entry.serverName == oldName;
    if (!known)
        return;
    if (!Dialogs::askToContinue(this, vantor(),
                                QStringLiteral("Please make sure that the %1 name you want to change %2 is not "
                                               "used with any task in the task manager")
                                    .arg(current_tab_text(), shownText(oldName))))
        return;
    // Every refusal and failure is told, a move the file system refuses
    // with its reason. The name is not judged on the disk again.
    const bool renamed = db_content->rename_server(oldName, newName, &verdict);
    tell_change_result(renamed, {oldName, QString(), newName});
}

void DlgServerCert::tell_change_result(bool changed, const Renamed &renamed)
{
    QString error;
    if (changed)
        m_renamed = renamed;
    show_change_result(changed, &error);
    m_renamed = Renamed();
    if (!changed)
        Dialogs::critical(this, vantor(), error);
}

QPair<QString, QString> DlgServerCert::row_after_change(const QPair<QString, QString> &row) const
{
    if (m_renamed.entry.isEmpty() || row.first != m_renamed.entry)
        return row;
    // What the user removed is gone from the job, knowingly: no row.
    const bool removed = m_renamed.newName.isEmpty();
    if (m_renamed.cert.isEmpty())
        return removed ? QPair<QString, QString>() : qMakePair(m_renamed.newName, row.second);
    if (row.second != m_renamed.cert)
        return row;
    return removed ? QPair<QString, QString>() : qMakePair(row.first, m_renamed.newName);
}

void DlgServerCert::on_pbProperties_clicked()
{
    QTreeWidgetItem *row = current_tree()->currentItem();
    if (!row || !row->parent() || !db_content)
        return;
    int server = -1;
    int cert = -1;
    if (find_server_cert(db_content->entries, row, server, cert) != 2)
        return;
    s_server_cert_prop_struct record = db_content->entries.at(server).serverCerts.at(cert);
    const QString entryName = db_content->entries.at(server).serverName;
    DlgServerCertProperties dialog(this, &record, entryName, m_db_folder + QLatin1Char('/'));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString newName = dialog.le_cert_name->text();
    if (!newName.endsWith(QLatin1String(kPem)))
        newName += QLatin1String(kPem);
    if (newName == record.name)
        return;
    if (refuseName(this, db_content, entryName, record.name, newName))
        return;
    if (!Dialogs::askToContinue(this, vantor(),
                                QStringLiteral("Please make sure that the certificate name you want to change %1 "
                                               "is not used with any task in the task manager")
                                    .arg(shownText(record.name))))
        return;
    const bool renamed = db_content->rename_certificate(entryName, record.name, newName);
    tell_change_result(renamed, {entryName, record.name, newName});
}

void DlgServerCert::on_item_double_clicked(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    if (item->parent() && column != 0)
        on_pbProperties_clicked();
    else if (!item->parent() && column == 0)
        on_pbRename_clicked();
}

bool DlgServerCert::check_signer_certificates(QWidget *parent, const QString &folder, bool &smpteCs, bool &smpteSm,
                                              bool &interop)
{
    smpteCs = false;
    smpteSm = false;
    interop = false;
    QString missing;
    const struct {
        const char *name;
        bool *flag;
    } files[] = {{"smpte_cert1.pem", &smpteCs}, {"smpte_cert2.pem", &smpteSm}, {"interop_cert.pem", &interop}};
    for (const auto &file : files) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(file.name)))
            *file.flag = true;
        else
            missing += QLatin1String(file.name) + QLatin1Char(' ');
    }
    if (smpteCs && smpteSm && interop)
        return true;
    QString text;
    if (!(smpteCs && smpteSm) && !interop)
        text = QStringLiteral("Error: The following certs where not found in %1 \n %2 \nCannot generate KDM");
    else if (!(smpteCs && smpteSm))
        text = QStringLiteral("Error: The following certs where not found in %1 \n %2 \nSMPTE KDM cannot be generated "
                              "\nWish to continue ?");
    else
        text = QStringLiteral("Error: The following certs where not found in %1 \n %2 \nInterop KDM cannot be "
                              "generated \nWish to continue ?");
    Dialogs::critical(parent, QStringLiteral("Generate KDM"), text.arg(shownPath(m_db_location), missing));
    return false;
}
