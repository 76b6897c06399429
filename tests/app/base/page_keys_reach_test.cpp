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

#include <vector>

namespace {

constexpr int kPages = 4;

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
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from;
        std::vector<int> disabled;
        int opened;
    } cases[] = {
        {"Ctrl+Tab over the next page", Qt::Key_Tab, Qt::ControlModifier, 0, {1}, 2},
        {"Ctrl+PgDown over two", Qt::Key_PageDown, Qt::ControlModifier, 0, {1, 2}, 3},
        {"Ctrl+Shift+Tab over the page before", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2, {1}, 0},
        {"Ctrl+PgUp round over the last page", Qt::Key_PageUp, Qt::ControlModifier, 0, {3}, 2},
        {"Ctrl+Tab round over the first page", Qt::Key_Tab, Qt::ControlModifier, 3, {0}, 1},
        {"Ctrl+Tab with every other page disabled", Qt::Key_Tab, Qt::ControlModifier, 2, {0, 1, 3}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BoxWindow w;
        w.box()->setCurrentIndex(c.from);
        for (const int page : c.disabled)
            w.box()->setItemEnabled(page, false);
        w.field(c.from)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w.field(c.from));
        QTest::keyClick(w.field(c.from), c.key, c.modifiers);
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
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    } cases[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {"Ctrl+PgDown", Qt::Key_PageDown, Qt::ControlModifier, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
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

        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(tabs->currentIndex(), c.tab);
        EXPECT_EQ(w.box()->currentIndex(), 1);
        EXPECT_TRUE(dialog.isAncestorOf(QApplication::focusWidget()));
    }
}

} // namespace
