#include "app/apptheme.h"
#include "resources/lumora_resources.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace {

int ruleCount(const QString &sheet)
{
    return sheet.count(" }");
}

} // namespace

TEST(AppTheme, DarkVariantBWithHighlightTwo)
{
    AppTheme theme(qApp);
    theme.applyDarkThemeB(2);
    ASSERT_NE(theme.currentStyle, nullptr);
    EXPECT_EQ(theme.currentStyle, theme.cleanlooksStyle.data());
    EXPECT_TRUE(theme.styleSheet.startsWith("QWidget {  color: rgb(240,240,240);"));
    // The rules of the sheet, then three for the calendar pop-up and five for
    // keyboard focus.
    EXPECT_EQ(ruleCount(theme.styleSheet), 151);
    EXPECT_FALSE(theme.styleSheet.contains('\n'));
    EXPECT_TRUE(theme.styleSheet.contains("QPushButton:hover {  border: 1px solid rgb(60,180,255);"));
    EXPECT_TRUE(theme.styleSheet.contains("url(:/images/sizegrip.png)"));
    EXPECT_TRUE(theme.styleSheet.contains(
        "background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgb(70,70,70), stop: 1 rgb(51,51,51))"));
    EXPECT_EQ(theme.palette.color(QPalette::Disabled, QPalette::Window), QColor(51, 51, 51));
    EXPECT_EQ(theme.palette.color(QPalette::Inactive, QPalette::Text), QColor(240, 240, 240));
    EXPECT_EQ(theme.palette.color(QPalette::Link), QColor(60, 180, 255));
    EXPECT_EQ(theme.altPalette.color(QPalette::ButtonText), QColor(240, 240, 240));
    EXPECT_EQ(theme.palette.color(QPalette::Dark), QColor(30, 30, 30));
}

TEST(AppTheme, HighlightIndexOutsideTableKeepsPreviousColour)
{
    AppTheme theme(qApp);
    theme.applyDarkThemeB(7);
    EXPECT_EQ(theme.highlightColor, QColor(255, 255, 255));
    EXPECT_TRUE(theme.styleSheet.contains("QPushButton:hover {  border: 1px solid rgb(255,255,255);"));
    theme.setHighlightColor(4);
    theme.setHighlightColor(-1);
    EXPECT_EQ(theme.highlightColor, QColor(255, 180, 60));
}

TEST(AppTheme, VariantsDifferWhereExpected)
{
    AppTheme theme(qApp);
    theme.applyDarkThemeC(1);
    EXPECT_EQ(theme.palette.color(QPalette::Dark), QColor(115, 115, 115));
    EXPECT_EQ(theme.altPalette.color(QPalette::Dark), QColor(115, 115, 115));

    theme.applyLightTheme(3);
    const QString light = theme.styleSheet;
    EXPECT_EQ(ruleCount(light), 21);
    EXPECT_EQ(light.count("1px solid rgb(100,255,100)"), 5);
    EXPECT_TRUE(light.contains("/* status text bottom left without border */#StatusFrame"));
    theme.applyDarkThemeA(3);
    theme.applyLightTheme(3);
    EXPECT_EQ(theme.styleSheet, light);

    theme.applyNativeTheme();
    EXPECT_TRUE(theme.styleSheet.isEmpty());
    EXPECT_EQ(theme.palette, theme.savedPalette);
    EXPECT_EQ(theme.altPalette, theme.savedPalette);
    EXPECT_EQ(theme.currentStyle, theme.nativeStyle.data());
}

TEST(AppTheme, StyleHandedToApplicationOutlivesTheTheme)
{
    QPointer<QStyle> given;
    {
        AppTheme theme(qApp);
        theme.applyDarkThemeB(2);
        QApplication::setStyle(theme.currentStyle);
        given = theme.currentStyle;
    }
    ASSERT_FALSE(given.isNull());
    EXPECT_EQ(QApplication::style(), given.data());
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    EXPECT_TRUE(given.isNull());
}

TEST(AppTheme, StyleUnderTheApplicationStyleSheetOutlivesTheTheme)
{
    // As at start-up: palette, style, then the sheet, which re-parents the
    // style under the sheet's own style.
    QPointer<QStyle> given;
    {
        AppTheme theme(qApp);
        theme.applyDarkThemeB(2);
        QApplication::setStyle(theme.currentStyle);
        qApp->setStyleSheet(theme.styleSheet);
        given = theme.currentStyle;
    }
    ASSERT_FALSE(given.isNull());
    QPushButton button(QStringLiteral("OK"));
    button.show();
    button.repaint();
    qApp->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

TEST(AppTheme, DarkSheetNamesCompiledInImages)
{
    initLumoraResources();
    AppTheme theme(qApp);
    theme.applyDarkThemeB(2);
    QStringList missing;
    int images = 0;
    auto it = QRegularExpression("url\\((:/images/[^)]+)\\)").globalMatch(theme.styleSheet);
    while (it.hasNext()) {
        const QString path = it.next().captured(1);
        ++images;
        if (!QFile::exists(path))
            missing << path;
    }
    EXPECT_EQ(images, 17);
    // The spin boxes' frame image is named by the sheet but not compiled in.
    EXPECT_EQ(missing, QStringList({":/images/frame.png"}));
}

// The calendar pop-up of the date fields under the dark theme: the weekday
// headers stand out from their background (the month button's arrow, moved
// beside the month's name, is checked on screen).
TEST(AppTheme, CalendarWeekdayHeadersAreLegible)
{
    AppTheme theme(qApp);
    theme.applyDarkThemeB(2);
    QCalendarWidget calendar;
    calendar.setPalette(theme.palette);
    calendar.setStyleSheet(theme.styleSheet);
    calendar.ensurePolished();
    auto *days = calendar.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    days->ensurePolished();
    const QModelIndex monday = days->model()->index(0, 1); // row 0: the weekday headers, column 0: week numbers
    const QColor text = days->model()->data(monday, Qt::ForegroundRole).value<QBrush>().color();
    const QColor background = days->model()->data(monday, Qt::BackgroundRole).value<QBrush>().color();
    EXPECT_GE(qAbs(text.lightness() - background.lightness()), 120)
        << text.name().toStdString() << " on " << background.name().toStdString();
}

// Under the dark theme keyboard focus marks every kind of focusable control
// of the program, and the pointer over a control does not look like it.
TEST(AppTheme, FocusIsMarkedAndHoverDoesNotImitateIt)
{
    AppTheme theme(qApp);
    theme.applyDarkThemeB(2);
    QApplication::setStyle(theme.currentStyle);
    qApp->setStyleSheet(theme.styleSheet);
    struct Case {
        const char *what;
        std::function<QWidget *()> make;
        // The part of it that takes the focus, when not the whole.
        std::function<QWidget *(QWidget *)> part = nullptr;
    } const cases[] = {
        {"line edit", [] { return new QLineEdit("Creator"); }},
        {"combo box", [] { return new QComboBox; }},
        {"spin box", [] { return new QSpinBox; }},
        {"date field", [] { return new QDateTimeEdit; }},
        {"check box", [] { return new QCheckBox("Encrypt content"); }},
        {"push button", [] { return new QPushButton("Browse..."); }},
        {"tool button",
         [] {
             auto *button = new QToolButton;
             button->setText("x");
             button->setFocusPolicy(Qt::StrongFocus);
             return button;
         }},
        {"page button of a tool box",
         [] {
             auto *box = new QToolBox;
             box->addItem(new QWidget, "Dcp");
             box->findChild<QAbstractButton *>("qt_toolbox_toolboxbutton")->setFocusPolicy(Qt::TabFocus);
             return box;
         },
         [](QWidget *box) { return box->findChild<QWidget *>("qt_toolbox_toolboxbutton"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QWidget *made = c.make();
        QWidget *control = c.part ? c.part(made) : made;
        auto *other = new QLineEdit;
        layout->addWidget(made);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The colour of the control's left edge, half-way down.
        const auto edge = [control] {
            const QImage image = control->grab().toImage();
            return image.pixelColor(0, image.height() / 2);
        };
        other->setFocus();
        const QColor plain = edge();
        control->setAttribute(Qt::WA_UnderMouse, true);
        const QColor hovered = edge();
        control->setAttribute(Qt::WA_UnderMouse, false);
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        const QColor focused = edge();
        EXPECT_NE(focused, plain) << focused.name().toStdString();
        EXPECT_NE(focused, hovered) << focused.name().toStdString();
    }
    // The open list of a combo box has the focus and keeps its own frame.
    QComboBox combo;
    combo.addItems({"ISDCF", "5.1"});
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    ASSERT_TRUE(combo.view()->hasFocus());
    const QImage list = combo.view()->grab().toImage();
    EXPECT_EQ(list.pixelColor(0, list.height() / 2).name().toStdString(), theme.popupBorderColor.name().toStdString());
    combo.hidePopup();
    qApp->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}
