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
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::FocusOut:
            if (byKeyboard(static_cast<QFocusEvent *>(event)->reason())
                && (!widget->isVisible() || !widget->isEnabled()))
                keepOnThePage(widget);
            break;
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (byKeyboard(reason) || reason == Qt::ShortcutFocusReason)
                scrollIntoView(widget);
            break;
        }
        case QEvent::EnabledChange:
        case QEvent::Show:
            if (widget == m_parked)
                giveBack();
            break;
        default: break;
        }
        return false;
    }

private:
    // Qt moves the focus from a control it hides or disables as Tab would,
    // to the next control that takes it: OK, or a button further on in the
    // page, which the page's scroll area then brings into view. It goes to
    // the control's page instead, as the program's own move; the move Qt was
    // making is then not finished, and the scroll areas of both stay where
    // they are until the program's work in hand is done.
    void keepOnThePage(QWidget *gone)
    {
        QWidget *place = focusPlaceFor(gone);
        auto *hold = new ScrollHold(place, {gone, place});
        m_parked = gone;
        m_parkedOn = place;
        place->setFocus(Qt::OtherFocusReason);
        // A stack hides the page it shows before it shows the next one.
        QPointer<QWidget> stack(currentPageOf(place) ? place : nullptr);
        QTimer::singleShot(0, hold, [this, hold, stack] {
            QWidget *page = stack ? currentPageOf(stack) : nullptr;
            if (page && QApplication::focusWidget() == stack) {
                m_parkedOn = page;
                page->setFocus(Qt::OtherFocusReason);
            }
            hold->deleteLater();
        });
    }

    // A control that had the focus when the program took it away (Refresh
    // while it runs) has it back once it can take it again, if its window's
    // focus is still where the program put it (a box the work showed in the
    // meantime is a window of its own): the user loses their place neither
    // to the page nor to a scroll.
    void giveBack()
    {
        QWidget *control = m_parked;
        if (!control->isVisible() || !control->isEnabled() || !m_parkedOn
            || control->window()->focusWidget() != m_parkedOn)
            return;
        m_parked = nullptr;
        control->setFocus(Qt::OtherFocusReason);
    }

    // The control the program last took the focus from, and where it put
    // the focus instead.
    QPointer<QWidget> m_parked;
    QPointer<QWidget> m_parkedOn;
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
