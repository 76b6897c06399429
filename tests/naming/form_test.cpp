// The form as the dialog is built: items, initial values and states, and
// that building it runs no field slot.

#include "naming_dialog_fixture.h"

#include <QTest>

#include <algorithm>

// Each combo's item count at build time; every combo starts at index 0.
TEST_F(NamingDialogTest, FormStartsWithItsItemsAndInitialValues)
{
    const struct {
        const char *name;
        int items;
    } combos[] = {
        {"cb_content_type", 13},
        {"cb_content_type_version", 25},
        {"cb_content_type_identifier", 3},
        {"cb_content_type_modifier_luminance", 7},
        {"cb_content_type_modifier_framerate", 8},
        {"cb_projector_aspect_ratio", 4},
        {"cb_language_audio", 59},
        {"cb_language_subtitle", 60},
        {"cb_territory", 117},
        {"cb_rating", 374},
        {"cb_audio_type", 9},
        {"cb_resolution", 3},
        {"cb_studio", 52},
        {"cb_facility", 350},
        {"cb_package_type", 11},
        {"cb_package_standard", 5},
    };
    for (const auto &c : combos) {
        EXPECT_EQ(combo(c.name)->count(), c.items) << c.name;
        EXPECT_EQ(combo(c.name)->currentIndex(), 0) << c.name;
    }
    EXPECT_EQ(combo("cb_content_type")->itemText(4), QStringLiteral("PROMO (PRO)"));
    EXPECT_EQ(combo("cb_content_type_modifier_luminance")->itemText(1), QStringLiteral("3.5"));
    EXPECT_EQ(combo("cb_package_standard")->itemText(1), QStringLiteral("INTEROP"));

    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Digital Cinema Naming Convention v9"));
    EXPECT_EQ(dlg->objectName(), QStringLiteral("DlgNameConvention"));
    // The film title starts with a trailing blank, which LoadSettings drops.
    EXPECT_EQ(edit("le_film_title")->text(), QStringLiteral("LUMORA "));
    EXPECT_EQ(edit("le_interior_aspect_ratio")->text(), QStringLiteral("0.00"));
    EXPECT_EQ(edit("le_interior_aspect_ratio")->inputMask(), QStringLiteral("9.99"));
    EXPECT_EQ(widget<QDateEdit>("de_date")->date(), QDate(2000, 1, 1));
    EXPECT_TRUE(widget<QDateEdit>("de_date")->calendarPopup());
    EXPECT_EQ(widget<QDateEdit>("de_date")->displayFormat(), QStringLiteral("yyyy/MM/dd"));

    EXPECT_FALSE(button("pb_remove_studio")->isEnabled());
    EXPECT_FALSE(button("pb_remove_facility")->isEnabled());
    for (const char *name :
         {"pb_new_studio", "pb_reset_studio", "pb_new_facility", "pb_reset_facility", "pb_ok", "pb_cancel"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    EXPECT_TRUE(button("pb_ok")->isDefault());
    EXPECT_FALSE(button("pb_cancel")->isDefault());
    EXPECT_EQ(button("pb_remove_studio")->toolTip(),
              QStringLiteral("Remove user defined studio selected. Default studios cannot be removed"));
    EXPECT_EQ(button("pb_reset_facility")->toolTip(), QStringLiteral("Remove all user defined facilities"));

    // Nothing was composed while the form was built and filled.
    EXPECT_EQ(label(), QStringLiteral("TextLabel"));
    EXPECT_TRUE(dlg->GetClipTitle().isEmpty());
}

// Opened, the dialog has the focus on its first field; Tab goes through its
// controls as the screen shows them, row by row and in a row from left to
// right, OK and Cancel last, each once, and Shift+Tab the other way.
TEST_F(NamingDialogTest, TabGoesThroughTheFormAsTheScreenShowsIt)
{
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QWidget *const first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName().toStdString(), "le_film_title");
    // A round with `key`: the controls in turn (a date field's parts are one).
    const auto round = [&first](Qt::Key key) {
        QList<QWidget *> way;
        for (int i = 0; i < 200 && (way.isEmpty() || way.last() != first); ++i) {
            QTest::keyClick(QApplication::focusWidget(), key,
                            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            if (way.isEmpty() || way.last() != QApplication::focusWidget())
                way << QApplication::focusWidget();
        }
        return way;
    };
    const QList<QWidget *> forward = round(Qt::Key_Tab);
    ASSERT_EQ(forward.last(), first);
    int controls = 0;
    // Counts the controls Tab can reach; forward must have exactly that many entries, so each
    // control appears once.
    for (QWidget *w : dlg->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisible() && w->isEnabled())
            ++controls;
    }
    EXPECT_EQ(forward.size(), controls);
    // forward ends with `first`, so OK and Cancel are third and second from the end.
    EXPECT_EQ(forward.at(forward.size() - 3)->objectName().toStdString(), "pb_ok");
    EXPECT_EQ(forward.at(forward.size() - 2)->objectName().toStdString(), "pb_cancel");
    // Two controls share a row where the middle of one lies within the
    // height of the other.
    QList<QWidget *> read = forward;
    // read starts at `first` and ends at Cancel. The loop stops before pairs that involve OK or
    // Cancel, so only the form's own controls are checked for screen order.
    read.prepend(first);
    read.removeLast();
    for (int i = 1; i < read.size() - 2; ++i) {
        const QRect a(read.at(i - 1)->mapTo(dlg.get(), QPoint()), read.at(i - 1)->size());
        const QRect b(read.at(i)->mapTo(dlg.get(), QPoint()), read.at(i)->size());
        const bool oneRow = (a.center().y() >= b.top() && a.center().y() <= b.bottom())
                            || (b.center().y() >= a.top() && b.center().y() <= a.bottom());
        EXPECT_TRUE(oneRow ? a.left() < b.left() : a.top() < b.top())
            << read.at(i - 1)->objectName().toStdString() << " before " << read.at(i)->objectName().toStdString();
    }
    QList<QWidget *> backward = round(Qt::Key_Backtab);
    // Reversing the backward round and moving its leading `first` to the end gives the forward
    // order.
    std::reverse(backward.begin(), backward.end());
    backward.removeFirst();
    backward.append(first);
    EXPECT_EQ(backward, forward);
}

TEST_F(NamingDialogTest, CancelRejectsAndWritesNothing)
{
    dlg->PrepareForTitle(QStringLiteral("X_FTR"));
    combo("cb_resolution")->setCurrentIndex(1);
    button("pb_cancel")->click();
    EXPECT_EQ(dlg->result(), int(QDialog::Rejected));
    // Cancel writes no state, even after a field was changed.
    EXPECT_FALSE(QFile::exists(DlgNameConvention::StateFilePath()));
}

TEST_F(NamingDialogTest, SmallAccessors)
{
    dlg->customStudios = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(dlg->GetCustomStudio(1), QStringLiteral("B"));
    // Out-of-range indices give an empty string, and so does an empty facility list.
    EXPECT_TRUE(dlg->GetCustomStudio(-1).isEmpty());
    EXPECT_TRUE(dlg->GetCustomStudio(2).isEmpty());
    EXPECT_TRUE(dlg->GetCustomFacility(0).isEmpty());
    combo("cb_rating")->setCurrentIndex(7);
    EXPECT_EQ(dlg->GetRatingIndex(), 7);
    dlg->SetFilmTitle(QStringLiteral("Z"));
    EXPECT_EQ(dlg->filmTitle, QStringLiteral("Z"));
    EXPECT_EQ(dlg->GetInteriorAspectRatioText(), QStringLiteral("0.00"));
}

TEST_F(NamingDialogTest, ContentWordPresetSelectsTheTypeWithoutComposing)
{
    // The word "short" selects SHR at combo index 8 and saves that index. The label and interior
    // ratio stay at their initial values, so nothing was composed.
    dlg->InitTables(QStringLiteral("short"));
    EXPECT_EQ(dlg->contentType, QStringLiteral("SHR"));
    EXPECT_EQ(dlg->savedContentType, 8);
    EXPECT_EQ(combo("cb_content_type")->currentIndex(), 8);
    EXPECT_FALSE(dlg->ignoreContentTypeChange);
    EXPECT_EQ(label(), QStringLiteral("TextLabel"));
    EXPECT_EQ(dlg->interiorAspectRatio, QStringLiteral("0.00"));
}
