// The certificate rows of the certificate manager page's two trees (the rows
// with a parent) and their check marks.
#pragma once

#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

bool isChecked(const QTreeWidgetItem *item);

// Every certificate row of a tree, in display order.
QList<QTreeWidgetItem *> certificateRows(QTreeWidget *tree);

// The certificate rows of the server tree, then those of the projector tree.
QList<QTreeWidgetItem *> certificateRows(QTreeWidget *servers, QTreeWidget *projectors);
