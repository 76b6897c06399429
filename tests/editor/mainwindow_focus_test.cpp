// Keyboard focus in the window: Tab goes from control to control on every
// page, never stops where nothing can be done, and never acts out of view.
#include "mainwindow_fixture.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSize>
#include <QTabBar>
#include <QTest>
#include <QToolBox>

#include <algorithm>

namespace {

class Focus : public MainWindowTest
{
protected:
    // The window shown with the keyboard, of `size` unless empty, with the
    // KDM and colour pages alive.
    void showEveryPage(const QSize &size = QSize())
    {
        ASSERT_TRUE(start(QString(), outputPath()));
        if (!size.isEmpty())
            window->resize(size);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        child<QAbstractButton>(window.get(), "cbEncryp")->click();
        child<QAbstractButton>(window.get(), "cbColorFilter")->click();
    }
};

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
    ASSERT_NO_FATAL_FAILURE(showEveryPage());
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
    ASSERT_NO_FATAL_FAILURE(showEveryPage(QSize(760, 420)));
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

// What a user acts on: buttons, fields, lists, sliders and the tabs of a
// tab widget (not the scroll buttons a tab bar shows when its tabs do not
// fit, nor a scroll bar).
bool isControl(const QWidget *widget)
{
    const QWidget *up = widget->parentWidget();
    if (qobject_cast<const QAbstractButton *>(widget))
        return !qobject_cast<const QTabBar *>(up);
    if (qobject_cast<const QLineEdit *>(widget))
        return !qobject_cast<const QAbstractSpinBox *>(up) && !qobject_cast<const QComboBox *>(up);
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget)
           || (qobject_cast<const QAbstractItemView *>(widget) && !qobject_cast<const QHeaderView *>(widget))
           || qobject_cast<const QTabBar *>(widget)
           || (qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget));
}

// With the keyboard alone, from Cancel on: Tab stops at each page button
// of the tool box, and Space there opens its page; Tab then stops at every
// control the user sees there, and the arrow keys on the tabs of a tab
// widget show each tab in turn, whose controls Tab reaches too; of a group
// of radio buttons, one takes Tab and the arrow keys choose.
TEST_F(Focus, TabAndSpaceReachEveryControlOfEveryPage)
{
    ASSERT_NO_FATAL_FAILURE(showEveryPage());
    auto *pages = child<QToolBox>(window.get(), "toolBox");
    auto *cancel = child<QWidget>(window.get(), "pbCancel");
    QSet<int> opened = {pages->currentIndex()};
    QMap<QTabBar *, QSet<int>> tabsShown;
    QSet<QWidget *> seen;
    QSet<QWidget *> reached;
    QStringList order;
    const auto look = [&] {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (isControl(widget) && widget->isVisible() && widget->isEnabled())
                seen << widget;
        }
    };
    const auto allShown = [&] {
        for (auto it = tabsShown.begin(); it != tabsShown.end(); ++it) {
            if (it.value().size() < it.key()->count())
                return false;
        }
        return opened.size() == pages->count();
    };
    look();
    cancel->setFocus();
    // A page made apart and added to a tab widget takes its place among
    // the Tab stops once the program's work in hand is done, which these
    // keys do not wait for: what a change shows is gone through when Tab has
    // come round to Cancel twice, and only then is the next page or tab
    // shown.
    int roundsSinceChange = 0;
    const int kRounds = 2;
    const int kMaxStops = 5000;
    for (int i = 0; i < kMaxStops && !(allShown() && roundsSinceChange >= kRounds); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr);
        if (stop == cancel)
            ++roundsSinceChange;
        reached << stop;
        order << QString::fromLatin1(stop->metaObject()->className()) + " " + stop->objectName();
        auto *button = qobject_cast<QAbstractButton *>(stop);
        if (button && button->parentWidget() == pages) {
            const int page = [&] {
                for (int p = 0; p < pages->count(); ++p) {
                    if (pages->itemText(p) == button->text())
                        return p;
                }
                return -1;
            }();
            if (!opened.contains(page) && roundsSinceChange >= kRounds) {
                QTest::keyClick(stop, Qt::Key_Space);
                EXPECT_EQ(pages->currentIndex(), page) << button->text().toStdString();
                EXPECT_EQ(QApplication::focusWidget(), stop) << "the page button lost the focus";
                opened << page;
                roundsSinceChange = 0;
                look();
            }
        }
        if (auto *tabs = qobject_cast<QTabBar *>(stop)) {
            QSet<int> &shown = tabsShown[tabs];
            if (shown.contains(tabs->currentIndex()) && shown.size() < tabs->count() && roundsSinceChange >= kRounds) {
                QTest::keyClick(stop, Qt::Key_Right);
                roundsSinceChange = 0;
                look();
            }
            shown << tabs->currentIndex();
        }
    }
    EXPECT_EQ(opened.size(), pages->count()) << "not every page was opened";
    QStringList missed;
    for (QWidget *control : seen) {
        // Tab stops at one button of a group of radio buttons, and the
        // arrow keys choose among them.
        const auto *radio = qobject_cast<QRadioButton *>(control);
        const bool taken = std::any_of(reached.begin(), reached.end(), [control, radio](QWidget *stop) {
            return stop == control || control->isAncestorOf(stop)
                   || (radio && radio->autoExclusive() && qobject_cast<QRadioButton *>(stop)
                       && stop->parentWidget() == control->parentWidget());
        });
        if (!taken)
            missed << QString::fromLatin1(control->metaObject()->className()) + " " + control->objectName();
    }
    EXPECT_EQ(missed.join(", ").toStdString(), "") << order.join(", ").toStdString();
}

} // namespace
