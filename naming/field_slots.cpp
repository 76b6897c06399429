// The field slots: every editor of the form keeps its title field in step
// and recomposes the title.

#include "naming/dlgnameconvention.h"

#include "naming/code_lists.h"
#include "naming/title_text.h"
#include "ui_dlgnameconvention.h"

#include <QLocale>

namespace {

// Item 0 empties the field, item v sets the list's code of value v, any
// other index leaves the field as it is.
void applyCode(QString &field, const naming::CodeList &list, int index)
{
    // An index of -1, which a QComboBox reports when it has no current item, fails both tests and
    // leaves the field unchanged, and so does any index past the list's size.
    if (index == 0)
        field.clear();
    else if (index >= 1 && index <= list.size())
        field = list.code(index);
}

// The same for the studio and facility combo boxes, whose user-defined
// entries follow the built-in items and a separator.
void applyCodeOrCustom(QString &field, const naming::CodeList &list, const QStringList &custom, int index)
{
    // Index 0 still empties the field, and indexes 1 through list.size() still take the built-in
    // code, exactly as in applyCode.
    if (index == 0) {
        field.clear();
    } else if (index >= 1 && index <= list.size()) {
        field = list.code(index);
    } else {
        // Built-in items fill indexes 1 to list.size(), and the separator takes list.size() + 1,
        // so custom entries start at list.size() + 2. With 10 built-in items, index 12 gives k =
        // 0, the first custom entry.
        const int k = index - (list.size() + 2);
        // Unlike applyCode, an index with no matching entry clears the field instead of leaving
        // it. With 10 built-in items, the separator at 11 gives k = -1, and an index past the last
        // custom entry fails k < custom.size().
        field = (k >= 0 && k < custom.size()) ? custom.at(k) : QString();
    }
}

} // namespace

void DlgNameConvention::on_le_film_title_textChanged()
{
    // The field holds the cleaned form of the text, while the line edit keeps exactly what the
    // user typed.
    filmTitle = naming::cleanFilmTitle(ui->le_film_title->text());
    // Each slot in this file ends by calling UpdateClipTitle, so the composed title reflects a
    // field as soon as it changes.
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_content_type_currentIndexChanged(int index)
{
    // While the flag is set, the handler returns before touching anything, so contentType keeps
    // its previous code and the title is not recomposed.
    if (ignoreContentTypeChange)
        return;
    if (index != 0) {
        ui->cb_content_type_version->setEnabled(true);
        ui->gb_content_type_modifers->setEnabled(true);
    } else {
        ui->cb_content_type_version->setEnabled(false);
        ui->gb_content_type_modifers->setEnabled(false);
        ui->cb_content_type_version->setCurrentIndex(0);
        ui->cb_content_type_modifier_temp->setChecked(false);
        ui->cb_content_type_modifier_pre->setChecked(false);
        ui->cb_content_type_modifier_redband->setChecked(false);
        ui->cb_content_type_identifier->setCurrentIndex(0);
        ui->cb_content_type_modifier_framerate->setCurrentIndex(0);
        ui->cb_content_type_modifier_luminance->setCurrentIndex(0);
        ui->le_content_type_modifier_chain->setText(QString());
    }
    // This runs after the resets, so by the final UpdateClipTitle both contentType and the
    // dependent fields are already empty.
    applyCode(contentType, naming::contentTypeList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_content_type_version_currentIndexChanged(int index)
{
    applyCode(contentTypeVersion, naming::contentTypeVersionList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_content_type_modifier_temp_stateChanged(int index)
{
    // Any state other than Qt::Unchecked counts as set, including Qt::PartiallyChecked.
    contentTypeModifierTemp = index != Qt::Unchecked;
    // Temp and pre exclude each other. Checking temp unchecks pre, whose own slot then stores
    // false in contentTypeModifierPre, so at most one of the two flags stays true.
    if (contentTypeModifierTemp)
        ui->cb_content_type_modifier_pre->setChecked(false);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_content_type_modifier_pre_stateChanged(int index)
{
    contentTypeModifierPre = index != Qt::Unchecked;
    // This mirrors the temp slot, so checking pre turns contentTypeModifierTemp back to false
    // through that slot.
    if (contentTypeModifierPre)
        ui->cb_content_type_modifier_temp->setChecked(false);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_content_type_modifier_redband_stateChanged(int index)
{
    contentTypeModifierRedBand = index != Qt::Unchecked;
    UpdateClipTitle();
}

void DlgNameConvention::on_le_content_type_modifier_chain_textChanged()
{
    contentTypeModifierChain = naming::withoutSeparators(ui->le_content_type_modifier_chain->text());
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_content_type_identifier_currentIndexChanged(int index)
{
    applyCode(contentTypeIdentifier, naming::contentTypeIdentifierList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_content_type_modifier_luminance_currentIndexChanged(int index)
{
    applyCode(contentTypeModifierLuminance, naming::luminanceList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_content_type_modifier_framerate_currentIndexChanged(int index)
{
    applyCode(contentTypeModifierFrameRate, naming::frameRateList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_projector_aspect_ratio_currentIndexChanged(int index)
{
    applyCode(aspectRatio, naming::aspectRatioList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_le_interior_aspect_ratio_textChanged()
{
    // Only dots are removed, so typing 2.39 stores 239, and any other character is kept as typed.
    interiorAspectRatio = ui->le_interior_aspect_ratio->text().remove(QLatin1Char('.'));
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_language_closed_caption_stateChanged(int index)
{
    languageClosedCaption = index != Qt::Unchecked;
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_language_open_caption_stateChanged(int index)
{
    languageOpenCaption = index != Qt::Unchecked;
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_audio_type_currentIndexChanged(int index)
{
    applyCode(audioType, naming::audioTypeList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_le_immersive_sound_format_textChanged()
{
    audioTypeImmersiveSound = naming::withoutSeparators(ui->le_immersive_sound_format->text());
    UpdateClipTitle();
}

void DlgNameConvention::on_le_motion_simulator_format_textChanged()
{
    audioTypeMotionSimulator = naming::withoutSeparators(ui->le_motion_simulator_format->text());
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_resolution_currentIndexChanged(int index)
{
    applyCode(resolution, naming::resolutionList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_de_date_dateChanged(const QDate &newDate)
{
    // The C locale keeps the digits ASCII whatever the user's locale is. The pattern gives eight
    // zero-padded digits: year, then month, then day.
    date = QLocale::c().toString(newDate, QStringLiteral("yyyyMMdd"));
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_package_standard_currentIndexChanged(int index)
{
    applyCode(packageStandard, naming::packageStandardList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_package_type_currentIndexChanged(int index)
{
    applyCode(packageType, naming::packageTypeList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_language_audio_currentIndexChanged(int index)
{
    applyCode(languageAudio, naming::languageAudioList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_language_subtitle_currentIndexChanged(int index)
{
    applyCode(languageSubtitle, naming::languageSubtitleList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_territory_currentIndexChanged(int index)
{
    applyCode(territory, naming::territoryList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_rating_currentIndexChanged(int index)
{
    applyCode(rating, naming::ratingList(), index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_studio_currentIndexChanged(int index)
{
    // The custom entries come from customStudios, so the meaning of an index past the built-in
    // studios depends on that list's current contents.
    applyCodeOrCustom(studio, naming::studioList(), customStudios, index);
    UpdateClipTitle();
}

void DlgNameConvention::on_cb_facility_currentIndexChanged(int index)
{
    applyCodeOrCustom(facility, naming::facilityList(), customFacilities, index);
    UpdateClipTitle();
}
