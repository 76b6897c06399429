// The focus the program takes from a control it disables, and gives back.
#include "app/base/focus_in_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A control disabled while it has the focus (a button that waits for its
// work) leaves the focus on its page and has it back when it is enabled
// again, unless the focus moved in the meantime: then it stays where the
// user put it.
TEST(FocusInView, ADisabledControlHasTheFocusBackOnlyWhereTheProgramLeftIt)
{
    keepFocusInView();
    struct Case {
        const char *name;
        bool userMovesOn;
    };
    const Case cases[] = {
        {"the focus stayed on the page", false},
        {"the user went on to another field", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *area = new QScrollArea(&window);
        auto *page = new QWidget;
        auto *control = new QPushButton("Refresh", page);
        auto *other = new QLineEdit(page);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(control);
        pageLayout->addWidget(other);
        area->setWidget(page);
        area->setWidgetResizable(true);
        auto *ok = new QPushButton("OK", &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(area);
        layout->addWidget(ok);
        window.show();
        QApplication::setActiveWindow(&window);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control);

        control->setEnabled(false);
        EXPECT_EQ(QApplication::focusWidget(), page);
        if (c.userMovesOn)
            other->setFocus(Qt::MouseFocusReason);
        control->setEnabled(true);
        QWidget *expected = c.userMovesOn ? static_cast<QWidget *>(other) : control;
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

} // namespace
