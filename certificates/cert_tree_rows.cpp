/*
 * Gathers the rows one level below each top-level item of one tree, or of two trees one after the
 * other, and reads a row's check mark.
 */
#include "certificates/cert_tree_rows.h"

#include <QTreeWidget>

bool isChecked(const QTreeWidgetItem *item)
{
    // A partly checked row counts as unchecked.
    return item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
}

QList<QTreeWidgetItem *> certificateRows(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *entry = tree->topLevelItem(i);
        for (int j = 0; j < entry->childCount(); ++j)
            rows.append(entry->child(j));
    }
    return rows;
}

QList<QTreeWidgetItem *> certificateRows(QTreeWidget *servers, QTreeWidget *projectors)
{
    return certificateRows(servers) + certificateRows(projectors);
}
