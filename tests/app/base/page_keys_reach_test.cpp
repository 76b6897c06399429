// Which pages of a tool box the page keys open, and in which window they
// act: a disabled page is passed over as a tab widget passes over a
// disabled tab, and the keys pressed in a dialog above the box's window are
// the dialog's.
#include "app/base/page_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolBox>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>

namespace {

constexpr int kPages = 4;

// A page key as the user presses it.
struct PageKey {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const PageKey kCtrlTab{"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier};
const PageKey kCtrlShiftTab{"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier};
const PageKey kCtrlPgDown{"Ctrl+PgDown", Qt::Key_PageDown, Qt::ControlModifier};
const PageKey kCtrlPgUp{"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier};

void press(QWidget *widget, const PageKey &key)
{
    QTest::keyClick(widget, key.key, key.modifiers);
}

// A window of a tool box of four pages, a field on each, their keys
// reachable.
class BoxWindow
{
public:
    BoxWindow()
    {
        auto *layout = new QVBoxLayout(&m_window);
        m_box = new QToolBox(&m_window);
        for (int i = 0; i < kPages; ++i) {
            m_fields.push_back(new QLineEdit);
            m_box->addItem(m_fields.back(), QStringLiteral("Page %1").arg(i));
        }
        layout->addWidget(m_box);
        reachPagesByKeyboard(m_box);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
    }

    QWidget &window() { return m_window; }
    QToolBox *box() const { return m_box; }
    QLineEdit *field(int page) const { return m_fields.at(static_cast<size_t>(page)); }

private:
    QWidget m_window;
    QToolBox *m_box = nullptr;
    std::vector<QLineEdit *> m_fields;
};

// The page keys from a field of the page shown pass over every disabled
// page, going round from the last to the first and back; with no other
// page enabled they stay where they are.
TEST(PageKeysReach, DisabledPagesArePassedOver)
{
    const struct {
        const char *what;
        PageKey key;
        int from;
        std::vector<int> disabled;
        int opened;
    } cases[] = {
        {"over the next page", kCtrlTab, 0, {1}, 2},
        {"over two", kCtrlPgDown, 0, {1, 2}, 3},
        {"over the page before", kCtrlShiftTab, 2, {1}, 0},
        {"round over the last page", kCtrlPgUp, 0, {3}, 2},
        {"round over the first page", kCtrlTab, 3, {0}, 1},
        {"with every other page disabled", kCtrlTab, 2, {0, 1, 3}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key.name) + " " + c.what);
        BoxWindow w;
        w.box()->setCurrentIndex(c.from);
        for (const int page : c.disabled)
            w.box()->setItemEnabled(page, false);
        w.field(c.from)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w.field(c.from));
        press(w.field(c.from), c.key);
        EXPECT_EQ(w.box()->currentIndex(), c.opened);
    }
}

// A modal dialog above the window (a question, a properties dialog) keeps
// its keys: Ctrl+Tab and Ctrl+Shift+Tab in a field of the dialog switch the
// dialog's own tabs, Ctrl+PgDown, which its tabs do not take, does nothing,
// and the window's page stays as it was.
TEST(PageKeysReach, KeysInAModalDialogStayInTheDialog)
{
    const struct {
        PageKey key;
        int tab; // the dialog's, afterwards
    } cases[] = {{kCtrlTab, 1}, {kCtrlShiftTab, 1}, {kCtrlPgDown, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.name);
        BoxWindow w;
        w.box()->setCurrentIndex(1);
        w.field(1)->setFocus(Qt::TabFocusReason);
        QDialog dialog(&w.window());
        dialog.setModal(true);
        auto *tabs = new QTabWidget(&dialog);
        auto *field = new QLineEdit;
        tabs->addTab(field, QStringLiteral("General"));
        tabs->addTab(new QLineEdit, QStringLiteral("Certificates"));
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(tabs);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        field->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), field);

        press(field, c.key);
        EXPECT_EQ(tabs->currentIndex(), c.tab);
        EXPECT_EQ(w.box()->currentIndex(), 1);
        EXPECT_TRUE(dialog.isAncestorOf(QApplication::focusWidget()));
    }
}

} // namespace
