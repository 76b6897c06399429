// Composing the composition title from the dialog's fields.

#include "naming/dlgnameconvention.h"

#include "naming/title_text.h"
#include "ui_dlgnameconvention.h"

#include <QLocale>

// Composes the title from the member fields in a fixed section order, stores it in clipTitle, then
// shows a coloured or plain form on the dialog's label. Sections are joined by '_' and sub-fields
// inside a section by '-'; an empty field adds nothing, so its section vanishes instead of leaving
// an empty one.
void DlgNameConvention::UpdateClipTitle()
{
    const QChar field = QLatin1Char('_');
    const QChar sub = QLatin1Char('-');
    QString t = filmTitle + field;

    // Modifiers are written only after a content type, and always in this order; for example, FTR
    // with version 2 and Temp set gives FTR-2-Temp_.
    if (!contentType.isEmpty()) {
        t += contentType;
        if (!contentTypeVersion.isEmpty())
            t += sub + contentTypeVersion;
        if (contentTypeModifierTemp)
            t += sub + QStringLiteral("Temp");
        if (contentTypeModifierPre)
            t += sub + QStringLiteral("Pre");
        if (contentTypeModifierRedBand)
            t += sub + QStringLiteral("RedBand");
        if (!contentTypeModifierChain.isEmpty())
            t += sub + contentTypeModifierChain;
        if (!contentTypeIdentifier.isEmpty())
            t += sub + contentTypeIdentifier;
        if (!contentTypeModifierLuminance.isEmpty())
            t += sub + contentTypeModifierLuminance;
        if (!contentTypeModifierFrameRate.isEmpty())
            t += sub + contentTypeModifierFrameRate;
        t += field;
    }

    // When an interior ratio is present, the section closes after it rather than after the aspect
    // ratio; with no aspect ratio the section then starts with '-', and the parser accepts that
    // where the first sub-field is empty.
    const bool noInterior = naming::isNoInteriorAspectRatio(interiorAspectRatio);
    if (!aspectRatio.isEmpty()) {
        t += aspectRatio;
        if (noInterior)
            t += field;
    }
    if (!noInterior)
        t += sub + interiorAspectRatio + field;

    // Each language piece closes the section with '_' only when no later piece follows it, so
    // audio A with closed captions gives A-CCAP_.
    if (!languageAudio.isEmpty()) {
        t += languageAudio;
        if (languageSubtitle.isEmpty() && !languageClosedCaption && !languageOpenCaption)
            t += field;
    }
    if (!languageSubtitle.isEmpty()) {
        t += sub + languageSubtitle;
        if (!languageClosedCaption && !languageOpenCaption)
            t += field;
    }
    if (languageClosedCaption) {
        t += sub + QStringLiteral("CCAP");
        if (!languageOpenCaption)
            t += field;
    }
    if (languageOpenCaption)
        t += sub + QStringLiteral("OCAP") + field;

    if (!territory.isEmpty()) {
        t += territory;
        if (rating.isEmpty())
            t += field;
    }
    if (!rating.isEmpty())
        t += sub + rating + field;

    if (!audioType.isEmpty()) {
        t += audioType;
        if (audioTypeImmersiveSound.isEmpty() && audioTypeMotionSimulator.isEmpty())
            t += field;
    }
    if (!audioTypeImmersiveSound.isEmpty()) {
        t += sub + audioTypeImmersiveSound;
        if (audioTypeMotionSimulator.isEmpty())
            t += field;
    }
    if (!audioTypeMotionSimulator.isEmpty())
        t += sub + audioTypeMotionSimulator + field;

    if (!resolution.isEmpty())
        t += resolution + field;
    if (!studio.isEmpty())
        t += studio + field;
    // An empty date is filled with today's date and stored in the member, so later compositions
    // reuse it; the C locale keeps the yyyyMMdd digits the same whatever the user's locale.
    if (date.isEmpty())
        date = QLocale::c().toString(QDate::currentDate(), QStringLiteral("yyyyMMdd"));
    t += date + field;
    if (!facility.isEmpty())
        t += facility + field;
    if (!packageStandard.isEmpty())
        t += packageStandard + field;
    if (!packageType.isEmpty())
        t += packageType;
    // Every section except the package type ends in '_', so when the package type is empty the
    // final separator is dropped here.
    if (t.endsWith(field))
        t.chop(1);
    clipTitle = t;

    // The fields follow the widgets while the dialog is shown: reading the
    // composed title back must not rewrite them (a chain equal to a version
    // code, or a motion simulator without an immersive sound, would otherwise
    // be read as another sub-field and written twice by the next composition).
    // A title that OK refuses for its chosen fields alone is shown as a
    // refused one.
    const KeptFields kept = keepFields();
    const QString shown = groupChosenIncomplete() ? t : ParseClipTitle(t);
    // Only the kept members are put back; the has-flags and saved indices that the parse wrote
    // stay as it left them.
    restoreFields(kept);

    // A refused title comes back as it is; it is shown as plain text, never
    // read as markup.
    if (shown == t && t.toHtmlEscaped() != t)
        ui->label_clip_title_name->setText(QStringLiteral("<span>") + t.toHtmlEscaped() + QStringLiteral("</span>"));
    else
        ui->label_clip_title_name->setText(shown);
}

// The brace list fills KeptFields in its member order, so a new member needs its place here and
// its copy back in restoreFields.
DlgNameConvention::KeptFields DlgNameConvention::keepFields() const
{
    return {contentTypeVersion,
            contentTypeModifierChain,
            interiorAspectRatio,
            audioTypeImmersiveSound,
            audioTypeMotionSimulator,
            filmTitle,
            contentType,
            date,
            contentTypeModifierTemp,
            contentTypeModifierPre,
            contentTypeModifierRedBand,
            languageClosedCaption,
            languageOpenCaption};
}

// The exact inverse of keepFields: each kept member is written back, including a date filled in by
// the composition that took the snapshot.
void DlgNameConvention::restoreFields(const KeptFields &kept)
{
    contentTypeVersion = kept.contentTypeVersion;
    contentTypeModifierChain = kept.contentTypeModifierChain;
    interiorAspectRatio = kept.interiorAspectRatio;
    audioTypeImmersiveSound = kept.audioTypeImmersiveSound;
    audioTypeMotionSimulator = kept.audioTypeMotionSimulator;
    filmTitle = kept.filmTitle;
    contentType = kept.contentType;
    date = kept.date;
    contentTypeModifierTemp = kept.temp;
    contentTypeModifierPre = kept.pre;
    contentTypeModifierRedBand = kept.redBand;
    languageClosedCaption = kept.closedCaption;
    languageOpenCaption = kept.openCaption;
}
