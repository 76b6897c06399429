// The dialog state file: the last accepted choices, put onto the form before
// the dialog is shown and written when OK accepts a title.

#include "naming/dlgnameconvention.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/settings_file.h"
#include "naming/title_text.h"
#include "ui_dlgnameconvention.h"

#include <QLocale>

namespace {

// A stored or parsed index outside the combo box's items selects nothing.
int itemIndex(const QComboBox *box, int index)
{
    // Both -1 and any index at or past count() fall back to item 0, the none item. For example, a
    // stored rating of 400 on the rating box, which holds 374 items (none plus 373 values),
    // selects none.
    return (index >= 0 && index < box->count()) ? index : 0;
}

// The state file's keys and the members they keep.
const struct {
    // Each entry pairs a state-file key with a pointer to an int member, so LoadSettings and
    // on_pb_ok_clicked walk the same table and any key listed here is both read and written. The
    // key strings are the names already in existing state files, so renaming one leaves its stored
    // value unread.
    const char *key;
    int DlgNameConvention::*member;
} kIndexKeys[] = {
    {"contentType", &DlgNameConvention::savedContentType},
    {"contentTypeVersion", &DlgNameConvention::savedContentTypeVersion},
    {"contentTypeIdentifier", &DlgNameConvention::savedContentTypeIdentifier},
    {"contentTypeModifierTemp", &DlgNameConvention::savedContentTypeModifierTemp},
    {"contentTypeModifierPre", &DlgNameConvention::savedContentTypeModifierPre},
    {"contentTypeModifierRedBand", &DlgNameConvention::savedContentTypeModifierRedBand},
    {"contentTypeModifierLuminance", &DlgNameConvention::savedContentTypeModifierLuminance},
    {"contentTypeModifierFrameRate", &DlgNameConvention::savedContentTypeModifierFrameRate},
    {"aspectRatio", &DlgNameConvention::savedAspectRatio},
    {"languageAudio", &DlgNameConvention::savedLanguageAudio},
    {"subtitleAudio", &DlgNameConvention::savedSubtitleAudio},
    {"languageClosedCaption", &DlgNameConvention::savedLanguageClosedCaption},
    {"languageOpenCaption", &DlgNameConvention::savedLanguageOpenCaption},
    {"territoryAudio", &DlgNameConvention::savedTerritoryAudio},
    {"rating", &DlgNameConvention::savedRating},
    {"audioType", &DlgNameConvention::savedAudioType},
    {"resolution", &DlgNameConvention::savedResolution},
    {"studio", &DlgNameConvention::savedStudio},
    {"facility", &DlgNameConvention::savedFacility},
    {"packageType", &DlgNameConvention::savedPackageType},
    {"packageStandard", &DlgNameConvention::savedPackageStandard},
};

// The free-text fields, handled like kIndexKeys but stored as strings; the interior aspect ratio
// gets its fallback in LoadSettings.
const struct {
    const char *key;
    QString DlgNameConvention::*member;
} kTextKeys[] = {
    {"contentTypeModifierChain", &DlgNameConvention::contentTypeModifierChain},
    {"interioraspectRatio", &DlgNameConvention::interiorAspectRatio},
    {"audioTypeImmersiveSound", &DlgNameConvention::audioTypeImmersiveSound},
    {"audioTypeMotionSimulator", &DlgNameConvention::audioTypeMotionSimulator},
};

} // namespace

QString DlgNameConvention::StateFilePath()
{
    // Its name is kApplicationName followed by the fixed suffix, and g_settings.settingsFilePath
    // decides its folder; custom_codes.cpp keeps the user studios and facilities in this same
    // file.
    return g_settings.settingsFilePath(QLatin1String(kApplicationName) + QStringLiteral("_naming_convention.ini"));
}

// With fromIni the saved members are first replaced by the file's values, discarding what
// ParseClipTitle left; without it they stay as the parse set them. Either way every widget is then
// set from the members.
void DlgNameConvention::LoadSettings(bool fromIni)
{
    if (fromIni) {
        const SettingsFile s(StateFilePath());
        for (const auto &k : kIndexKeys)
            this->*k.member = s.value(QLatin1String(k.key)).toInt();
        for (const auto &k : kTextKeys)
            this->*k.member = s.value(QLatin1String(k.key)).toString();
        // An empty or lone-dot ratio falls back to the same "0.00" that InitTables sets.
        if (interiorAspectRatio.isEmpty() || interiorAspectRatio == QLatin1String("."))
            interiorAspectRatio = QStringLiteral("0.00");
    }

    // An empty date shows today. A parsed date is read as yyyyMMdd with the C locale, so the
    // system locale cannot change its reading; with fromIni a non-empty date leaves the widget as
    // it is.
    if (date.isEmpty())
        ui->de_date->setDate(QDate::currentDate());
    else if (!fromIni)
        ui->de_date->setDate(QLocale::c().toDate(date, QStringLiteral("yyyyMMdd")));

    // A parsed film title goes onto the form; with none, the member takes the widget's text
    // through cleanFilmTitle, so member and form start out alike.
    if (!filmTitle.isEmpty())
        ui->le_film_title->setText(filmTitle);
    else
        filmTitle = naming::cleanFilmTitle(ui->le_film_title->text());

    // setCurrentIndex emits currentIndexChanged when the index differs from the current one, and
    // nothing blocks signals here, so slots connected to these boxes run as each is set.
    ui->cb_content_type->setCurrentIndex(itemIndex(ui->cb_content_type, savedContentType));
    ui->cb_content_type_version->setCurrentIndex(itemIndex(ui->cb_content_type_version, savedContentTypeVersion));
    ui->cb_content_type_identifier->setCurrentIndex(
        itemIndex(ui->cb_content_type_identifier, savedContentTypeIdentifier));
    ui->cb_content_type_modifier_temp->setChecked(savedContentTypeModifierTemp != 0);
    ui->cb_content_type_modifier_pre->setChecked(savedContentTypeModifierPre != 0);
    ui->cb_content_type_modifier_redband->setChecked(savedContentTypeModifierRedBand != 0);
    ui->le_content_type_modifier_chain->setText(contentTypeModifierChain);
    ui->cb_content_type_modifier_luminance->setCurrentIndex(
        itemIndex(ui->cb_content_type_modifier_luminance, savedContentTypeModifierLuminance));
    ui->cb_content_type_modifier_framerate->setCurrentIndex(
        itemIndex(ui->cb_content_type_modifier_framerate, savedContentTypeModifierFrameRate));
    // An out-of-range stored type counts as none here too. This only disables the version box and
    // modifier group; it never enables them.
    if (itemIndex(ui->cb_content_type, savedContentType) == 0) {
        ui->cb_content_type_version->setEnabled(false);
        ui->gb_content_type_modifers->setEnabled(false);
    }
    ui->cb_projector_aspect_ratio->setCurrentIndex(itemIndex(ui->cb_projector_aspect_ratio, savedAspectRatio));
    ui->le_interior_aspect_ratio->setText(interiorAspectRatio);
    ui->cb_language_audio->setCurrentIndex(itemIndex(ui->cb_language_audio, savedLanguageAudio));
    ui->cb_language_subtitle->setCurrentIndex(itemIndex(ui->cb_language_subtitle, savedSubtitleAudio));
    ui->cb_language_closed_caption->setChecked(savedLanguageClosedCaption != 0);
    ui->cb_language_open_caption->setChecked(savedLanguageOpenCaption != 0);
    ui->cb_territory->setCurrentIndex(itemIndex(ui->cb_territory, savedTerritoryAudio));
    ui->cb_rating->setCurrentIndex(itemIndex(ui->cb_rating, savedRating));
    ui->cb_audio_type->setCurrentIndex(itemIndex(ui->cb_audio_type, savedAudioType));
    ui->le_immersive_sound_format->setText(audioTypeImmersiveSound);
    ui->le_motion_simulator_format->setText(audioTypeMotionSimulator);
    ui->cb_resolution->setCurrentIndex(itemIndex(ui->cb_resolution, savedResolution));
    // The studio and facility indexes can point at user entries, which the constructor has already
    // appended. If fewer user entries exist now than when the index was stored, itemIndex falls
    // back to none, while a shifted list selects whatever entry now stands there.
    ui->cb_studio->setCurrentIndex(itemIndex(ui->cb_studio, savedStudio));
    ui->cb_facility->setCurrentIndex(itemIndex(ui->cb_facility, savedFacility));
    ui->cb_package_type->setCurrentIndex(itemIndex(ui->cb_package_type, savedPackageType));
    ui->cb_package_standard->setCurrentIndex(itemIndex(ui->cb_package_standard, savedPackageStandard));
}

// Nothing is stored unless the film title is non-empty and the composed title passes the check; on
// either failure a warning shows and the dialog stays open.
void DlgNameConvention::on_pb_ok_clicked()
{
    const QString title = QStringLiteral("Invalid Clip Title");
    QString reason;
    if (filmTitle.isEmpty()) {
        Dialogs::warning(this, title, QStringLiteral("Error: The Film Title Entered is invalid."));
        return;
    }
    // The check reads the title's sub-fields into the fields; the fields
    // follow the widgets, whatever the check made of the title.
    const KeptFields kept = keepFields();
    // The check fills reason, which is appended after the warning's fixed sentence.
    const bool valid = checkComposedTitle(&reason);
    restoreFields(kept);
    if (!valid) {
        Dialogs::warning(this, title, QStringLiteral("The Clip Title does not follow the DCNC v9. ") + reason);
        return;
    }

    // The state keeps combo indexes, not codes; for built-in items the index is the code's value.
    // Check boxes are kept as 1 or 0 so they fit the int table.
    savedContentType = ui->cb_content_type->currentIndex();
    savedContentTypeVersion = ui->cb_content_type_version->currentIndex();
    savedContentTypeIdentifier = ui->cb_content_type_identifier->currentIndex();
    savedContentTypeModifierTemp = ui->cb_content_type_modifier_temp->isChecked() ? 1 : 0;
    savedContentTypeModifierPre = ui->cb_content_type_modifier_pre->isChecked() ? 1 : 0;
    savedContentTypeModifierRedBand = ui->cb_content_type_modifier_redband->isChecked() ? 1 : 0;
    savedContentTypeModifierLuminance = ui->cb_content_type_modifier_luminance->currentIndex();
    savedContentTypeModifierFrameRate = ui->cb_content_type_modifier_framerate->currentIndex();
    contentTypeModifierChain = ui->le_content_type_modifier_chain->text();
    savedAspectRatio = ui->cb_projector_aspect_ratio->currentIndex();
    interiorAspectRatio = ui->le_interior_aspect_ratio->text();
    savedLanguageAudio = ui->cb_language_audio->currentIndex();
    savedSubtitleAudio = ui->cb_language_subtitle->currentIndex();
    savedLanguageClosedCaption = ui->cb_language_closed_caption->isChecked() ? 1 : 0;
    savedLanguageOpenCaption = ui->cb_language_open_caption->isChecked() ? 1 : 0;
    savedTerritoryAudio = ui->cb_territory->currentIndex();
    savedRating = ui->cb_rating->currentIndex();
    savedAudioType = ui->cb_audio_type->currentIndex();
    audioTypeImmersiveSound = ui->le_immersive_sound_format->text();
    audioTypeMotionSimulator = ui->le_motion_simulator_format->text();
    savedResolution = ui->cb_resolution->currentIndex();
    savedStudio = ui->cb_studio->currentIndex();
    savedFacility = ui->cb_facility->currentIndex();
    savedPackageType = ui->cb_package_type->currentIndex();
    savedPackageStandard = ui->cb_package_standard->currentIndex();

    // Version indexes 1 to 12 are the numbers VER_1 to VER_12, and from 13 (VER_A) on they are
    // letters. Picking B, index 14, shows this note, yet the title is still accepted.
    if (savedContentTypeVersion > 12)
        Dialogs::information(this, QStringLiteral("Note"),
                             QStringLiteral("Using letters for the Content Version, as opposed to numbers, is not "
                                            "specified per the naming convention. Identification of letters for a "
                                            "Content Version might not be recognized by others"));

    // Every key of both tables is written on each accept, before accept() closes the dialog.
    SettingsFile s(StateFilePath());
    for (const auto &k : kIndexKeys)
        s.setValue(QLatin1String(k.key), this->*k.member);
    for (const auto &k : kTextKeys)
        s.setValue(QLatin1String(k.key), this->*k.member);
    accept();
}
