// The form as the dialog is built: items, initial values and states, and
// that building it runs no field slot.

#include "naming_dialog_fixture.h"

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

TEST_F(NamingDialogTest, CancelRejectsAndWritesNothing)
{
    dlg->PrepareForTitle(QStringLiteral("X_FTR"));
    combo("cb_resolution")->setCurrentIndex(1);
    button("pb_cancel")->click();
    EXPECT_EQ(dlg->result(), int(QDialog::Rejected));
    EXPECT_FALSE(QFile::exists(DlgNameConvention::StateFilePath()));
}

TEST_F(NamingDialogTest, SmallAccessors)
{
    dlg->customStudios = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(dlg->GetCustomStudio(1), QStringLiteral("B"));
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
    dlg->InitTables(QStringLiteral("short"));
    EXPECT_EQ(dlg->contentType, QStringLiteral("SHR"));
    EXPECT_EQ(dlg->savedContentType, 8);
    EXPECT_EQ(combo("cb_content_type")->currentIndex(), 8);
    EXPECT_FALSE(dlg->ignoreContentTypeChange);
    EXPECT_EQ(label(), QStringLiteral("TextLabel"));
    EXPECT_EQ(dlg->interiorAspectRatio, QStringLiteral("0.00"));
}
