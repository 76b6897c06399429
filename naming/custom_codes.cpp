// User-defined studios and facilities: kept behind the built-in items of
// their combo box (after a separator), in the studio and facility tables and
// in the dialog state file.

#include "naming/dlgnameconvention.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "app/base/settings_file.h"
#include "naming/code_lists.h"
#include "naming/title_text.h"
#include "ui_dlgnameconvention.h"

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
    const SettingsFile settings(DlgNameConvention::StateFilePath());
    return settings.value(QLatin1String(key)).toStringList();
}

void writeList(const char *key, const QStringList &list)
{
    SettingsFile settings(DlgNameConvention::StateFilePath());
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

// One combo box with user entries: the built-in items (after item 0), then a
// separator and the user entries, mirrored in `entries` and `table`.
struct CustomCodes {
    QComboBox *box;
    int builtIn;
    QStringList &entries;
    QMap<QString, int> &table;
};

// Reads the entries once and appends them behind a separator; the selection
// stays.
void loadEntries(const CustomCodes &c, const char *key)
{
    if (!c.entries.isEmpty())
        return;
    c.entries = readList(key);
    if (!c.entries.isEmpty()) {
        c.box->insertSeparator(c.box->count());
        for (const QString &name : c.entries)
            c.box->addItem(name);
    }
    syncTable(c.table, c.builtIn, c.entries);
}

// Appends a new entry and selects it; false for an empty name.
bool addEntry(const CustomCodes &c, const QString &name)
{
    if (name.isEmpty())
        return false;
    if (c.entries.isEmpty())
        c.box->insertSeparator(c.box->count());
    c.entries.append(name);
    c.box->addItem(name);
    syncTable(c.table, c.builtIn, c.entries);
    selectComboItem(c.box, name);
    return true;
}

// Removes the selected user entry (and the separator with the last one) and
// selects item 0; false when no user entry is selected.
bool removeSelectedEntry(const CustomCodes &c)
{
    const int first = c.builtIn + 2;
    const int index = c.box->currentIndex();
    if (index < first || index - first >= c.entries.size())
        return false;
    c.entries.removeAt(index - first);
    syncTable(c.table, c.builtIn, c.entries);
    c.box->removeItem(index);
    c.box->setCurrentIndex(0);
    if (c.entries.isEmpty())
        c.box->removeItem(first - 1);
    return true;
}

// Removes every user entry and the separator; a selected one gives way to
// item 0.
void removeAllEntries(const CustomCodes &c)
{
    const int separator = c.builtIn + 1;
    c.entries.clear();
    syncTable(c.table, c.builtIn, c.entries);
    if (c.box->currentIndex() >= separator)
        c.box->setCurrentIndex(0);
    while (c.box->count() > separator)
        c.box->removeItem(separator);
}

} // namespace

void DlgNameConvention::LoadCustomStudios()
{
    loadEntries({ui->cb_studio, naming::studioList().size(), customStudios, m_studioTable}, kStudiosKey);
}

void DlgNameConvention::LoadCustomFacilities()
{
    loadEntries({ui->cb_facility, naming::facilityList().size(), customFacilities, m_facilityTable}, kFacilitiesKey);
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
    const QString name =
        askName(this, QStringLiteral("Add a new studio"), QStringLiteral("Studio name"), QStringLiteral("studio"));
    if (addEntry({ui->cb_studio, naming::studioList().size(), customStudios, m_studioTable}, name))
        SaveCustomStudios();
}

void DlgNameConvention::AddNewFacility()
{
    const QString name = askName(this, QStringLiteral("Add a new facility"), QStringLiteral("Facility name"),
                                 QStringLiteral("facility"));
    if (addEntry({ui->cb_facility, naming::facilityList().size(), customFacilities, m_facilityTable}, name))
        SaveCustomFacilities();
}

void DlgNameConvention::RemoveSelectedStudio()
{
    if (removeSelectedEntry({ui->cb_studio, naming::studioList().size(), customStudios, m_studioTable}))
        SaveCustomStudios();
}

void DlgNameConvention::RemoveSelectedFacility()
{
    if (removeSelectedEntry({ui->cb_facility, naming::facilityList().size(), customFacilities, m_facilityTable}))
        SaveCustomFacilities();
}

void DlgNameConvention::ResetStudioList()
{
    removeAllEntries({ui->cb_studio, naming::studioList().size(), customStudios, m_studioTable});
    SaveCustomStudios();
}

void DlgNameConvention::ResetFacilitiesList()
{
    removeAllEntries({ui->cb_facility, naming::facilityList().size(), customFacilities, m_facilityTable});
    SaveCustomFacilities();
}

void DlgNameConvention::on_StudioChanged(int index)
{
    ui->pb_remove_studio->setEnabled(index > naming::studioList().size() + 1);
}

void DlgNameConvention::on_FacilityChanged(int index)
{
    ui->pb_remove_facility->setEnabled(index > naming::facilityList().size() + 1);
}
