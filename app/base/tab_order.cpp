#include "app/base/tab_order.h"

#include <QApplication>
#include <QBoxLayout>
#include <QChildEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// A widget the focus chain places: one that takes the focus, by Tab or by
// click only (a radio button does so while another of its group holds the
// group's Tab stop, and takes that stop once it is chosen), itself or
// through another (a spin box's line edit gives it to its box, and is a
// stop on the way back to it).
bool placed(const QWidget *widget)
{
    return widget->focusPolicy() != Qt::NoFocus;
}

void appendLaidOut(QLayout *layout, QList<QWidget *> &out);

void appendItem(QLayoutItem *item, QList<QWidget *> &out)
{
    if (QWidget *widget = item->widget())
        out.append(widget);
    else if (QLayout *inner = item->layout())
        appendLaidOut(inner, out);
}

// The widgets of `layout` and of the layouts within it, row by row, and in a
// row in the order of its columns.
void appendLaidOut(QLayout *layout, QList<QWidget *> &out)
{
    struct Cell {
        int row;
        int column;
        QLayoutItem *item;
    };
    QList<Cell> cells;
    auto *grid = qobject_cast<QGridLayout *>(layout);
    auto *form = qobject_cast<QFormLayout *>(layout);
    auto *box = qobject_cast<QBoxLayout *>(layout);
    const bool reversed =
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop);
    for (int i = 0; i < layout->count(); ++i) {
        int row = reversed ? layout->count() - i : i;
        int column = 0;
        int span = 0;
        if (grid) {
            grid->getItemPosition(i, &row, &column, &span, &span);
        } else if (form) {
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(i, &row, &role);
            column = int(role);
        }
        cells.append({row, column, layout->itemAt(i)});
    }
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell &a, const Cell &b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    for (const Cell &cell : cells)
        appendItem(cell.item, out);
}

// The children of `parent` in the order the screen shows them: a tab
// widget's bar before its pages (after them for tabs at the foot or the
// right), then what its layout lays out, then the others as they were made.
// Windows of their own (a list's pop-up) are not among them.
QList<QWidget *> childrenAsShown(QWidget *parent)
{
    QList<QWidget *> order;
    auto *tabs = qobject_cast<QTabWidget *>(parent);
    const bool barFirst = tabs && (tabs->tabPosition() == QTabWidget::North || tabs->tabPosition() == QTabWidget::West);
    if (barFirst)
        order.append(tabs->tabBar());
    // Another kind of layout (a main window's) may not tell its items.
    QLayout *layout = parent->layout();
    if (qobject_cast<QGridLayout *>(layout) || qobject_cast<QFormLayout *>(layout) || qobject_cast<QBoxLayout *>(layout)
        || qobject_cast<QStackedLayout *>(layout))
        appendLaidOut(layout, order);
    for (QObject *object : parent->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !(tabs && !barFirst && child == tabs->tabBar()) && !order.contains(child))
            order.append(child);
    }
    if (tabs && !barFirst)
        order.append(tabs->tabBar());
    QList<QWidget *> shown;
    for (QWidget *child : order) {
        if (child->parentWidget() == parent && !child->isWindow() && !shown.contains(child))
            shown.append(child);
    }
    return shown;
}

void appendPlaced(QWidget *widget, QList<QWidget *> &out)
{
    if (placed(widget))
        out.append(widget);
    for (QWidget *child : childrenAsShown(widget))
        appendPlaced(child, out);
}

// Each widget comes before those inside it, as Qt's Tab expects of a
// widget whose focus goes to one inside it (a tab widget's to its bar).
void orderTabs(QWidget *window)
{
    QList<QWidget *> order;
    for (QWidget *child : childrenAsShown(window))
        appendPlaced(child, order);
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// Orders the window's Tab stops again, once the work in hand is done, each
// time a widget joins it.
class TabOrderKeeper : public QObject
{
public:
    explicit TabOrderKeeper(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ChildAdded || m_pending || !watched->isWidgetType())
            return false;
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (!child->isWidgetType() || static_cast<QWidget *>(child)->isWindow()
            || static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            orderTabs(m_window);
        });
        return false;
    }

private:
    QWidget *m_window;
    bool m_pending = false;
};

} // namespace

void keepTabInScreenOrder(QWidget *window)
{
    orderTabs(window);
    if (qApp)
        qApp->installEventFilter(new TabOrderKeeper(window));
}
