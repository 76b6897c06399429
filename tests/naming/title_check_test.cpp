// Checking titles against the naming convention: verdicts, refusal
// sentences and what the check records for the parser.

#include "naming_dialog_fixture.h"

namespace {

const char kUntouched[] = "<untouched>";

struct CheckCase {
    const char *title;
    bool valid;
    const char *sentence; // kUntouched: the message string keeps its text
};

const char kGroupSentence[] = " Clip title seems to have one or more of the following fields present but not all of "
                              "them. Audio Language, Subtitle Language, Territory and Rating";

const QString kOrder =
    QStringLiteral(" Clip title fields seem to be out of order. The %1 field seems to be the one in question.");

const CheckCase kCases[] = {
    {"", false, " Clip title is emtpy."},
    {"untitled", false, " Clip title does not seem to have the minimum number of fields required."},
    {"Feature_", false, kUntouched},
    {"Feature_FTR", true, kUntouched},
    {"My-Film 2_FTR", true, kUntouched},
    {"Feature_F_FTR", false,
     " Clip title fields seem to be out of order. Projector Aspect Ratio found before Content Type"},
    {"Feature_FTR-Temp-Pre", false, " The Content Type seems to have both Temp and Pre modifiers available"},
    {"Feature_FTR-Temp-Pre_F_EN-XX_US-PG", true, kUntouched},
    {"Feature_FTR_F_EN-XX", false,
     " Clip title seems to have one or more of the following fields present but not all of them. Audio "
     "Language, Subtitle Language, Territory and Rating"},
    {"Feature_FTR_F-185", true, kUntouched},
    {"Feature_FTR_F-000", true, kUntouched},
    {"Feature_FTR_F-85", false, " Clip title seems to have an invalid interior aspect ratio"},
    {"Feature_FTR_F-085", false, " Clip title seems to have an invalid interior aspect ratio"},
    {"Feature_FTR-RedBand-Temp", false,
     " Clip title's Content Type's sub-fields seem to be out of order. The RedBand sub-field seems to be the one "
     "in question."},
    {"Feature_FTR-Chn-Pre", false,
     " Clip title's Content Type's sub-fields seem to be out of order. The Chain sub-field seems to be the one "
     "in question."},
    {"Feature_FTR-3D-RedBand", false,
     " Clip title's Content Type Modifiers seem to be out of order. The 3D-2D sub-field seems to be the one in "
     "question."},
    {"Feature_FTR-10fl-Xyz", false,
     " Clip title's Content Type Modifiers seem to be out of order. The Liminance sub-field seems to be the one "
     "in question."},
    {"Feature_FTR-3D-Pre", false,
     " Clip title's Content Type's sub-fields seem to be out of order. The 3D-2D sub-field seems to be the one "
     "in question."},
    {"Feature_FTR-4fl-Temp", false,
     " Clip title's Content Type's sub-fields seem to be out of order. The Luminance sub-field seems to be the one "
     "in question."},
    {"Feature_FTR-4fl-3D", false,
     " Clip title's Content Type Modifiers seem to be out of order. The Luminance sub-field seems to be the one "
     "in question."},
    {"Feature_FTR-48-4fl", false,
     " Clip title's Content Type Modifiers seem to be out of order. The Frame Rate sub-field seems to be the one "
     "in question."},
    {"Feature_FTR-Foo-Bar", true, kUntouched},
    {"Feature_RTG-F", true, kUntouched},
    {"Feature_RTG-F-1", true, kUntouched},
    {"Feature_FTR_51-HI-VI", true, kUntouched},
    // Immersive sound and motion simulator are told apart by their place
    // behind the audio-type code; a refusal gives the convention's sentence,
    // which with an empty immersive-sound line edit names the simulator.
    {"Feature_FTR_51-ATMOS", false,
     " Clip title's Audio Type sub-fields seems to be invalid. MotionSimulator seems to be present but not "
     "ImmersiveSound."},
    {"Feature_FTR_51-ATMOS-DBOX", true, kUntouched},
    {"Feature_FTR_51-HI-VI-ATMOS-DBOX", true, kUntouched},
    {"Feature_FTR_20240101_AFG", false, kUntouched},
    {"Feature_FTR_AFG_20240101_1AD", true, kUntouched},
    {"Feature_ftr", false, kUntouched},
    {"Feature_ FTR", false, kUntouched},
    {"Feature_FTR-", true, kUntouched},
    {"Feature_FTR-RTG", true, kUntouched},       // "RTG" alone is the chain: no join past the last sub-field
    {"Feature_EN_FTR", false, nullptr},          // Language
    {"Feature_XX_FTR_US-PG_EN", false, nullptr}, // Territory (the subtitle language takes no part)
    {"Feature_FTR_US-PG_EN-XX", false,           // the territory stands before the languages
     " Clip title fields seem to be out of order. The Territory field seems to be the one in question."},
    {"Feature_51_FTR", false, nullptr},      // Audio Type
    {"Feature_FTR_2K_51", false, nullptr},   // Resolution
    {"Feature_FTR_AFG_2K", false, nullptr},  // Studio
    {"Feature_20240101_2K", false, nullptr}, // Date
    {"Feature_1AD_FTR", false, nullptr},     // Facility
    {"Feature_SMPTE_2K", false, nullptr},    // Standard
    {"Feature_OV_2K", false, nullptr},       // Package Type
    // Refusals where the guarded reading recognises less than the
    // convention's: the sentence is still the convention's.
    {"X_FTR_US-PG_20240101", false,
     " Clip title seems to have one or more of the following fields present but not all of them. Audio "
     "Language, Subtitle Language, Territory and Rating"},
    {"Feature_FTR_51_EN_XX_US_PG", false,
     " Clip title fields seem to be out of order. The Audio Type field seems to be the one in question."},
    {"Feature_FTR_51_EN-XX_US-PG", false, kUntouched}, // no language sub-field after the audio type
    // Accepted where the convention's reading misreads a code: a studio "SA"
    // (no territory without languages), a facility "TW" after the date, a
    // rating "S" behind its territory (no aspect ratio behind a code), an
    // audio type "10" leading its field (no rating there) with its two
    // sub-fields; and, as a side effect, an empty sub-field behind the audio
    // type.
    {"Feature_FTR_SA", true, kUntouched},
    {"Feature_FTR_20240101_TW", true, kUntouched},
    {"Feature_FTR_EN-XX_US-S", true, kUntouched},
    {"Feature_FTR_10-ATMOS-DBOX", true, kUntouched},
    {"Feature_FTR_51-", true, kUntouched},
    // Where a field's code is missing its sub-fields are read as written: a
    // lone rating "S" is the projector aspect ratio, a lone "10" a rating.
    {"Feature_FTR_-S", true, kUntouched},
    {"Feature_FTR_-10", false, kGroupSentence},
    // Refusals that the convention's reading leaves without a sentence name
    // the field that lacks its code.
    {"Feature_FTR_-185", false, " Clip title seems to have an interior aspect ratio but no Projector Aspect Ratio"},
    {"Feature_FTR_-ATMOS-DBOX", false,
     " Clip title's Audio Type sub-fields seem to be invalid. ImmersiveSound or MotionSimulator seems to be present "
     "but not the Audio Type."},
    {"Feature_FTR_US-PG_-ATMOS", false, kGroupSentence},
    {"Feature_FTR_EN-XX_US_10-ATMOS-DBOX", false, kGroupSentence},
    {"HARBOUR_FTR-2-3D_F-185_EN-FR-CCAP_US-R_51_2K_01S_20240315_01S_SMPTE_OV", true, kUntouched},
    {"SUNRISE_FTR-1-3D-4fl-48_F-185_EN-FR-CCAP_US-13_51_4K_01S_20120315_AAM_SMPTE_OV", true, kUntouched},
};

const char *const kOrderNames[] = {"Language", "Territory", "Audio Type", "Resolution",  "Studio",
                                   "Date",     "Facility",  "Standard",   "Package Type"};

} // namespace

TEST_F(NamingDialogTest, CheckGivesTheVerdictAndSentenceOfEachTitle)
{
    int order = 0;
    for (const CheckCase &c : kCases) {
        dlg->InitTables(QString());
        QString message = QLatin1String(kUntouched);
        const bool valid = dlg->CheckClipTitle(QString::fromUtf8(c.title), &message);
        EXPECT_EQ(valid, c.valid) << c.title;
        const QString expected =
            c.sentence ? QString::fromUtf8(c.sentence) : kOrder.arg(QLatin1String(kOrderNames[order++]));
        EXPECT_EQ(message.toStdString(), expected.toStdString()) << c.title;
        // Without a message string only the verdict comes back.
        dlg->InitTables(QString());
        EXPECT_EQ(dlg->CheckClipTitle(QString::fromUtf8(c.title), nullptr), c.valid) << c.title;
    }
}

TEST_F(NamingDialogTest, CheckRecordsFreeTextSubFieldsWithTheirPositions)
{
    ASSERT_TRUE(dlg->CheckClipTitle(QStringLiteral("Feature_FTR_F-185"), nullptr));
    EXPECT_EQ(dlg->interiorAspectRatio, QStringLiteral("185"));
    EXPECT_EQ(dlg->interiorAspectRatioPosition, 1);
    EXPECT_TRUE(dlg->hasInteriorAspectRatio);

    ASSERT_TRUE(dlg->CheckClipTitle(QStringLiteral("Feature_FTR-Foo-Bar"), nullptr));
    EXPECT_EQ(dlg->contentTypeModifierChain, QStringLiteral("Bar"));
    EXPECT_EQ(dlg->contentTypeModifierChainPosition, 2);

    ASSERT_TRUE(dlg->CheckClipTitle(QStringLiteral("Feature_RTG-F-1"), nullptr));
    EXPECT_EQ(dlg->contentTypeVersion, QStringLiteral("1"));

    ASSERT_TRUE(dlg->CheckClipTitle(QStringLiteral("Feature_FTR_51-HI-VI-ATMOS-DBOX"), nullptr));
    EXPECT_EQ(dlg->audioTypeImmersiveSound, QStringLiteral("ATMOS"));
    EXPECT_EQ(dlg->audioTypeImmersiveSoundPosition, 3);
    EXPECT_EQ(dlg->audioTypeMotionSimulator, QStringLiteral("DBOX"));
    EXPECT_EQ(dlg->audioTypeMotionSimulatorPosition, 4);

    dlg->InitTables(QString());
    ASSERT_TRUE(dlg->CheckClipTitle(QStringLiteral("Feature_FTR_AFG_20240101_1AD"), nullptr));
    EXPECT_TRUE(dlg->hasStudio);
    EXPECT_FALSE(dlg->hasDate) << "1AD was tried as a date before it was taken as a facility";
}

// Whatever the immersive-sound line edit holds when the dialog opens, a
// valid title with both audio sub-fields is valid.
TEST_F(NamingDialogTest, AudioSubFieldsDoNotDependOnTheLineEdit)
{
    for (const char *text : {"", "ATMOS"}) {
        edit("le_immersive_sound_format")->setText(QLatin1String(text));
        dlg->InitTables(QString());
        EXPECT_TRUE(dlg->CheckClipTitle(QStringLiteral("X_FTR_51-ATMOS-DBOX"), nullptr)) << text;
    }
    // A lone sub-field is refused; the sentence is the convention's, which
    // reads it as the immersive sound while the line edit holds text.
    QString message;
    edit("le_immersive_sound_format")->setText(QStringLiteral("ATMOS"));
    EXPECT_FALSE(dlg->CheckClipTitle(QStringLiteral("X_FTR_51-ATMOS"), &message));
    EXPECT_TRUE(message.contains("ImmersiveSound seems to be present but not MotionSimulator"))
        << message.toStdString();
}

// An interior ratio left over from an earlier title or from the interior
// editor does not decide the verdict of a title that carries none.
TEST_F(NamingDialogTest, InteriorRuleUsesOnlyThisTitlesSubField)
{
    ASSERT_FALSE(dlg->CheckClipTitle(QStringLiteral("Feature_FTR_F-85"), nullptr));
    EXPECT_EQ(dlg->interiorAspectRatio, QStringLiteral("85"));
    EXPECT_TRUE(dlg->CheckClipTitle(QStringLiteral("Feature_FTR_F"), nullptr));
}

TEST_F(NamingDialogTest, UserStudioPassesByTheListWithoutThePresenceFlag)
{
    dlg->customStudios << QStringLiteral("ACME");
    dlg->hasStudio = false;
    EXPECT_TRUE(dlg->CheckClipTitle(QStringLiteral("Feature_FTR_ACME"), nullptr));
    EXPECT_FALSE(dlg->hasStudio);
    EXPECT_TRUE(dlg->CheckClipTitle(QStringLiteral("Feature_FTR_AFG"), nullptr));
    EXPECT_TRUE(dlg->hasStudio);
}

TEST_F(NamingDialogTest, FailedLookUpsLeaveTheTablesAsTheyWere)
{
    const auto studios = dlg->m_studioTable;
    const auto ratings = dlg->m_ratingTable;
    const auto types = dlg->m_contentTypeTable;
    dlg->CheckClipTitle(QStringLiteral("A_b-c-d_e_f-g-h-i_ZZZ_51-x-y-z"), nullptr);
    dlg->ParseClipTitle(QStringLiteral("A_b-c-d_e_f-g-h-i_ZZZ_51-x-y-z"));
    EXPECT_EQ(dlg->m_studioTable, studios);
    EXPECT_EQ(dlg->m_ratingTable, ratings);
    EXPECT_EQ(dlg->m_contentTypeTable, types);
}
