// User-defined studios and facilities: kept behind the built-in items of
// their combo box (after a separator), in the studio and facility tables and
// in the dialog state file.

#include "naming/dlgnameconvention.h"

#include "app/dialogs.h"
#include "app/file_utils.h"
#include "naming/code_lists.h"
#include "naming/title_text.h"
#include "ui_dlgnameconvention.h"

#include <QSettings>

namespace {

const char kStudiosKey[] = "CustomStudios";
const char kFacilitiesKey[] = "CustomFacilities";

// Puts the user entries into the table with the index of their combo item
// (builtIn + 2 + k). Values of earlier user entries are dropped first, so a
// removed or moved entry leaves nothing stale; a built-in code keeps its
// built-in value.
void syncTable(QMap<QString, int> &table, int builtIn, const QStringList &custom)
{
    for (auto it = table.begin(); it != table.end();) {
        if (it.value() > builtIn)
            it = table.erase(it);
        else
            ++it;
    }
    for (int k = 0; k < custom.size(); ++k) {
        const int v = table.value(custom.at(k), 0);
        if (v < 1 || v > builtIn)
            table.insert(custom.at(k), builtIn + 2 + k);
    }
}

QStringList readList(const char *key)
{
    QSettings settings(DlgNameConvention::StateFilePath(), QSettings::IniFormat);
    return settings.value(QLatin1String(key)).toStringList();
}

void writeList(const char *key, const QStringList &list)
{
    QSettings settings(DlgNameConvention::StateFilePath(), QSettings::IniFormat);
    settings.setValue(QLatin1String(key), list);
}

// Asks for a new name; empty when cancelled, left empty, or refused.
QString askName(QWidget *parent, const QString &title, const QString &label, const QString &what)
{
    QString name;
    if (!Dialogs::getText(parent, title, label, &name) || name.isEmpty())
        return QString();
    if (!naming::isUsableCustomCode(name)) {
        Dialogs::warning(parent, title,
                         QStringLiteral("A %1 name cannot contain blanks, \"_\" or \"-\", which separate the "
                                        "fields of the clip title.")
                             .arg(what));
        return QString();
    }
    return name;
}

// Appends the loaded entries behind a separator; the selection stays.
void appendEntries(QComboBox *box, const QStringList &list)
{
    if (list.isEmpty())
        return;
    box->insertSeparator(box->count());
    for (const QString &name : list)
        box->addItem(name);
}

} // namespace

void DlgNameConvention::LoadCustomStudios()
{
    if (!customStudios.isEmpty())
        return;
    customStudios = readList(kStudiosKey);
    appendEntries(ui->cb_studio, customStudios);
    syncTable(m_studioTable, naming::studioList().size(), customStudios);
}

void DlgNameConvention::LoadCustomFacilities()
{
    if (!customFacilities.isEmpty())
        return;
    customFacilities = readList(kFacilitiesKey);
    appendEntries(ui->cb_facility, customFacilities);
    syncTable(m_facilityTable, naming::facilityList().size(), customFacilities);
}

void DlgNameConvention::SaveCustomStudios()
{
    writeList(kStudiosKey, customStudios);
}

void DlgNameConvention::SaveCustomFacilities()
{
    writeList(kFacilitiesKey, customFacilities);
}

void DlgNameConvention::AddNewStudio()
{
    const QString name = askName(this, QStringLiteral("Add a new studio"), QStringLiteral("Studio name"),
                                 QStringLiteral("studio"));
    if (name.isEmpty())
        return;
    if (customStudios.isEmpty())
        ui->cb_studio->insertSeparator(ui->cb_studio->count());
    customStudios.append(name);
    ui->cb_studio->addItem(name);
    syncTable(m_studioTable, naming::studioList().size(), customStudios);
    selectComboItem(ui->cb_studio, name);
    SaveCustomStudios();
}

void DlgNameConvention::AddNewFacility()
{
    const QString name = askName(this, QStringLiteral("Add a new facility"), QStringLiteral("Facility name"),
                                 QStringLiteral("facility"));
    if (name.isEmpty())
        return;
    if (customFacilities.isEmpty())
        ui->cb_facility->insertSeparator(ui->cb_facility->count());
    customFacilities.append(name);
    ui->cb_facility->addItem(name);
    syncTable(m_facilityTable, naming::facilityList().size(), customFacilities);
    selectComboItem(ui->cb_facility, name);
    SaveCustomFacilities();
}

void DlgNameConvention::RemoveSelectedStudio()
{
    const int first = naming::studioList().size() + 2;
    const int index = ui->cb_studio->currentIndex();
    if (index < first || index - first >= customStudios.size())
        return;
    customStudios.removeAt(index - first);
    syncTable(m_studioTable, naming::studioList().size(), customStudios);
    ui->cb_studio->removeItem(index);
    ui->cb_studio->setCurrentIndex(0);
    SaveCustomStudios();
    if (customStudios.isEmpty())
        ui->cb_studio->removeItem(first - 1);
}

void DlgNameConvention::RemoveSelectedFacility()
{
    const int first = naming::facilityList().size() + 2;
    const int index = ui->cb_facility->currentIndex();
    if (index < first || index - first >= customFacilities.size())
        return;
    customFacilities.removeAt(index - first);
    syncTable(m_facilityTable, naming::facilityList().size(), customFacilities);
    ui->cb_facility->removeItem(index);
    ui->cb_facility->setCurrentIndex(0);
    SaveCustomFacilities();
    if (customFacilities.isEmpty())
        ui->cb_facility->removeItem(first - 1);
}

void DlgNameConvention::ResetStudioList()
{
    const int separator = naming::studioList().size() + 1;
    customStudios.clear();
    syncTable(m_studioTable, naming::studioList().size(), customStudios);
    SaveCustomStudios();
    if (ui->cb_studio->currentIndex() >= separator)
        ui->cb_studio->setCurrentIndex(0);
    while (ui->cb_studio->count() > separator)
        ui->cb_studio->removeItem(separator);
}

void DlgNameConvention::ResetFacilitiesList()
{
    const int separator = naming::facilityList().size() + 1;
    customFacilities.clear();
    syncTable(m_facilityTable, naming::facilityList().size(), customFacilities);
    SaveCustomFacilities();
    if (ui->cb_facility->currentIndex() >= separator)
        ui->cb_facility->setCurrentIndex(0);
    while (ui->cb_facility->count() > separator)
        ui->cb_facility->removeItem(separator);
}

void DlgNameConvention::on_StudioChanged(int index)
{
    ui->pb_remove_studio->setEnabled(index > naming::studioList().size() + 1);
}

void DlgNameConvention::on_FacilityChanged(int index)
{
    ui->pb_remove_facility->setEnabled(index > naming::facilityList().size() + 1);
}
