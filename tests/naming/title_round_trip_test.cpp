// Composing, checking and parsing agree: a title composed from random valid
// field choices opens again with the same fields and the same title.

#include "naming_dialog_fixture.h"

#include "naming/code_lists.h"

#include <QRandomGenerator>

namespace {

struct Choice {
    const char *widget;
    int index;
};

} // namespace

// Composed titles whose codes also read as codes of other fields: a rating
// "S" (an aspect ratio), facilities and studios "TW", "SA" (territories), an
// audio type "10" with sub-fields (a rating).
TEST_F(NamingDialogTest, TitlesWithCodesSharedBetweenFieldsRoundTrip)
{
    // Each title must pass the check, be parsed back by PrepareForTitle and compose to the
    // identical string.
    const char *const titles[] = {
        "R62_F_NL-QMT-CCAP-OCAP_MA-S_71-ATMOS-DBOX_4K_UIG_20160516_VF3",
        "R67_RTG-F-G-RedBand-Fix-3D-45fl_F-239_51_ELO_20130107_TW_SMPTE-3D_OV",
        "R99_PRO-C-Temp-Mix9-2D-4fl-60_S-239_10-ATMOS-DBOX_2K_VEX_20280105_CHR_SMPTE_VF",
        "R593_FTR-2-Pre-Fix-3D-4fl-48_C-185_SA_20010817_PSC_SMPTE-3D",
    };
    for (const char *t : titles) {
        const QString title = QLatin1String(t);
        reopen();
        QString why;
        // The refusal reason is printed next to the title when the check fails.
        EXPECT_TRUE(dlg->CheckClipTitle(title, &why)) << t << why.toStdString();
        dlg->PrepareForTitle(title);
        EXPECT_EQ(dlg->GetClipTitle(), title);
    }
}

namespace {

// The fields and modifier flags that a title carries, in one list.
QStringList fieldsOf(const DlgNameConvention &d)
{
    // Both dialogs go through this function, so their lists line up index by index when compared
    // with !=.
    QStringList f = {d.filmTitle,
                     d.contentType,
                     d.contentTypeVersion,
                     d.contentTypeIdentifier,
                     d.contentTypeModifierLuminance,
                     d.contentTypeModifierFrameRate,
                     d.contentTypeModifierChain,
                     d.aspectRatio,
                     d.languageAudio,
                     d.languageSubtitle,
                     d.territory,
                     d.rating,
                     d.audioType,
                     d.audioTypeImmersiveSound,
                     d.audioTypeMotionSimulator,
                     d.resolution,
                     d.studio,
                     d.date,
                     d.facility,
                     d.packageType,
                     d.packageStandard};
    // The five flags are appended after the 21 texts as "1" or "0".
    for (bool flag : {d.contentTypeModifierTemp, d.contentTypeModifierPre, d.contentTypeModifierRedBand,
                      d.languageClosedCaption, d.languageOpenCaption})
        f << QLatin1String(flag ? "1" : "0");
    return f;
}

} // namespace

// One dialog composes a title from random choices on every widget; a new
// dialog, prepared as the main window prepares it, must read the same fields
// back and compose the same title. NAMING_ROUND_TRIP_SEED picks other titles.
TEST_F(NamingDialogTest, RandomValidTitlesRoundTrip)
{
    // When the variable is unset or not a number it reads as 0, which gives seed 1; the same seed
    // always gives the same titles.
    QRandomGenerator rng(qEnvironmentVariableIntValue("NAMING_ROUND_TRIP_SEED") + 1);
    // bounded(n) returns a value from 0 to n-1.
    const auto pick = [&rng](int n) { return int(rng.bounded(n)); };
    const char *const chains[] = {"", "Fix", "Mix9"};
    const char *const interiors[] = {"0.00", "1.85", "2.39"};
    QStringList failures;

    // The composer is first prepared from the short title "R_FTR" before its widgets are set.
    dlg->PrepareForTitle(QStringLiteral("R_FTR"));
    DlgNameConvention &composer = *dlg;
    const auto combo = [&composer](const char *name) { return composer.findChild<QComboBox *>(QLatin1String(name)); };
    const auto check = [&composer](const char *name) { return composer.findChild<QCheckBox *>(QLatin1String(name)); };
    const auto edit = [&composer](const char *name) { return composer.findChild<QLineEdit *>(QLatin1String(name)); };

    // Every round sets every widget, so nothing carries over from the last.
    for (int round = 0; round < 25; ++round) {
        edit("le_film_title")->setText(QStringLiteral("R%1").arg(round));
        const int ct = pick(13);
        combo("cb_content_type")->setCurrentIndex(ct);
        if (ct != 0) {
            combo("cb_content_type_version")->setCurrentIndex(pick(25));
            const int tp = pick(3);
            check("cb_content_type_modifier_temp")->setChecked(tp == 1);
            check("cb_content_type_modifier_pre")->setChecked(tp == 2);
            check("cb_content_type_modifier_redband")->setChecked(pick(2) == 1);
            edit("le_content_type_modifier_chain")->setText(QLatin1String(chains[pick(3)]));
            combo("cb_content_type_identifier")->setCurrentIndex(pick(3));
            combo("cb_content_type_modifier_luminance")->setCurrentIndex(pick(7));
            combo("cb_content_type_modifier_framerate")->setCurrentIndex(pick(8));
        }
        const int ar = pick(4);
        combo("cb_projector_aspect_ratio")->setCurrentIndex(ar);
        // Without a projector aspect ratio the interior is "0.00", which isNoInterior treats as no
        // interior ratio.
        edit("le_interior_aspect_ratio")->setText(QLatin1String(interiors[ar != 0 ? pick(3) : 0]));
        const bool group = pick(2) == 1;
        // The 1 + pick(n) form keeps index 0 out when the group is chosen. The four group widgets
        // are therefore set together or left at 0, matching the all-or-nothing group check.
        combo("cb_language_audio")->setCurrentIndex(group ? 1 + pick(58) : 0);
        combo("cb_language_subtitle")->setCurrentIndex(group ? 1 + pick(59) : 0);
        check("cb_language_closed_caption")->setChecked(group && pick(2) == 1);
        check("cb_language_open_caption")->setChecked(group && pick(2) == 1);
        combo("cb_territory")->setCurrentIndex(group ? 1 + pick(116) : 0);
        combo("cb_rating")->setCurrentIndex(group ? 1 + pick(373) : 0);
        const int audio = pick(9);
        combo("cb_audio_type")->setCurrentIndex(audio);
        // ATMOS and DBOX are set together, and only with a non-zero audio index, because a lone
        // immersive or motion sub-field is refused.
        const bool sub = audio != 0 && pick(2) == 1;
        edit("le_immersive_sound_format")->setText(QLatin1String(sub ? "ATMOS" : ""));
        edit("le_motion_simulator_format")->setText(QLatin1String(sub ? "DBOX" : ""));
        combo("cb_resolution")->setCurrentIndex(pick(3));
        combo("cb_studio")->setCurrentIndex(pick(52));
        // The day is capped at 28 so that every month gives a valid date; years run from 2000 to
        // 2029.
        composer.findChild<QDateEdit *>()->setDate(QDate(2000 + pick(30), 1 + pick(12), 1 + pick(28)));
        combo("cb_facility")->setCurrentIndex(pick(350));
        combo("cb_package_standard")->setCurrentIndex(pick(5));
        combo("cb_package_type")->setCurrentIndex(pick(11));

        const QString title = composer.GetClipTitle();
        QString why;
        // A composed title that is refused is logged and not parsed, since there is nothing to
        // compare.
        if (!composer.CheckClipTitle(title, &why)) {
            failures << QStringLiteral("refused: %1 (%2)").arg(title, why);
            continue;
        }
        // The composer's fields are captured before the reader is built, so the comparison below
        // uses what was composed.
        const QStringList fields = fieldsOf(composer);

        // A fresh dialog must rebuild both the title string and every field from the title alone.
        DlgNameConvention reader;
        reader.PrepareForTitle(title);
        if (reader.GetClipTitle() != title || fieldsOf(reader) != fields)
            failures << QStringLiteral("%1 -> %2 [%3] vs [%4]")
                            .arg(title, reader.GetClipTitle(), fields.join(QLatin1Char('|')),
                                 fieldsOf(reader).join(QLatin1Char('|')));
    }
    // Failures are collected over all 25 rounds, so a single run reports every mismatch.
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}
