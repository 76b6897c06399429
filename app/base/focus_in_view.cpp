#include "app/base/focus_in_view.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace {

// Room left around a control brought into view, as Qt leaves when
// Tab moves inside an area.
const int kMargin = 50;

bool byKeyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

class KeyboardFocusInView : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()
            && byKeyboard(static_cast<QFocusEvent *>(event)->reason()))
            scrollIntoView(static_cast<QWidget *>(watched));
        return false;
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
