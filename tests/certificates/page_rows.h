// What the certificate manager page's tests read of it: the texts of the
// boxes shown, and the rows of its trees by their names.
#pragma once

#include "app/base/dialogs.h"

#include <QStringList>
#include <QTreeWidget>

inline QStringList boxTexts()
{
    QStringList texts;
    for (const Dialogs::Request &r : Dialogs::requests())
        texts << r.text;
    return texts;
}

inline QTreeWidgetItem *certRow(QTreeWidget *tree, const QString &entry, const QString &cert)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        for (int j = 0; top->text(0) == entry && j < top->childCount(); ++j) {
            if (top->child(j)->text(1) == cert)
                return top->child(j);
        }
    }
    return nullptr;
}

inline QTreeWidgetItem *entryRow(QTreeWidget *tree, const QString &entry)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == entry)
            return tree->topLevelItem(i);
    }
    return nullptr;
}
