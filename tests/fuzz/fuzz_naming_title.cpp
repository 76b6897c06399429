// Composition titles are typed by users and come from task files: the
// naming convention dialog's check and parse must take any text, never
// change its code tables, and give the same answer for the same title.
#include "naming_title_dialog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DlgNameConvention &dlg = namingTitleDialog();
    const QString title = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const auto studios = dlg.m_studioTable;
    const auto ratings = dlg.m_ratingTable;
    const int contentTypes = dlg.m_contentTypeTable.size();

    QString first, second;
    dlg.InitTables(QString());
    const bool valid = dlg.CheckClipTitle(title, &first);
    const QString html = dlg.ParseClipTitle(title);
    dlg.InitTables(QString());
    if (dlg.CheckClipTitle(title, &second) != valid || second != first || dlg.ParseClipTitle(title) != html)
        std::abort();
    if (dlg.m_studioTable != studios || dlg.m_ratingTable != ratings || dlg.m_contentTypeTable.size() != contentTypes)
        std::abort();
    return 0;
}
