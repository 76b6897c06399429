/*
 * Reads list rows by value and turns a list into its combo items. Value v is items[v - 1], so 0
 * and any value past count give an empty code, and display gives noneText only for 0. comboItems
 * puts noneText first, so combo item v shows value v.
 */
#include "naming/code_lists.h"

#include <QComboBox>
#include <QCoreApplication>

namespace naming {

QString CodeList::code(int value) const
{
    if (value < 1 || value > count)
        return QString();
    return QString::fromUtf8(items[value - 1].code);
}

QString CodeList::display(int value) const
{
    if (value == 0)
        return QString::fromUtf8(noneText);
    if (value < 1 || value > count)
        return QString();
    return QString::fromUtf8(items[value - 1].display);
}

QStringList comboItems(const CodeList &list)
{
    QStringList texts;
    texts.reserve(list.size() + 1);
    texts << QCoreApplication::translate("DlgNameConvention", list.noneText);
    for (int v = 1; v <= list.size(); ++v)
        texts << QCoreApplication::translate("DlgNameConvention", list.items[v - 1].display);
    return texts;
}

void fillComboBox(QComboBox *box, const CodeList &list)
{
    box->clear();
    box->insertItems(0, comboItems(list));
}

} // namespace naming
