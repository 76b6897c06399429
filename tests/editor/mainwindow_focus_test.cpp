// Keyboard focus in the window: Tab goes from control to control on every
// page, never stops where nothing can be done, and never acts out of view.
#include "mainwindow_fixture.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBox>

namespace {

class Focus : public MainWindowTest
{};

// Where `widget` is hidden by a scroll area that holds it: empty when every
// such area shows as much of it as its viewport can hold.
QString outOfView(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        QWidget *viewport = area->viewport();
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        const QRect room = viewport->rect();
        const bool fits = shown.width() <= room.width() && shown.height() <= room.height();
        if (fits ? !room.contains(shown) : !room.intersects(shown))
            return QStringLiteral("%1 at %2,%3 in a %4x%5 view of %6")
                .arg(widget->objectName())
                .arg(shown.x())
                .arg(shown.y())
                .arg(room.width())
                .arg(room.height())
                .arg(area->objectName());
    }
    return QString();
}

// From Cancel round to Cancel, on every page (with the KDM and colour pages
// alive): each Tab stop is a control, none the area a page scrolls in.
TEST_F(Focus, TabStopsOnlyAtControls)
{
    ASSERT_TRUE(start(QString(), outputPath()));
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    child<QAbstractButton>(window.get(), "cbEncryp")->click();
    child<QAbstractButton>(window.get(), "cbColorFilter")->click();
    auto *pages = child<QToolBox>(window.get(), "toolBox");
    auto *cancel = child<QWidget>(window.get(), "pbCancel");
    const int kMaxStops = 100;
    for (int page = 0; page < pages->count(); ++page) {
        SCOPED_TRACE(pages->itemText(page).toStdString());
        pages->setCurrentIndex(page);
        cancel->setFocus();
        QStringList stops;
        for (int i = 0; i < kMaxStops && (stops.isEmpty() || QApplication::focusWidget() != cancel); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *stop = QApplication::focusWidget();
            ASSERT_NE(stop, nullptr);
            stops << QString::fromLatin1(stop->metaObject()->className()) + " " + stop->objectName();
            EXPECT_EQ(qobject_cast<QScrollArea *>(stop), nullptr) << stops.join(", ").toStdString();
        }
        EXPECT_EQ(QApplication::focusWidget(), cancel) << stops.join(", ").toStdString();
    }
}

// On a window too small for its pages, each page scrolled to its end (the
// colour page's own area as well): Tab from Cancel and every Tab after it
// land on a control the user can see.
TEST_F(Focus, EveryTabStopIsScrolledIntoView)
{
    ASSERT_TRUE(start(QString(), outputPath()));
    window->resize(760, 420);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    child<QAbstractButton>(window.get(), "cbEncryp")->click();
    child<QAbstractButton>(window.get(), "cbColorFilter")->click();
    auto *pages = child<QToolBox>(window.get(), "toolBox");
    auto *cancel = child<QWidget>(window.get(), "pbCancel");
    const int kMaxStops = 100;
    int pagesThatScroll = 0;
    for (int page = 0; page < pages->count(); ++page) {
        SCOPED_TRACE(pages->itemText(page).toStdString());
        pages->setCurrentIndex(page);
        QApplication::processEvents();
        bool scrolls = false;
        for (QScrollArea *area : pages->currentWidget()->window()->findChildren<QScrollArea *>()) {
            if (area->isVisible() && area->verticalScrollBar()->maximum() > 0) {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                scrolls = true;
            }
        }
        pagesThatScroll += scrolls ? 1 : 0;
        cancel->setFocus();
        for (int i = 0; i < kMaxStops; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *stop = QApplication::focusWidget();
            ASSERT_NE(stop, nullptr);
            if (stop == cancel)
                break;
            EXPECT_EQ(outOfView(stop).toStdString(), "") << "Tab stop " << i + 1;
        }
    }
    EXPECT_GE(pagesThatScroll, 5) << "the window is not small enough for its pages";
}

} // namespace
