// Composing the title from the form's fields, through the field slots.

#include "naming_dialog_fixture.h"

#include "naming/code_lists.h"

// Each setter fires the widget's slot, which writes the matching field and recomposes the title.
// The expected string is also listed as valid in the check cases, so composing and checking agree
// on this title.
TEST_F(NamingDialogTest, ComposesTheWorkedExampleFromTheWidgets)
{
    edit("le_film_title")->setText(QStringLiteral("SUNRISE"));
    combo("cb_content_type")->setCurrentIndex(1);                    // FTR
    combo("cb_content_type_version")->setCurrentIndex(1);            // 1
    combo("cb_content_type_identifier")->setCurrentIndex(2);         // 3D
    combo("cb_content_type_modifier_luminance")->setCurrentIndex(2); // 4fl
    combo("cb_content_type_modifier_framerate")->setCurrentIndex(3); // 48
    combo("cb_projector_aspect_ratio")->setCurrentIndex(1);          // F
    // The interior edit drops the dot, so "1.85" reaches the title as "185" behind the projector
    // code "F".
    edit("le_interior_aspect_ratio")->setText(QStringLiteral("1.85"));
    combo("cb_language_audio")->setCurrentIndex(16);    // EN
    combo("cb_language_subtitle")->setCurrentIndex(22); // FR
    check("cb_language_closed_caption")->setChecked(true);
    combo("cb_territory")->setCurrentIndex(113); // US
    // Rating and facility indices are looked up in the dialog's tables, which map a code to its
    // combo index, instead of being written as fixed numbers.
    combo("cb_rating")->setCurrentIndex(dlg->m_ratingTable.value(QStringLiteral("13")));
    combo("cb_audio_type")->setCurrentIndex(1); // 51
    combo("cb_resolution")->setCurrentIndex(2); // 4K
    combo("cb_studio")->setCurrentIndex(1);     // 01S
    // The date enters the title as yyyyMMdd, here 20120315, between the studio and the facility.
    widget<QDateEdit>("de_date")->setDate(QDate(2012, 3, 15));
    combo("cb_facility")->setCurrentIndex(dlg->m_facilityTable.value(QStringLiteral("AAM")));
    combo("cb_package_standard")->setCurrentIndex(2); // SMPTE
    combo("cb_package_type")->setCurrentIndex(1);     // OV

    const QString expected =
        QStringLiteral("SUNRISE_FTR-1-3D-4fl-48_F-185_EN-FR-CCAP_US-13_51_4K_01S_20120315_AAM_SMPTE_OV");
    // The label holds the coloured markup of the accepted title, and stripping the colour tags
    // must give back exactly the composed plain title.
    EXPECT_EQ(dlg->GetClipTitle(), expected);
    EXPECT_TRUE(label().contains(QLatin1String("<FONT COLOR=")));
    EXPECT_EQ(DlgNameConvention::RemoveFontColorTags(label()), expected);
}

TEST_F(NamingDialogTest, CompositionEdgeCases)
{
    // With only the film title set, the date field defaults to today in yyyyMMdd form. It is the
    // only other part, so the title is "SUNRISE_" plus today's date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    edit("le_film_title")->setText(QStringLiteral("SUNRISE"));
    EXPECT_EQ(dlg->GetClipTitle(), QStringLiteral("SUNRISE_") + today);
    EXPECT_EQ(dlg->date, today);

    // An empty film title still leaves the "_" that separates it from the date.
    edit("le_film_title")->setText(QString());
    EXPECT_EQ(dlg->GetClipTitle(), QStringLiteral("_") + today);

    // The lambda resets the fields through InitTables, then writes them directly and recomposes,
    // bypassing the widgets. Without the reset, a field from the previous case would survive; for
    // example, "S" would appear in the "-239" case.
    const auto compose = [&](std::initializer_list<std::pair<QString *, QString>> fields) {
        dlg->InitTables(QString());
        dlg->filmTitle = QStringLiteral("T");
        dlg->date = QStringLiteral("20240101");
        for (const auto &f : fields)
            *f.first = f.second;
        dlg->UpdateClipTitle();
        return dlg->GetClipTitle();
    };
    // Version and identifier hang on the content type, so without a content type both are left out
    // and only title and date remain.
    EXPECT_EQ(
        compose({{&dlg->contentTypeVersion, QStringLiteral("3")}, {&dlg->contentTypeIdentifier, QStringLiteral("3D")}}),
        QStringLiteral("T_20240101"));
    // Each of these interior values counts as no interior ratio, even "0.00" written straight into
    // the field. Only the projector code "S" is therefore composed.
    for (const char *none : {"000", "0.00", ".", ""})
        EXPECT_EQ(compose({{&dlg->aspectRatio, QStringLiteral("S")}, {&dlg->interiorAspectRatio, QLatin1String(none)}}),
                  QStringLiteral("T_S_20240101"));
    // An interior ratio without a projector code still gets its "-", which leaves an empty code
    // before it: "_-239".
    EXPECT_EQ(compose({{&dlg->interiorAspectRatio, QStringLiteral("239")}}), QStringLiteral("T_-239_20240101"));
    // A subtitle language without an audio language is composed the same way, as "_-FR".
    EXPECT_EQ(compose({{&dlg->languageSubtitle, QStringLiteral("FR")}}), QStringLiteral("T_-FR_20240101"));
    // The package standard is placed after the date.
    EXPECT_EQ(compose({{&dlg->packageStandard, QStringLiteral("SMPTE")}}), QStringLiteral("T_20240101_SMPTE"));

    dlg->InitTables(QString());
    dlg->filmTitle = QStringLiteral("T");
    dlg->date = QStringLiteral("20240101");
    // The caption flags follow the audio language as "-CCAP" and then "-OCAP".
    dlg->languageAudio = QStringLiteral("EN");
    dlg->languageClosedCaption = dlg->languageOpenCaption = true;
    dlg->UpdateClipTitle();
    // The title lacks subtitle, territory and rating, so the check refuses it. The label then
    // shows the plain title with no colour tags.
    EXPECT_EQ(dlg->GetClipTitle(), QStringLiteral("T_EN-CCAP-OCAP_20240101"));
    // Refused (the group of four is incomplete): kept, shown without colours.
    EXPECT_EQ(label(), dlg->GetClipTitle());
}

// Each case names a combo, an index and, through a pointer to member, the field its slot writes.
// This lets one loop cover every code list.
TEST_F(NamingDialogTest, CodeListSlotsTakeTheListsCodeByPosition)
{
    const struct {
        const char *combo;
        int index;
        QString DlgNameConvention::*field;
        const char *code;
    } cases[] = {
        {"cb_content_type", 4, &DlgNameConvention::contentType, "PRO"},
        {"cb_content_type_version", 12, &DlgNameConvention::contentTypeVersion, "12"},
        {"cb_content_type_version", 13, &DlgNameConvention::contentTypeVersion, "A"},
        {"cb_content_type_version", 24, &DlgNameConvention::contentTypeVersion, "L"},
        {"cb_content_type_modifier_luminance", 1, &DlgNameConvention::contentTypeModifierLuminance, "35fl"},
        {"cb_content_type_modifier_framerate", 3, &DlgNameConvention::contentTypeModifierFrameRate, "48"},
        {"cb_audio_type", 4, &DlgNameConvention::audioType, "10"},
        {"cb_audio_type", 5, &DlgNameConvention::audioType, "20"},
        {"cb_package_standard", 1, &DlgNameConvention::packageStandard, "IOP"},
        {"cb_language_audio", 18, &DlgNameConvention::languageAudio, "EU"},
        {"cb_language_audio", 58, &DlgNameConvention::languageAudio, "VI"},
        {"cb_language_subtitle", 1, &DlgNameConvention::languageSubtitle, "XX"},
        {"cb_language_subtitle", 19, &DlgNameConvention::languageSubtitle, "EU"},
        {"cb_territory", 37, &DlgNameConvention::territory, "GH"},
        {"cb_territory", 116, &DlgNameConvention::territory, "VN"},
        {"cb_rating", 2, &DlgNameConvention::rating, "TL"},
        {"cb_rating", 12, &DlgNameConvention::rating, "06"},
        {"cb_rating", 63, &DlgNameConvention::rating, "K5"},
        {"cb_rating", 147, &DlgNameConvention::rating, "P9"},
        {"cb_rating", 373, &DlgNameConvention::rating, "RB"},
        {"cb_studio", 18, &DlgNameConvention::studio, "LA"},
        {"cb_studio", 29, &DlgNameConvention::studio, "PC"},
        {"cb_studio", 51, &DlgNameConvention::studio, "ZHDK"},
        {"cb_facility", 169, &DlgNameConvention::facility, "IFS"},
        {"cb_facility", 349, &DlgNameConvention::facility, "ZWB"},
    };
    // Index 0 is the empty entry, and selecting it clears the field again. This also leaves each
    // combo at index 0 before the next case, including repeats of the same combo.
    for (const auto &c : cases) {
        combo(c.combo)->setCurrentIndex(c.index);
        EXPECT_EQ((*dlg).*(c.field), QLatin1String(c.code)) << c.combo << " " << c.index;
        combo(c.combo)->setCurrentIndex(0);
        EXPECT_TRUE(((*dlg).*(c.field)).isEmpty()) << c.combo;
    }

    // An index past the items: enumeration fields keep their code, studio
    // and facility become empty; the title is recomposed either way.
    combo("cb_rating")->setCurrentIndex(9);
    // The rating at index 9 is "AA". The studio is first set to a real code so that emptying it is
    // visible.
    combo("cb_studio")->setCurrentIndex(5);
    combo("cb_rating")->setCurrentIndex(1000);
    combo("cb_studio")->setCurrentIndex(1000);
    // After the out-of-range index, the rating still holds "AA", while the studio no longer holds
    // its index-5 code.
    EXPECT_EQ(dlg->rating, QStringLiteral("AA"));
    EXPECT_TRUE(dlg->studio.isEmpty());
}

TEST_F(NamingDialogTest, ContentTypeGatesItsSubFields)
{
    // Order inside the content type: type, version, Temp, RedBand, chain, identifier, luminance,
    // frame rate, all joined by "-".
    combo("cb_content_type")->setCurrentIndex(1);
    combo("cb_content_type_version")->setCurrentIndex(3);
    check("cb_content_type_modifier_temp")->setChecked(true);
    check("cb_content_type_modifier_redband")->setChecked(true);
    edit("le_content_type_modifier_chain")->setText(QStringLiteral("Fix2"));
    combo("cb_content_type_identifier")->setCurrentIndex(2);
    combo("cb_content_type_modifier_luminance")->setCurrentIndex(4);
    combo("cb_content_type_modifier_framerate")->setCurrentIndex(3);
    EXPECT_TRUE(dlg->GetClipTitle().contains(QLatin1String("_FTR-3-Temp-RedBand-Fix2-3D-6fl-48_")))
        << dlg->GetClipTitle().toStdString();

    // Changing the type keeps the sub-fields.
    combo("cb_content_type")->setCurrentIndex(2);
    EXPECT_TRUE(dlg->GetClipTitle().contains(QLatin1String("_TLR-3-Temp-RedBand-Fix2-3D-6fl-48_")));

    // Index 0 clears every sub-field and flag and disables their widgets, so they cannot be set
    // without a type.
    combo("cb_content_type")->setCurrentIndex(0);
    EXPECT_TRUE(dlg->contentType.isEmpty() && dlg->contentTypeVersion.isEmpty()
                && dlg->contentTypeModifierChain.isEmpty() && dlg->contentTypeIdentifier.isEmpty()
                && dlg->contentTypeModifierLuminance.isEmpty() && dlg->contentTypeModifierFrameRate.isEmpty());
    EXPECT_FALSE(dlg->contentTypeModifierTemp || dlg->contentTypeModifierRedBand);
    EXPECT_FALSE(combo("cb_content_type_version")->isEnabled());
    EXPECT_FALSE(widget<QGroupBox>("gb_content_type_modifers")->isEnabled());

    // Picking a type again enables the widgets but restores nothing, so the title shows a bare
    // "_TLR_".
    combo("cb_content_type")->setCurrentIndex(2);
    EXPECT_TRUE(combo("cb_content_type_version")->isEnabled());
    EXPECT_TRUE(dlg->GetClipTitle().contains(QLatin1String("_TLR_")));

    // The preset guard: nothing changes, not even the title.
    const QString before = dlg->GetClipTitle();
    // While the guard is set, the slot ignores the change entirely. It is reset straight away so
    // that later changes take effect again.
    dlg->ignoreContentTypeChange = true;
    combo("cb_content_type")->setCurrentIndex(5);
    dlg->ignoreContentTypeChange = false;
    EXPECT_EQ(dlg->contentType, QStringLiteral("TLR"));
    EXPECT_EQ(dlg->GetClipTitle(), before);
}

TEST_F(NamingDialogTest, TempAndPreExcludeEachOther)
{
    combo("cb_content_type")->setCurrentIndex(1);
    check("cb_content_type_modifier_pre")->setChecked(true);
    // Checking Temp unchecks Pre and clears its field, so the title carries "FTR-Temp" and no
    // "Pre".
    check("cb_content_type_modifier_temp")->setChecked(true);
    EXPECT_FALSE(check("cb_content_type_modifier_pre")->isChecked());
    EXPECT_TRUE(dlg->contentTypeModifierTemp);
    EXPECT_FALSE(dlg->contentTypeModifierPre);
    EXPECT_TRUE(dlg->GetClipTitle().contains(QLatin1String("FTR-Temp")));
    EXPECT_FALSE(dlg->GetClipTitle().contains(QLatin1String("Pre")));
    // Unchecking Temp does not bring Pre back.
    check("cb_content_type_modifier_temp")->setChecked(false);
    EXPECT_FALSE(check("cb_content_type_modifier_pre")->isChecked());
}

TEST_F(NamingDialogTest, TextFieldsAreCleanedForTheTitle)
{
    // 18 characters with two blanks and one "_": 15 left, 14 kept.
    edit("le_film_title")->setText(QStringLiteral("AB CDE_FGHIJ KLMNO"));
    EXPECT_EQ(dlg->filmTitle, QStringLiteral("ABCDEFGHIJKLMN"));
    EXPECT_EQ(edit("le_film_title")->text(), QStringLiteral("AB CDE_FGHIJ KLMNO"));
    // Only blanks are removed, not other whitespace, so a tab is kept.
    edit("le_film_title")->setText(QStringLiteral("A\tB"));
    EXPECT_EQ(dlg->filmTitle, QStringLiteral("A\tB"));

    const struct {
        const char *text;
        const char *field;
    } interior[] = {{"1.85", "185"}, {"0.00", "000"}, {"", ""}, {"2.", "2"}};
    for (const auto &c : interior) {
        edit("le_interior_aspect_ratio")->setText(QLatin1String(c.text));
        EXPECT_EQ(dlg->interiorAspectRatio, QLatin1String(c.field)) << c.text;
    }

    // Free-text sub-fields cannot carry the title's separators.
    combo("cb_content_type")->setCurrentIndex(1);
    // "_" and "-" are stripped from the chain text before it reaches the title.
    edit("le_content_type_modifier_chain")->setText(QStringLiteral("a_b-c"));
    EXPECT_EQ(dlg->contentTypeModifierChain, QStringLiteral("abc"));
    EXPECT_TRUE(dlg->GetClipTitle().contains(QLatin1String("_FTR-abc_")));
    // validate() takes its text and position by reference, so both must be variables. Each of the
    // three free-text edits must reject a "_" outright.
    int pos = 0;
    QString typed = QStringLiteral("x_y");
    for (const char *name :
         {"le_content_type_modifier_chain", "le_immersive_sound_format", "le_motion_simulator_format"}) {
        ASSERT_NE(edit(name)->validator(), nullptr) << name;
        EXPECT_EQ(edit(name)->validator()->validate(typed, pos), QValidator::Invalid) << name;
    }

    // The date field follows the date edit.
    widget<QDateEdit>("de_date")->setDate(QDate(2000, 1, 2));
    widget<QDateEdit>("de_date")->setDate(QDate(2000, 1, 1));
    EXPECT_EQ(dlg->date, QStringLiteral("20000101"));
}

// The dialog shows the coloured title; a refused title shows as plain text,
// never as markup.
TEST_F(NamingDialogTest, TitleLabelNeverInterpretsTypedMarkup)
{
    edit("le_film_title")->setText(QStringLiteral("<b>X</b>"));
    EXPECT_FALSE(label().contains(QLatin1String("<b>")));
    // Choosing an audio language alone makes the title refused. The label then holds the escaped
    // typed text, so the "<b>" is never rendered.
    combo("cb_language_audio")->setCurrentIndex(16); // refused: language without the rest of the group
    EXPECT_FALSE(label().contains(QLatin1String("<b>")));
    EXPECT_TRUE(label().contains(QLatin1String("&lt;b&gt;X&lt;/b&gt;")));
}

// Reading the composed title back never rewrites the fields that the next
// composition uses.
TEST_F(NamingDialogTest, RecompositionKeepsTheFieldsAsTheWidgetsSetThem)
{
    combo("cb_content_type")->setCurrentIndex(1);
    // "2" right after the content type would be read back as a version. Likewise, a lone "DBOX"
    // after "51" would be read as the immersive sound.
    edit("le_content_type_modifier_chain")->setText(QStringLiteral("2")); // reads as a version
    combo("cb_audio_type")->setCurrentIndex(1);
    edit("le_motion_simulator_format")->setText(QStringLiteral("DBOX")); // reads as the immersive sound
    combo("cb_resolution")->setCurrentIndex(1);
    const QString title = dlg->GetClipTitle();
    EXPECT_TRUE(title.contains(QLatin1String("_FTR-2_51-DBOX_2K_"))) << title.toStdString();
    // Changing the resolution recomposes the title from the unchanged fields, so the version and
    // immersive-sound fields stay empty.
    combo("cb_resolution")->setCurrentIndex(2);
    EXPECT_TRUE(dlg->GetClipTitle().contains(QLatin1String("_FTR-2_51-DBOX_4K_"))) << dlg->GetClipTitle().toStdString();
    EXPECT_TRUE(dlg->contentTypeVersion.isEmpty());
    EXPECT_TRUE(dlg->audioTypeImmersiveSound.isEmpty());
}
