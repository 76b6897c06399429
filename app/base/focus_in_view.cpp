#include "app/base/focus_in_view.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace {

// Room left around a control brought into view, as Qt leaves when
// Tab moves inside an area.
const int kMargin = 50;

// Moves a scroll bar the least that shows [low, high] of the content in a
// viewport of `length`: a part longer than the viewport is centred.
void showSpan(QScrollBar *bar, int low, int high, int length)
{
    const int shownLow = bar->value();
    const int shownHigh = shownLow + length - 1;
    if (low >= shownLow && high <= shownHigh)
        return;
    const int widerLow = low - kMargin;
    const int widerHigh = high + kMargin;
    if (widerHigh - widerLow + 1 > length)
        bar->setValue((low + high) / 2 - length / 2);
    else if (widerHigh > shownHigh)
        bar->setValue(widerHigh - length + 1);
    else
        bar->setValue(widerLow);
}

} // namespace

void scrollIntoView(QWidget *widget)
{
    if (!widget)
        return;
    // The part still to be shown, in the coordinates of `inside`.
    QWidget *inside = widget;
    QRect part = widget->rect();
    for (QWidget *up = widget->parentWidget(); up && !part.isEmpty(); up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        QWidget *content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(inside))
            continue;
        const QRect wanted(inside->mapTo(content, part.topLeft()), part.size());
        const QSize room = area->viewport()->size();
        showSpan(area->horizontalScrollBar(), wanted.left(), wanted.right(), room.width());
        showSpan(area->verticalScrollBar(), wanted.top(), wanted.bottom(), room.height());
        // What this area shows of it is what the next one out has to show.
        const QRect shown(content->mapFrom(area->viewport(), QPoint(0, 0)), room);
        part = wanted.intersected(shown);
        inside = content;
    }
}

void keepFocusInView()
{
    static QPointer<QCoreApplication> connectedTo;
    if (!qApp || connectedTo == qApp)
        return;
    connectedTo = qApp;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) { scrollIntoView(now); });
}
