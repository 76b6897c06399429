/*
 * A tree widget for clip lists. It adds a header menu for hiding columns and choosing the search
 * column, filters top-level rows by wildcard or by duration, widens columns to their contents, and
 * limits drag and drop by item level. The menus are built once, on the first show, from the header
 * titles. Saved hidden columns are applied by set_column_display. Changes are announced by
 * save_display_column and stored by save_column_display as ";"-ended column numbers. Inserted
 * rows, changed data, expansion, resizing and showing all ask for a fit, and fitColumnsLater folds
 * these requests into one queued fitColumns.
 */
#include "certificates/mytreecliplist.h"

#include "app/base/settings_file.h"

#include <QAction>
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QRegExp>
#include <QTimer>

#include <limits>

namespace {

// Levels 1 to 4 are the depths the list knows. get_item_level returns 0 for anything deeper.
constexpr int kDeepestLevel = 4;

// Hours, minutes and seconds of the first three ":" parts; a missing or
// non-numeric part is 0. The sum is exact in 128 bits and saturates at the
// limits of 64 bits, so no text can overflow it.
qint64 durationOf(const QStringList &parts)
{
    __int128 total = 0;
    const qint64 weights[] = {3600, 60, 1};
    // Parts are hours, minutes and seconds. For example, "1:30:15" gives 3600 + 1800 + 15 = 5415,
    // and "x:5" gives 0 + 300 = 300.
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const qint64 value = parts.at(i).toLongLong(&ok);
        if (ok)
            total += static_cast<__int128>(value) * weights[i];
    }
    return static_cast<qint64>(
        qBound<__int128>(std::numeric_limits<qint64>::min(), total, std::numeric_limits<qint64>::max()));
}

// Columns whose titles name the rows: never offered for hiding.
bool isNameColumn(const QString &title)
{
    static const QStringList names = {QStringLiteral("Name"), QStringLiteral("Uuid"), QStringLiteral("Cpl title"),
                                      QStringLiteral("Title"), QStringLiteral("Reel title")};
    return names.contains(title);
}

void setFlagsBelow(QTreeWidgetItem *item, int level, int dropLevel)
{
    const Qt::ItemFlags base =
        Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        // Items deeper than the levels the list knows count as level 0.
        const int own = level > kDeepestLevel ? 0 : level;
        child->setFlags(own == dropLevel ? base | Qt::ItemIsDropEnabled : base);
        setFlagsBelow(child, level + 1, dropLevel);
    }
}

} // namespace

myTreeClipList::myTreeClipList(QWidget *parent) : QTreeWidget(parent)
{
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::customContextMenuRequested, this, &myTreeClipList::myon_custom_menu_requested);
    // What the columns show changes with the rows shown.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &myTreeClipList::fitColumnsLater);
    connect(model(), &QAbstractItemModel::dataChanged, this, &myTreeClipList::fitColumnsLater);
    connect(this, &QTreeView::expanded, this, &myTreeClipList::fitColumnsLater);
}

myTreeClipList::~myTreeClipList() = default;

void myTreeClipList::set_search_column(int column)
{
    search_column = column;
}

int myTreeClipList::get_search_column() const
{
    return search_column;
}

void myTreeClipList::set_duration_search(bool on)
{
    duration_search = on;
}

void myTreeClipList::set_column_display(const QStringList &list)
{
    for (const QString &entry : list) {
        if (entry.isEmpty())
            continue;
        bool ok = false;
        const int column = entry.toInt(&ok);
        // A damaged entry is skipped; the names column always stays.
        if (!ok || column <= 0)
            continue;
        // An entry beyond the column count is not rejected; it is handed to setColumnHidden as it
        // stands.
        setColumnHidden(column, true);
    }
    // The list is kept exactly as given, skipped entries included.
    column_display = list;
}

void myTreeClipList::save_column_display(const QString &iniPath, const QString &key, bool shown, int column)
{
    SettingsFile ini(iniPath);
    save_column_display(ini, key, shown, column);
}

void myTreeClipList::save_column_display(SettingsFile &ini, const QString &key, bool shown, int column)
{
    // Every entry equal to the column is dropped, and the column is added back once if hidden. For
    // example, "3;5;" with column 5 shown becomes "3;", and with column 7 hidden becomes "3;5;7;".
    const QStringList parts = ini.value(key).toString().split(QLatin1Char(';'));
    QString text;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        bool ok = false;
        if (part.toInt(&ok) == column && ok)
            continue;
        text += part + QLatin1Char(';');
    }
    if (!shown)
        text += QString::number(column) + QLatin1Char(';');
    ini.setValue(key, text);
}

QList<QAction *> myTreeClipList::get_search_actions() const
{
    return search_actions;
}

QList<QAction *> myTreeClipList::get_column_actions() const
{
    return column_actions;
}

// The item and each of its ancestors count once, so a top-level item is level 1 and a null item is
// level 0.
int myTreeClipList::get_item_level(QTreeWidgetItem *item)
{
    int level = 0;
    for (QTreeWidgetItem *i = item; i != nullptr; i = i->parent())
        ++level;
    return level > kDeepestLevel ? 0 : level;
}

int myTreeClipList::get_last_visible_column(int n) const
{
    // Returns the nearest visible column to the left of n, or -1 when every one of them is hidden.
    for (int c = n - 1; c >= 0; --c) {
        if (!isColumnHidden(c))
            return c;
    }
    return -1;
}

void myTreeClipList::my_on_list_edit_changed(QString text)
{
    // indexIn searches anywhere in the text, so "abc" finds "xabcx". An empty filter matches every
    // row.
    const QRegExp pattern(text, Qt::CaseInsensitive, QRegExp::Wildcard);
    // The typed text is read as a duration limit, for example "0:45:0" gives 2700 seconds.
    const qint64 limit = duration_search ? durationOf(text.split(QLatin1Char(':'))) : 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        item->setHidden(true);
        if (duration_search) {
            const QStringList parts =
                item->text(search_column).replace(QLatin1Char(';'), QLatin1Char(':')).split(QLatin1Char(':'));
            const qint64 duration = parts.size() == 3 ? durationOf(parts) : 0;
            if (duration <= limit)
                item->setHidden(false);
            continue;
        }
        if (pattern.indexIn(item->text(search_column)) >= 0) {
            item->setHidden(false);
            continue;
        }
        // A row also shows when one of its direct children matches. Deeper items are not searched,
        // and the children's own hidden state is left alone.
        for (int c = 0; c < item->childCount(); ++c) {
            if (pattern.indexIn(item->child(c)->text(search_column)) >= 0) {
                item->setHidden(false);
                break;
            }
        }
    }
}

void myTreeClipList::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    fitColumnsLater();
}

void myTreeClipList::fitColumnsLater()
{
    // Many signals in one event loop pass thus lead to a single fitColumns.
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, &myTreeClipList::fitColumns);
}

void myTreeClipList::fitColumns()
{
    m_fitPending = false;
    QHeaderView *head = header();
    QList<int> shown;
    // Columns are collected in the order they appear on screen, not in model order.
    for (int place = 0; place < head->count(); ++place) {
        const int column = head->logicalIndex(place);
        if (!head->isSectionHidden(column))
            shown.append(column);
    }
    if (!isVisible() || shown.size() < 2)
        return;
    const auto contents = [this, head](int column) {
        // A column needs the larger of its cells' widths and its header's.
        return qMax(sizeHintForColumn(column), head->sectionSizeHint(column));
    };
    // Room is the viewport width, less what the last shown column needs, less the current widths
    // of the rest. For example, 800 − 200 − (150 + 250) leaves 200. The last column is only
    // reserved for and is never resized here.
    int room = viewport()->width() - contents(shown.takeLast());
    for (int column : shown)
        room -= head->sectionSize(column);
    // Columns are grown left to right until room runs out. With 200 of room, a column lacking 120
    // gets 120, and the next, lacking 100, gets 80.
    for (int column : shown) {
        const int lacking = contents(column) - head->sectionSize(column);
        if (lacking <= 0 || room <= 0)
            continue;
        const int grown = qMin(lacking, room);
        head->resizeSection(column, head->sectionSize(column) + grown);
        room -= grown;
    }
}

void myTreeClipList::showEvent(QShowEvent *event)
{
    QTreeWidget::showEvent(event);
    fitColumnsLater();
    if (menu_built)
        return;
    QTreeWidgetItem *head = headerItem();
    search_group = new QActionGroup(this);
    search_group->setExclusive(true);
    // Column actions leave out column 0 and the name columns, while every column gets a search
    // action. The search actions share an exclusive group, so one is checked at a time.
    for (int i = 0; i < head->columnCount(); ++i) {
        const QString title = head->text(i);
        if (i != 0 && !isNameColumn(title)) {
            QAction *action = new QAction(title, this);
            action->setData(i);
            action->setCheckable(true);
            // The check follows the hidden state at first show, so set_column_display has to come
            // before that show for the menu to agree with it.
            action->setChecked(!header()->isSectionHidden(i));
            connect(action, &QAction::triggered, this, &myTreeClipList::myon_action_column_triggered);
            column_actions.append(action);
        }
        QAction *search = new QAction(title, this);
        search->setData(i);
        search->setCheckable(true);
        search->setChecked(i == search_column);
        search_actions.append(search);
        search_group->addAction(search);
    }
    connect(search_group, &QActionGroup::triggered, this, &myTreeClipList::myon_action_column_search_triggered);
    header_menu = new QMenu(this);
    header_menu->addActions(column_actions);
    menu_built = true;
}

void myTreeClipList::myon_custom_menu_requested(QPoint position)
{
    // Until the first show no menu exists, so a right click on the header does nothing.
    if (header_menu != nullptr)
        header_menu->exec(mapToGlobal(position));
}

void myTreeClipList::myon_action_column_triggered(bool bChecked)
{
    QAction *action = qobject_cast<QAction *>(sender());
    if (action == nullptr)
        return;
    const int column = action->data().toInt();
    if (column <= 0)
        return; // the names column is never hidden
    if (bChecked) {
        setColumnHidden(column, false);
        emit save_display_column(true, column);
        // With stretching off, the newly shown column and the visible one to its left are sized to
        // their contents. Stretching is then turned back on.
        header()->setStretchLastSection(false);
        resizeColumnToContents(column);
        const int before = get_last_visible_column(column);
        if (before >= 0)
            resizeColumnToContents(before);
        header()->setStretchLastSection(true);
    } else {
        setColumnHidden(column, true);
        emit save_display_column(false, column);
    }
}

void myTreeClipList::myon_action_column_search_triggered(QAction *action)
{
    search_column = action->data().toInt();
    emit update_column_number();
}

void myTreeClipList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this) {
        setDragDropMode(QAbstractItemView::InternalMove);
        // The level of the item under the cursor decides where drops are allowed. Only the parents
        // of items at that level accept drops, so an internal move keeps an item at its depth.
        const int level = get_item_level(itemAt(event->pos()));
        const Qt::ItemFlags base =
            Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
        // The root accepts drops only for a top-level item, letting top-level rows be reordered.
        invisibleRootItem()->setFlags(level == 1 ? base | Qt::ItemIsDropEnabled : base);
        setFlagsBelow(invisibleRootItem(), 1, level - 1);
    } else {
        // Drags from elsewhere are offered as copies.
        setDragDropMode(QAbstractItemView::DragDrop);
        event->setDropAction(Qt::CopyAction);
    }
    QTreeWidget::dragEnterEvent(event);
    emit drag_enter_event(event);
}

void myTreeClipList::dropEvent(QDropEvent *event)
{
    QTreeWidget::dropEvent(event);
}

bool myTreeClipList::dropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data, Qt::DropAction action)
{
    Q_UNUSED(parent);
    bool result = true;
    // Only a copy inserts anything, and always at top level, whatever parent the drop aimed at.
    // Any other action inserts nothing here but still returns true.
    if (action == Qt::CopyAction)
        result = QTreeWidget::dropMimeData(nullptr, index, data, action);
    // drop_processed is sent on every call, whatever the action and the result.
    emit drop_processed();
    return result;
}
