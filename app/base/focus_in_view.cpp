#include "app/base/focus_in_view.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBox>
#include <QWidget>

namespace {

// Room left around a control brought into view, as Qt leaves when
// Tab moves inside an area.
const int kMargin = 50;

bool byKeyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

// A page: what a scroll area shows, or one page of a stack of them (the
// tabs of a tab widget).
bool isPage(const QWidget *widget)
{
    const QWidget *up = widget->parentWidget();
    if (qobject_cast<const QStackedWidget *>(up))
        return true;
    const QScrollArea *area = up ? qobject_cast<const QScrollArea *>(up->parentWidget()) : nullptr;
    return area && area->widget() == widget;
}

// The page a stack of pages shows; null for anything else.
QWidget *currentPageOf(QWidget *widget)
{
    if (auto *box = qobject_cast<QToolBox *>(widget))
        return box->currentWidget();
    if (auto *tabs = qobject_cast<QTabWidget *>(widget))
        return tabs->currentWidget();
    if (auto *stack = qobject_cast<QStackedWidget *>(widget))
        return stack->currentWidget();
    return nullptr;
}

// Where the focus goes from a control the program hid or disabled: its page
// while that is shown, else the stack of pages that showed it (once it shows
// the page that takes its place), else its window.
QWidget *focusPlaceFor(QWidget *gone)
{
    for (QWidget *up = gone->parentWidget(); up; up = up->parentWidget()) {
        if (up->isVisible() && (isPage(up) || currentPageOf(up) || up->isWindow()))
            return up;
    }
    return gone->window();
}

// Every scroll area that holds one of the widgets keeps where it is while
// the object lives.
class ScrollHold : public QObject
{
public:
    ScrollHold(QObject *parent, std::initializer_list<QWidget *> widgets) : QObject(parent)
    {
        for (QWidget *widget : widgets) {
            for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
                auto *area = qobject_cast<QScrollArea *>(up);
                if (area && area->widget() && area->widget()->isAncestorOf(widget)) {
                    hold(area->verticalScrollBar());
                    hold(area->horizontalScrollBar());
                }
            }
        }
    }

private:
    void hold(QScrollBar *bar)
    {
        const int kept = bar->value();
        connect(bar, &QScrollBar::valueChanged, this, [bar, kept](int value) {
            if (value != kept)
                bar->setValue(kept);
        });
    }
};

class KeyboardFocusInView : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType() || (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut))
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (event->type() == QEvent::FocusOut && byKeyboard(reason) && (!widget->isVisible() || !widget->isEnabled()))
            keepOnThePage(widget);
        else if (event->type() == QEvent::FocusIn && (byKeyboard(reason) || reason == Qt::ShortcutFocusReason))
            scrollIntoView(widget);
        return false;
    }

private:
    // Qt moves the focus from a control it hides or disables as Tab would,
    // to the next control that takes it: OK, or a button further on in the
    // page, which the page's scroll area then brings into view. It goes to
    // the control's page instead, as the program's own move; the move Qt was
    // making is then not finished, and the scroll areas of both stay where
    // they are until the program's work in hand is done.
    static void keepOnThePage(QWidget *gone)
    {
        QWidget *place = focusPlaceFor(gone);
        auto *hold = new ScrollHold(place, {gone, place});
        place->setFocus(Qt::OtherFocusReason);
        // A stack hides the page it shows before it shows the next one.
        QPointer<QWidget> stack(currentPageOf(place) ? place : nullptr);
        QTimer::singleShot(0, hold, [hold, stack] {
            QWidget *page = stack ? currentPageOf(stack) : nullptr;
            if (page && QApplication::focusWidget() == stack)
                page->setFocus(Qt::OtherFocusReason);
            hold->deleteLater();
        });
    }
};

} // namespace

void scrollIntoView(QWidget *widget)
{
    if (!widget)
        return;
    // Each area shows the control within what it shows itself, so the next
    // one out has the control's place as it is now.
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (area && area->widget() && area->widget()->isAncestorOf(widget))
            area->ensureWidgetVisible(widget, kMargin, kMargin);
    }
}

void keepFocusInView()
{
    static QPointer<QCoreApplication> installedIn;
    if (!qApp || installedIn == qApp)
        return;
    installedIn = qApp;
    qApp->installEventFilter(new KeyboardFocusInView(qApp));
}
