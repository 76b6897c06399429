// Keyboard focus in the window: Tab goes from control to control on every
// page and never stops where nothing can be done.
#include "mainwindow_fixture.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QToolBox>

namespace {

class Focus : public MainWindowTest
{};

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

} // namespace
