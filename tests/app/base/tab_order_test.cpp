// Tab through a window in the order its layouts show it, whatever order its
// widgets were made in, and a page added to a tab widget later in its place.
#include "app/base/tab_order.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// From the focus round the window with `key`: the names of the stops, until
// the focus is back where it was.
QStringList walk(Qt::Key key)
{
    QWidget *start = QApplication::focusWidget();
    QStringList way;
    for (int i = 0; i < 20 && (way.isEmpty() || QApplication::focusWidget() != start); ++i) {
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        way << QApplication::focusWidget()->objectName();
    }
    return way;
}

TEST(TabOrder, TabFollowsTheLayoutsAndAPageAddedLater)
{
    QWidget window;
    auto *grid = new QGridLayout(&window);
    // Made in another order than the screen shows them.
    auto *first = new QPushButton("First", &window);
    auto *ok = new QPushButton("OK", &window);
    auto *tabs = new QTabWidget(&window);
    auto *spin = new QSpinBox(&window);
    auto *combo = new QComboBox(&window);
    auto *edit = new QLineEdit(&window);
    ok->setObjectName("ok");
    spin->setObjectName("spin");
    combo->setObjectName("combo");
    edit->setObjectName("edit");
    first->setObjectName("first");
    grid->addWidget(first, 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(combo, 1, 0);
    grid->addWidget(spin, 1, 1);
    grid->addWidget(tabs, 2, 0, 1, 2);
    grid->addWidget(ok, 3, 1);
    auto *one = new QWidget;
    new QVBoxLayout(one);
    one->layout()->addWidget(new QLineEdit(one));
    one->findChild<QLineEdit *>()->setObjectName("inFirstTab");
    tabs->addTab(one, "One");
    keepTabInScreenOrder(&window);

    // A page made apart, as the window's pages are, and added later.
    auto *two = new QWidget;
    new QVBoxLayout(two);
    two->layout()->addWidget(new QLineEdit(two));
    two->findChild<QLineEdit *>()->setObjectName("inSecondTab");
    tabs->addTab(two, "Two");
    tabs->setCurrentIndex(1);
    QApplication::processEvents();

    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(walk(Qt::Key_Tab).join(' ').toStdString(), "edit combo spin qt_tabwidget_tabbar inSecondTab ok first");
    EXPECT_EQ(walk(Qt::Key_Backtab).join(' ').toStdString(),
              "ok inSecondTab qt_tabwidget_tabbar spin combo edit first");
}

} // namespace
