// The pages of a tool box within the keyboard's reach on this Qt: Tab stops
// at each page button, one per page in the order of the pages, and the page
// keys take the focus from a page's field to the button of the page they
// open. The buttons are Qt's own, found by how Qt makes them: a Qt that makes
// them otherwise fails here.
#include "app/base/page_keys.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolBox>
#include <QVBoxLayout>

namespace {

// Where the focus is: a page button by its text, another widget by its
// object name.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *button = qobject_cast<QAbstractButton *>(focus))
        return "button " + button->text();
    return focus ? focus->objectName() : QStringLiteral("none");
}

// The stops of the focus and the page open after each press of `key`, but
// for those on Qt's own unnamed widgets (a page's scroll area), until
// `count` stops are seen.
QString presses(Qt::Key key, Qt::KeyboardModifiers modifiers, QToolBox *box, int count)
{
    QStringList way;
    for (int i = 0; i < 3 * count && way.size() < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        if (!focusName().isEmpty())
            way << QStringLiteral("%1 (page %2)").arg(focusName()).arg(box->currentIndex());
    }
    return way.join(", ");
}

TEST(PageKeys, PageButtonsAreTabStopsInPageOrderAndTakeTheFocusOfThePageKeys)
{
    QWidget window;
    auto *box = new QToolBox(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(box);
    for (const char *name : {"One", "Two", "Three"}) {
        auto *page = new QWidget;
        auto *field = new QLineEdit(page);
        field->setObjectName(QStringLiteral("in %1").arg(name));
        new QVBoxLayout(page);
        page->layout()->addWidget(field);
        box->addItem(page, QLatin1String(name));
    }
    reachPagesByKeyboard(box);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    box->findChild<QLineEdit *>("in One")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(presses(Qt::Key_Tab, Qt::ControlModifier, box, 3).toStdString(),
              "button Two (page 1), button Three (page 2), button One (page 0)");
    // Tab goes from the button into its page and on to the next buttons,
    // past the fields of the pages not shown.
    EXPECT_EQ(presses(Qt::Key_Tab, Qt::NoModifier, box, 4).toStdString(),
              "in One (page 0), button Two (page 0), button Three (page 0), button One (page 0)");
    box->findChild<QLineEdit *>("in One")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(presses(Qt::Key_PageUp, Qt::ControlModifier, box, 3).toStdString(),
              "button Three (page 2), button Two (page 1), button One (page 0)");
}

} // namespace
