// Opening the dialog for a title, OK with its refusals, and the state file.

#include "naming_dialog_fixture.h"

#include <QSettings>

namespace {

// Title of every warning box that refuses the clip title on OK.
const QString kInvalid = QStringLiteral("Invalid Clip Title");

// Returns the raw stored value; it is invalid when the key is absent.
QVariant stored(const char *key)
{
    QSettings s(DlgNameConvention::StateFilePath(), QSettings::IniFormat);
    return s.value(QLatin1String(key));
}

} // namespace

// The state file holds resolution 2 and chain "Stored". The title's own fields win instead:
// resolution stays 0 and the chain shows "Fix". The title also round-trips unchanged through
// GetClipTitle.
TEST_F(NamingDialogTest, ValidTitleOpensWithItsFieldsAndDoesNotReadTheStateFile)
{
    {
        QSettings s(DlgNameConvention::StateFilePath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("resolution"), 2);
        s.setValue(QStringLiteral("contentTypeModifierChain"), QStringLiteral("Stored"));
    }
    // F-185 becomes the interior ratio 1.85, and US-R selects rating row 371.
    const QString title =
        QStringLiteral("HARBOUR_FTR-2-Fix-3D_F-185_EN-FR-CCAP_US-R_51-ATMOS-DBOX_01S_20240315_SMPTE_OV");
    dlg->PrepareForTitle(title);
    EXPECT_EQ(dlg->GetClipTitle(), title);
    EXPECT_EQ(edit("le_film_title")->text(), QStringLiteral("HARBOUR"));
    EXPECT_EQ(combo("cb_resolution")->currentIndex(), 0);
    EXPECT_EQ(edit("le_content_type_modifier_chain")->text(), QStringLiteral("Fix"));
    EXPECT_EQ(edit("le_interior_aspect_ratio")->text(), QStringLiteral("1.85"));
    EXPECT_EQ(edit("le_immersive_sound_format")->text(), QStringLiteral("ATMOS"));
    EXPECT_EQ(edit("le_motion_simulator_format")->text(), QStringLiteral("DBOX"));
    EXPECT_EQ(widget<QDateEdit>("de_date")->date(), QDate(2024, 3, 15));
    EXPECT_EQ(combo("cb_rating")->currentIndex(), 371);
    EXPECT_TRUE(check("cb_language_closed_caption")->isChecked());
    // Enabled because the title's content type carries a version ("FTR-2").
    EXPECT_TRUE(combo("cb_content_type_version")->isEnabled());
}

// A title that does not parse fills the form from the state file. Out-of-range stored indices fall
// back to 0: studio 52 and rating 374 equal their item counts, and territory is -3. A stored ratio
// of "." shows as "0.00".
TEST_F(NamingDialogTest, RefusedTitleOpensAsFilmTitleWithTheRememberedState)
{
    {
        QSettings s(DlgNameConvention::StateFilePath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("contentType"), 2);
        s.setValue(QStringLiteral("resolution"), 2);
        s.setValue(QStringLiteral("interioraspectRatio"), QStringLiteral("."));
        s.setValue(QStringLiteral("studio"), 52); // the item count: a removed user studio
        s.setValue(QStringLiteral("rating"), 374);
        s.setValue(QStringLiteral("territoryAudio"), -3);
    }
    dlg->PrepareForTitle(QStringLiteral("The Long Film Title"));
    // Blanks are dropped and the result is cut to 14 characters: "TheLongFilmTitle" (16) becomes
    // "TheLongFilmTit".
    EXPECT_EQ(dlg->filmTitle, QStringLiteral("TheLongFilmTit"));
    EXPECT_EQ(combo("cb_content_type")->currentIndex(), 2);
    EXPECT_EQ(combo("cb_resolution")->currentIndex(), 2);
    EXPECT_EQ(edit("le_interior_aspect_ratio")->text(), QStringLiteral("0.00"));
    EXPECT_EQ(combo("cb_studio")->currentIndex(), 0);
    EXPECT_EQ(combo("cb_rating")->currentIndex(), 0);
    EXPECT_EQ(combo("cb_territory")->currentIndex(), 0);
    // The date comes from today, not from the state file.
    EXPECT_EQ(widget<QDateEdit>("de_date")->date(), QDate::currentDate());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Stored content type 2 composes "TLR" and resolution 2 composes "4K".
    EXPECT_EQ(dlg->GetClipTitle(), QStringLiteral("TheLongFilmTit_TLR_4K_") + today);

    // An empty title opens as "untitled"; no state file gives the defaults.
    QFile::remove(DlgNameConvention::StateFilePath());
    reopen();
    // Content type 0 adds no field to the title and leaves the version and modifier controls
    // disabled.
    dlg->PrepareForTitle(QString());
    EXPECT_EQ(dlg->filmTitle, QStringLiteral("untitled"));
    EXPECT_EQ(combo("cb_content_type")->currentIndex(), 0);
    EXPECT_FALSE(combo("cb_content_type_version")->isEnabled());
    EXPECT_FALSE(widget<QGroupBox>("gb_content_type_modifers")->isEnabled());
    EXPECT_EQ(dlg->GetClipTitle(), QStringLiteral("untitled_") + today);
}

TEST_F(NamingDialogTest, EmptyFilmTitleTakesTheFormsTextCleaned)
{
    // The form starts with "LUMORA " in the film-title field. Loading with an empty film title
    // takes that text and drops the trailing blank.
    dlg->LoadSettings(false);
    EXPECT_EQ(dlg->filmTitle, QStringLiteral("LUMORA"));
}

TEST_F(NamingDialogTest, OkRefusesInvalidTitlesInWarningBoxes)
{
    // Each click below should raise exactly one warning, and result() staying 0 shows the dialog
    // was not accepted.
    dlg->PrepareForTitle(QStringLiteral("X_FTR"));
    edit("le_film_title")->setText(QStringLiteral(" _ "));
    button("pb_ok")->click();
    EXPECT_EQ(boxes(), QStringList{box(Dialogs::Warning, kInvalid,
                                       QStringLiteral("Error: The Film Title Entered is invalid."))});
    EXPECT_EQ(dlg->result(), 0);

    Dialogs::clearRequests();
    edit("le_film_title")->setText(QStringLiteral("X"));
    // Audio language 16 without a subtitle language, territory or rating triggers the
    // partial-field refusal.
    combo("cb_language_audio")->setCurrentIndex(16);
    button("pb_ok")->click();
    EXPECT_EQ(boxes(), QStringList{box(Dialogs::Warning, kInvalid,
                                       QStringLiteral("The Clip Title does not follow the DCNC v9.  Clip title seems "
                                                      "to have one or more of the following fields present but not "
                                                      "all of them. Audio Language, Subtitle Language, Territory and "
                                                      "Rating"))});
    // Audio is cleared so that only the aspect ratio check fails: projector ratio 1 with an
    // interior ratio of 0.85.
    combo("cb_language_audio")->setCurrentIndex(0);
    combo("cb_projector_aspect_ratio")->setCurrentIndex(1);
    edit("le_interior_aspect_ratio")->setText(QStringLiteral("0.85"));
    Dialogs::clearRequests();
    button("pb_ok")->click();
    EXPECT_EQ(boxes(), QStringList{box(Dialogs::Warning, kInvalid,
                                       QStringLiteral("The Clip Title does not follow the DCNC v9.  Clip title seems "
                                                      "to have an invalid interior aspect ratio"))});
    // Refusals write nothing, so the state file still does not exist.
    EXPECT_FALSE(QFile::exists(DlgNameConvention::StateFilePath())) << "a refused title writes no state";
    EXPECT_EQ(dlg->result(), 0);
}

// A refused OK leaves the fields as the widgets set them: a sub-field that
// the check reads as another one (a lone motion simulator as the immersive
// sound, a chain as the version) does not turn up twice in the next title.
TEST_F(NamingDialogTest, RefusedOkLeavesTheFieldsAsTheWidgetsSetThem)
{
    const struct {
        const char *edit;
        const char *text;
        int languageAudio;
        const char *sentence;
        const char *fields; // the composed title between the content type and the date
    } cases[] = {
        {"le_motion_simulator_format", "DBOX", 0,
         " Clip title's Audio Type sub-fields seems to be invalid. MotionSimulator seems to be present but not "
         "ImmersiveSound.",
         "FTR_51-DBOX_4K"},
        {"le_content_type_modifier_chain", "3", 16,
         " Clip title seems to have one or more of the following fields present but not all of them. Audio "
         "Language, Subtitle Language, Territory and Rating",
         "FTR-3_EN_51_4K"},
    };
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Each case is refused once. The case then composes the title after switching resolution to
    // 4K. For DBOX the title is "SUNRISE_FTR_51-DBOX_4K_" plus today, with DBOX appearing once.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        reopen();
        dlg->PrepareForTitle(QStringLiteral("SUNRISE_FTR"));
        combo("cb_audio_type")->setCurrentIndex(1); // 51
        edit(c.edit)->setText(QLatin1String(c.text));
        combo("cb_language_audio")->setCurrentIndex(c.languageAudio);
        const QString refusal = box(Dialogs::Warning, kInvalid,
                                    QStringLiteral("The Clip Title does not follow the DCNC v9. ") + c.sentence);
        Dialogs::clearRequests();
        button("pb_ok")->click();
        EXPECT_EQ(boxes(), QStringList{refusal});

        combo("cb_resolution")->setCurrentIndex(2); // 4K
        EXPECT_EQ(dlg->GetClipTitle().toStdString(),
                  QStringLiteral("SUNRISE_%1_%2").arg(QLatin1String(c.fields), today).toStdString());
        Dialogs::clearRequests();
        // The first refusal left the fields untouched, so a second OK is refused with the same
        // message.
        button("pb_ok")->click();
        EXPECT_EQ(boxes(), QStringList{refusal});
        EXPECT_EQ(dlg->result(), 0);
    }
}

// Accepting writes the whole form to the state file, and a later refused title rebuilds the same
// form from it.
TEST_F(NamingDialogTest, OkWritesTheStateThatTheNextRunReadsBack)
{
    dlg->PrepareForTitle(QStringLiteral("X_FTR"));
    combo("cb_content_type_version")->setCurrentIndex(13); // letter A: the note
    check("cb_content_type_modifier_pre")->setChecked(true);
    edit("le_content_type_modifier_chain")->setText(QStringLiteral("Fix"));
    combo("cb_projector_aspect_ratio")->setCurrentIndex(2);
    edit("le_interior_aspect_ratio")->setText(QStringLiteral("2.39"));
    combo("cb_language_audio")->setCurrentIndex(16);
    combo("cb_language_subtitle")->setCurrentIndex(22);
    check("cb_language_open_caption")->setChecked(true);
    combo("cb_territory")->setCurrentIndex(113);
    combo("cb_rating")->setCurrentIndex(12); // the Austrian "06" row: only the index keeps it
    combo("cb_audio_type")->setCurrentIndex(6);
    edit("le_immersive_sound_format")->setText(QStringLiteral("ATMOS"));
    edit("le_motion_simulator_format")->setText(QStringLiteral("DBOX"));
    combo("cb_resolution")->setCurrentIndex(1);
    combo("cb_studio")->setCurrentIndex(30);
    combo("cb_facility")->setCurrentIndex(5);
    combo("cb_package_standard")->setCurrentIndex(4);
    combo("cb_package_type")->setCurrentIndex(3);
    const QString accepted = dlg->GetClipTitle();

    button("pb_ok")->click();
    EXPECT_EQ(boxes(),
              QStringList{box(Dialogs::Information, QStringLiteral("Note"),
                              QStringLiteral("Using letters for the Content Version, as opposed to numbers, "
                                             "is not specified per the naming convention. Identification of "
                                             "letters for a Content Version might not be recognized by others"))});
    // The note is informational only: the dialog is still accepted, and OK does not change the
    // composed title.
    EXPECT_EQ(dlg->result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg->GetClipTitle(), accepted);

    // The territory index is stored under "territoryAudio" and the subtitle index under
    // "subtitleAudio".
    EXPECT_EQ(stored("territoryAudio").toInt(), 113);
    EXPECT_EQ(stored("subtitleAudio").toInt(), 22);
    EXPECT_EQ(stored("rating").toInt(), 12);
    EXPECT_EQ(stored("interioraspectRatio").toString(), QStringLiteral("2.39"));
    {
        QSettings s(DlgNameConvention::StateFilePath(), QSettings::IniFormat);
        // Exactly 25 keys are stored, and the date is not among them.
        EXPECT_EQ(s.allKeys().size(), 25);
        EXPECT_FALSE(s.contains(QStringLiteral("date")));
    }

    // The next run with a refused title comes back to the same form.
    reopen();
    // "X" alone is refused as a title, so every field comes from the stored state.
    dlg->PrepareForTitle(QStringLiteral("X"));
    const char *combos[] = {"cb_content_type_version",
                            "cb_projector_aspect_ratio",
                            "cb_language_audio",
                            "cb_language_subtitle",
                            "cb_territory",
                            "cb_rating",
                            "cb_audio_type",
                            "cb_resolution",
                            "cb_studio",
                            "cb_facility",
                            "cb_package_standard",
                            "cb_package_type"};
    // Paired by position with combos; these are the indices set before OK.
    const int indices[] = {13, 2, 16, 22, 113, 12, 6, 1, 30, 5, 4, 3};
    for (size_t i = 0; i < sizeof(indices) / sizeof(indices[0]); ++i)
        EXPECT_EQ(combo(combos[i])->currentIndex(), indices[i]) << combos[i];
    EXPECT_TRUE(check("cb_content_type_modifier_pre")->isChecked());
    EXPECT_TRUE(check("cb_language_open_caption")->isChecked());
    EXPECT_EQ(edit("le_interior_aspect_ratio")->text(), QStringLiteral("2.39"));
    EXPECT_EQ(edit("le_immersive_sound_format")->text(), QStringLiteral("ATMOS"));
    EXPECT_EQ(dlg->GetClipTitle(), accepted);

    // Version 12 is accepted without the note.
    Dialogs::clearRequests();
    // Numeric version 12 is accepted without an information box.
    combo("cb_content_type_version")->setCurrentIndex(12);
    button("pb_ok")->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(dlg->result(), int(QDialog::Accepted));
}

// The main window's whole use of the dialog in one call.
TEST_F(NamingDialogTest, EditTitleReturnsTheAcceptedTitleOnly)
{
    QString title = QStringLiteral("X_FTR");
    // The zero-delay timer fires once an event loop runs, which here is the one EditTitle runs
    // while its dialog is open. The timer finds the dialog among top-level widgets and clicks
    // Cancel.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<DlgNameConvention *>(w))
                if (auto *b = d->findChild<QPushButton *>(QStringLiteral("pb_cancel")))
                    b->click();
    });
    // On cancel EditTitle returns false and leaves the caller's string unchanged.
    EXPECT_FALSE(DlgNameConvention::EditTitle(nullptr, &title));
    EXPECT_EQ(title, QStringLiteral("X_FTR"));

    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<DlgNameConvention *>(w)) {
                // Resolution index 2 adds "4K" to the title before OK.
                d->findChild<QComboBox *>(QStringLiteral("cb_resolution"))->setCurrentIndex(2);
                d->findChild<QPushButton *>(QStringLiteral("pb_ok"))->click();
            }
    });
    EXPECT_TRUE(DlgNameConvention::EditTitle(nullptr, &title));
    // On acceptance EditTitle writes the composed title back through the pointer.
    EXPECT_EQ(title, QStringLiteral("X_FTR_4K_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}
