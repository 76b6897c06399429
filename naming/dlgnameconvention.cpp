/*
 * Builds and runs the naming-convention dialog. The constructor fills every combo box from its
 * code list and then appends the user studios and facilities behind the built-in items. EditTitle
 * prepares the dialog for a title: InitTables resets fields and tables, the title is checked and
 * parsed, and LoadSettings puts the choices onto the form. It then runs the dialog modally and
 * reads the composed title only on accept. The Get and Is accessors read the widgets directly, so
 * they reflect the form's current, unsaved state.
 */
#include "naming/dlgnameconvention.h"

#include "app/base/tab_order.h"
#include "app/base/window_fit.h"
#include "naming/code_lists.h"
#include "naming/title_text.h"
#include "ui_dlgnameconvention.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace {

// Characters of a studio or facility name its list shows before the pop-up.
constexpr int kListedCodeLength = 20;

} // namespace

// fillComboBoxes has to run before LoadCustomStudios and LoadCustomFacilities. The user entries
// are appended after the last item, and their table values (built-in count + 2 + k) assume the
// built-in items are already there.
DlgNameConvention::DlgNameConvention(QWidget *parent) : QDialog(parent), ui(new Ui::DlgNameConvention)
{
    ui->setupUi(this);
    fillComboBoxes();
    // Set only after the boxes are filled; InitTables raises it just around its own preset
    // selection.
    ignoreContentTypeChange = false;
    setAttribute(Qt::WA_MacSmallSize);
    setWindowTitle(QStringLiteral("Digital Cinema Naming Convention v9"));

    // "_" and "-" separate the title's fields and sub-fields: free-text
    // sub-fields cannot be typed with them.
    auto *freeText = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^_\\-]*")), this);
    ui->le_content_type_modifier_chain->setValidator(freeText);
    ui->le_immersive_sound_format->setValidator(freeText);
    ui->le_motion_simulator_format->setValidator(freeText);

    // Connected before the user entries load, so the remove button follows each later index
    // change, including the selection addEntry makes.
    connect(ui->cb_studio, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DlgNameConvention::on_StudioChanged);
    connect(ui->pb_new_studio, &QPushButton::pressed, this, &DlgNameConvention::AddNewStudio);
    connect(ui->pb_remove_studio, &QPushButton::pressed, this, &DlgNameConvention::RemoveSelectedStudio);
    connect(ui->pb_reset_studio, &QPushButton::pressed, this, &DlgNameConvention::ResetStudioList);
    ui->pb_remove_studio->setToolTip(
        QStringLiteral("Remove user defined studio selected. Default studios cannot be removed"));
    ui->pb_reset_studio->setToolTip(QStringLiteral("Remove all user defined studios"));
    // Reads the state file only while the entry list is empty, so this first call fills it and a
    // second would change nothing.
    LoadCustomStudios();

    connect(ui->cb_facility, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DlgNameConvention::on_FacilityChanged);
    connect(ui->pb_new_facility, &QPushButton::pressed, this, &DlgNameConvention::AddNewFacility);
    connect(ui->pb_remove_facility, &QPushButton::pressed, this, &DlgNameConvention::RemoveSelectedFacility);
    connect(ui->pb_reset_facility, &QPushButton::pressed, this, &DlgNameConvention::ResetFacilitiesList);
    ui->pb_remove_facility->setToolTip(
        QStringLiteral("Remove user defined facility selected. Default facilities cannot be removed"));
    ui->pb_reset_facility->setToolTip(QStringLiteral("Remove all user defined facilities"));
    LoadCustomFacilities();

    // The studio and facility rows hold their list beside three buttons: at
    // the width of their longest name (their pop-ups still show it whole)
    // they would make the dialog wider than a small screen.
    for (QComboBox *box : {ui->cb_studio, ui->cb_facility}) {
        // With this policy the width comes from the minimum contents length, 20 characters, not
        // from the longest item.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(kListedCodeLength);
    }
    keepOnScreenWhenShown(this);
    // The form's controls were made in another order than it shows them.
    keepTabInScreenOrder(this);
}

DlgNameConvention::~DlgNameConvention()
{
    // ui is created with new in the constructor and deleted only here; the widgets it set up
    // belong to the dialog.
    delete ui;
}

// The combo boxes offer the code lists: item 0 for no code, item v for value
// v. Filling them must reach no field slot (the fields are not set up yet).
void DlgNameConvention::fillComboBoxes()
{
    // Every box gets its whole list, with item 0 as the none text, so combo index and code value
    // agree. Row order does not matter, as each box is filled on its own.
    const struct {
        QComboBox *box;
        const naming::CodeList &list;
    } combos[] = {
        {ui->cb_package_standard, naming::packageStandardList()},
        {ui->cb_projector_aspect_ratio, naming::aspectRatioList()},
        {ui->cb_content_type_identifier, naming::contentTypeIdentifierList()},
        {ui->cb_content_type_modifier_luminance, naming::luminanceList()},
        {ui->cb_content_type_modifier_framerate, naming::frameRateList()},
        {ui->cb_audio_type, naming::audioTypeList()},
        {ui->cb_resolution, naming::resolutionList()},
        {ui->cb_content_type, naming::contentTypeList()},
        {ui->cb_package_type, naming::packageTypeList()},
        {ui->cb_territory, naming::territoryList()},
        {ui->cb_language_subtitle, naming::languageSubtitleList()},
        {ui->cb_language_audio, naming::languageAudioList()},
        {ui->cb_rating, naming::ratingList()},
        {ui->cb_content_type_version, naming::contentTypeVersionList()},
        {ui->cb_studio, naming::studioList()},
        {ui->cb_facility, naming::facilityList()},
    };
    for (const auto &c : combos) {
        // Blocks this box's signals for its fill only, so clear and insert emit no
        // currentIndexChanged; the blocker restores them at the end of each pass.
        const QSignalBlocker block(c.box);
        naming::fillComboBox(c.box, c.list);
    }
}

// Resets every field text, saved index and presence flag, and refills the code tables; a non-empty
// word presets the content type. Tables are filled without being emptied, so user studios and
// facilities the constructor put there keep their values.
void DlgNameConvention::InitTables(const QString &contentWord)
{
    // savedContentType is cleared here, ahead of the preset, and is the only saved index the reset
    // block below leaves alone.
    savedContentType = 0;
    contentType.clear();
    naming::fillCodeTable(m_contentTypeTable, naming::contentTypeList());
    if (!contentWord.isEmpty()) {
        // For example, "rating" gives CT_RTG_F, value 6: contentType becomes code 6 of the list
        // and the box selects item 6. An unknown word gives feature, value 1.
        const CONTENT_TYPE preset = naming::contentTypeForWord(contentWord);
        contentType = naming::contentTypeList().code(preset);
        savedContentType = preset;
        ignoreContentTypeChange = true;
        ui->cb_content_type->setCurrentIndex(savedContentType);
        ignoreContentTypeChange = false;
    }
    contentTypeVersion.clear();
    naming::fillCodeTable(m_contentTypeVersionTable, naming::contentTypeVersionList());
    contentTypeIdentifier.clear();
    naming::fillCodeTable(m_contentTypeIdentifierTable, naming::contentTypeIdentifierList());
    contentTypeModifierLuminance.clear();
    naming::fillCodeTable(m_luminanceTable, naming::luminanceList());
    contentTypeModifierFrameRate.clear();
    naming::fillCodeTable(m_frameRateTable, naming::frameRateList());
    contentTypeModifierChain.clear();
    aspectRatio.clear();
    naming::fillCodeTable(m_aspectRatioTable, naming::aspectRatioList());
    interiorAspectRatio = QStringLiteral("0.00");
    languageAudio.clear();
    naming::fillCodeTable(m_languageAudioTable, naming::languageAudioList());
    languageSubtitle.clear();
    naming::fillCodeTable(m_languageSubtitleTable, naming::languageSubtitleList());
    territory.clear();
    naming::fillCodeTable(m_territoryTable, naming::territoryList());
    rating.clear();
    naming::fillCodeTable(m_ratingTable, naming::ratingList());
    audioType.clear();
    naming::fillCodeTable(m_audioTypeTable, naming::audioTypeList());
    audioTypeImmersiveSound.clear();
    audioTypeMotionSimulator.clear();
    resolution.clear();
    naming::fillCodeTable(m_resolutionTable, naming::resolutionList());
    studio.clear();
    naming::fillCodeTable(m_studioTable, naming::studioList());
    // An empty date makes LoadSettings show today unless the parse fills it.
    date.clear();
    facility.clear();
    naming::fillCodeTable(m_facilityTable, naming::facilityList());
    packageType.clear();
    naming::fillCodeTable(m_packageTypeTable, naming::packageTypeList());
    packageStandard.clear();
    naming::fillCodeTable(m_packageStandardTable, naming::packageStandardList());

    savedContentTypeVersion = savedContentTypeIdentifier = 0;
    savedContentTypeModifierTemp = savedContentTypeModifierPre = savedContentTypeModifierRedBand = 0;
    savedContentTypeModifierLuminance = savedContentTypeModifierFrameRate = 0;
    contentTypeModifierChainPosition = 0;
    savedAspectRatio = interiorAspectRatioPosition = 0;
    savedLanguageAudio = savedSubtitleAudio = savedTerritoryAudio = savedRating = 0;
    savedAudioType = audioTypeImmersiveSoundPosition = audioTypeMotionSimulatorPosition = 0;
    savedResolution = savedStudio = savedFacility = savedPackageType = savedPackageStandard = 0;
    savedLanguageClosedCaption = savedLanguageOpenCaption = 0;

    hasContentType = hasContentTypeVersion = hasContentTypeIdentifier = false;
    contentTypeModifierTemp = contentTypeModifierPre = contentTypeModifierRedBand = false;
    hasContentTypeModifierLuminance = hasContentTypeModifierFrameRate = hasContentTypeModifierChain = false;
    hasLanguageAudio = hasLanguageSubtitle = languageClosedCaption = languageOpenCaption = false;
    hasTerritory = hasRating = hasAudioTypeImmersiveSound = hasAudioTypeMotionSimulator = false;
    hasStudio = hasFacility = hasDate = hasAudioType = hasInteriorAspectRatio = false;
}

QString DlgNameConvention::CleanRefusedTitle(const QString &title)
{
    return naming::cleanFilmTitle(title);
}

// Every call starts from InitTables without a preset word, and an empty title is handled as
// "untitled". A title that fails CheckClipTitle is reduced by cleanFilmTitle and parsed, then the
// state file supplies the choices (fromIni). A valid title supplies them through the parse.
void DlgNameConvention::PrepareForTitle(const QString &currentTitle)
{
    InitTables(QString());
    QString title = currentTitle.isEmpty() ? QStringLiteral("untitled") : currentTitle;
    bool fromIni = false;
    if (!CheckClipTitle(title, nullptr)) {
        title = CleanRefusedTitle(title);
        fromIni = true;
    }
    ParseClipTitle(title);
    // The parse left the title's group in the saved state, which the boxes
    // take next; the compositions they set off already judge by it.
    m_groupOfTypedTitle.reset();
    // Only a title that passed the check records the four indexes the parse set. For a refused one
    // the group stays empty, and LoadSettings(true) replaces those indexes with the file's.
    if (!fromIni)
        m_groupOfTypedTitle = GroupItems{savedLanguageAudio, savedSubtitleAudio, savedTerritoryAudio, savedRating};
    LoadSettings(fromIni);
}

// The dialog lives on the stack for this call only, and a null title starts from an empty one. On
// cancel, false comes back and *title is untouched; on accept, the composed title is written back
// when title is not null.
bool DlgNameConvention::EditTitle(QWidget *parent, QString *title)
{
    DlgNameConvention dialog(parent);
    dialog.PrepareForTitle(title ? *title : QString());
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (title)
        *title = dialog.GetClipTitle();
    return true;
}

void DlgNameConvention::on_pb_cancel_clicked()
{
    // Closes without writing the state file; user studios and facilities added or removed
    // meanwhile were already saved when changed.
    reject();
}

// The index accessors return combo positions, which for built-in items equal the code values of
// code_tables.h, with 0 meaning none.
int DlgNameConvention::GetContentTypeIndex() const
{
    return ui->cb_content_type->currentIndex();
}
int DlgNameConvention::GetContentTypeVersionIndex() const
{
    return ui->cb_content_type_version->currentIndex();
}
int DlgNameConvention::GetContentTypeIdentifierIndex() const
{
    return ui->cb_content_type_identifier->currentIndex();
}
int DlgNameConvention::GetLuminanceIndex() const
{
    return ui->cb_content_type_modifier_luminance->currentIndex();
}
int DlgNameConvention::GetFrameRateIndex() const
{
    return ui->cb_content_type_modifier_framerate->currentIndex();
}
int DlgNameConvention::GetAspectRatioIndex() const
{
    return ui->cb_projector_aspect_ratio->currentIndex();
}
int DlgNameConvention::GetLanguageAudioIndex() const
{
    return ui->cb_language_audio->currentIndex();
}
int DlgNameConvention::GetLanguageSubtitleIndex() const
{
    return ui->cb_language_subtitle->currentIndex();
}
int DlgNameConvention::GetTerritoryIndex() const
{
    return ui->cb_territory->currentIndex();
}
int DlgNameConvention::GetRatingIndex() const
{
    return ui->cb_rating->currentIndex();
}
int DlgNameConvention::GetAudioTypeIndex() const
{
    return ui->cb_audio_type->currentIndex();
}
int DlgNameConvention::GetResolutionIndex() const
{
    return ui->cb_resolution->currentIndex();
}
// Past the built-in items come the separator and the user entries. With 51 built-in studios, the
// separator is index 52 and user entry k is index 53 + k, so GetCustomStudio(index - 53) gives its
// name.
int DlgNameConvention::GetStudioIndex() const
{
    return ui->cb_studio->currentIndex();
}
int DlgNameConvention::GetFacilityIndex() const
{
    return ui->cb_facility->currentIndex();
}
int DlgNameConvention::GetPackageTypeIndex() const
{
    return ui->cb_package_type->currentIndex();
}
int DlgNameConvention::GetPackageStandardIndex() const
{
    return ui->cb_package_standard->currentIndex();
}

QString DlgNameConvention::GetCustomStudio(int i) const
{
    return (i >= 0 && i < customStudios.size()) ? customStudios.at(i) : QString();
}

QString DlgNameConvention::GetCustomFacility(int i) const
{
    return (i >= 0 && i < customFacilities.size()) ? customFacilities.at(i) : QString();
}

// The free-text accessors return the widget text as it stands, which can differ from the member
// fields until OK copies it.
QString DlgNameConvention::GetChainText() const
{
    return ui->le_content_type_modifier_chain->text();
}
QString DlgNameConvention::GetInteriorAspectRatioText() const
{
    return ui->le_interior_aspect_ratio->text();
}
QString DlgNameConvention::GetImmersiveSoundText() const
{
    return ui->le_immersive_sound_format->text();
}
QString DlgNameConvention::GetMotionSimulatorText() const
{
    return ui->le_motion_simulator_format->text();
}
// The check-box accessors read the widgets live, unlike the 1 or 0 copies on_pb_ok_clicked stores.
bool DlgNameConvention::IsTempChecked() const
{
    return ui->cb_content_type_modifier_temp->isChecked();
}
bool DlgNameConvention::IsPreChecked() const
{
    return ui->cb_content_type_modifier_pre->isChecked();
}
bool DlgNameConvention::IsRedBandChecked() const
{
    return ui->cb_content_type_modifier_redband->isChecked();
}
bool DlgNameConvention::IsClosedCaptionChecked() const
{
    return ui->cb_language_closed_caption->isChecked();
}
bool DlgNameConvention::IsOpenCaptionChecked() const
{
    return ui->cb_language_open_caption->isChecked();
}
