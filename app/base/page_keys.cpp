#include "app/base/page_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>

#include <functional>

namespace {

// The page buttons of `box`, one per page in the order of its pages; none
// when they cannot be told. Qt has no public way to them (a tool box opens
// its pages through its own interface, but Tab stops at its buttons only
// once they take the focus, and the focus goes to the opened page's button):
// this is the one place that relies on how Qt makes them, each a button of
// the box in the box's own layout, in the order of the pages and showing its
// page's text. Should Qt make them otherwise, none are found, the keys still
// open the pages, and the page keys' test fails.
QList<QAbstractButton *> pageButtons(QToolBox *box)
{
    QList<QAbstractButton *> buttons;
    for (int i = 0; box->layout() && i < box->layout()->count(); ++i) {
        auto *button = qobject_cast<QAbstractButton *>(box->layout()->itemAt(i)->widget());
        if (button && button->parentWidget() == box)
            buttons.append(button);
    }
    if (buttons.size() != box->count())
        return {};
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->text() != box->itemText(i))
            return {};
    }
    return buttons;
}

// +1 for the next page, -1 for the one before, 0 for any other key.
int pageStep(const QKeyEvent *key)
{
    if (!(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
        return 0;
    switch (key->key()) {
    case Qt::Key_Tab: return key->modifiers() & Qt::ShiftModifier ? -1 : 1;
    case Qt::Key_Backtab:
    case Qt::Key_PageUp: return -1;
    case Qt::Key_PageDown: return 1;
    default: return 0;
    }
}

// The page `step` away from `current` among `count` that `enabled` allows,
// from the last on to the first and back, but for a held key, which stops
// at either end, as a tab widget does; -1 for none.
int nextPage(int count, int current, int step, bool held, const std::function<bool(int)> &enabled)
{
    for (int page = current, tried = 1; tried < count; ++tried) {
        page += step;
        if (page < 0 || page >= count) {
            if (held)
                return -1;
            page = page < 0 ? count - 1 : 0;
        }
        if (enabled(page))
            return page;
    }
    return -1;
}

// The innermost tab widget of more than one page that holds `widget`
// within `box`; null when there is none.
QTabWidget *tabsHolding(QWidget *widget, QToolBox *box)
{
    for (QWidget *up = widget; up && up != box; up = up->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(up);
        if (tabs && tabs->count() > 1)
            return tabs;
    }
    return nullptr;
}

class PageKeys : public QObject
{
public:
    explicit PageKeys(QToolBox *box) : QObject(box), m_box(box) {}

protected:
    // The page keys go to the pages before the field in focus sees them: a
    // list or a number field would take them as keys of its own (a combo
    // box takes Ctrl+Tab as a letter to look for), and the keyboard would
    // have no way on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        const int step = pageStep(key);
        if (step == 0 || widget->window() != m_box->window())
            return false;
        const bool held = key->isAutoRepeat();
        if (QTabWidget *tabs = m_box->isAncestorOf(widget) ? tabsHolding(widget, m_box) : nullptr) {
            const int page = nextPage(tabs->count(), tabs->currentIndex(), step, held,
                                      [tabs](int i) { return tabs->isTabEnabled(i); });
            if (page >= 0)
                openTab(tabs, page);
        } else {
            const int page = nextPage(m_box->count(), m_box->currentIndex(), step, held,
                                      [this](int i) { return m_box->isItemEnabled(i); });
            if (page >= 0)
                open(page);
        }
        return true;
    }

private:
    // The focus on a page button or inside the page left goes to the
    // button of the page opened, which the screen shows, before the page
    // left hides it; Tab goes on from there into the page. Focus anywhere
    // else (OK) stays where it is.
    void open(int page)
    {
        QWidget *focus = QApplication::focusWidget();
        QAbstractButton *button = focus && m_box->isAncestorOf(focus) ? pageButtons(m_box).value(page) : nullptr;
        if (button)
            button->setFocus(Qt::TabFocusReason);
        m_box->setCurrentIndex(page);
    }

    // The same within a tab widget: the focus inside the tab left goes to
    // the tab bar.
    static void openTab(QTabWidget *tabs, int page)
    {
        QWidget *focus = QApplication::focusWidget();
        QWidget *shown = tabs->currentWidget();
        if (focus && shown && shown->isAncestorOf(focus))
            tabs->tabBar()->setFocus(Qt::TabFocusReason);
        tabs->setCurrentIndex(page);
    }

    QToolBox *m_box;
};

} // namespace

void reachPagesByKeyboard(QToolBox *box)
{
    // Tab reaches them; a click on one takes the focus from nowhere.
    for (QAbstractButton *button : pageButtons(box))
        button->setFocusPolicy(Qt::TabFocus);
    if (qApp)
        qApp->installEventFilter(new PageKeys(box));
}
