#pragma once

#include "naming/code_tables.h"

#include <QDate>
#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Ui {
class DlgNameConvention;
}

// The Digital Cinema Naming Convention (v9) dialog: the user picks the code of
// every field of a composition title, the dialog composes the title after each
// change and shows it colour-coded by field, checks and parses titles typed
// elsewhere, keeps user-defined studio and facility codes and remembers the
// last accepted choices in its state file.
//
// Use (what the main window's composition-title editing does):
//     DlgNameConvention dlg(this);
//     dlg.PrepareForTitle(leCplTitle->text());
//     dlg.setModal(true);
//     if (dlg.exec() == QDialog::Accepted)
//         leCplTitle->setText(dlg.GetClipTitle());
// or, in one call, DlgNameConvention::EditTitle(this, &title).
class DlgNameConvention : public QDialog
{
    Q_OBJECT

public:
    explicit DlgNameConvention(QWidget *parent = nullptr);
    ~DlgNameConvention() override;

    // --- the whole editing of a composition title ---
    // Resets the fields and fills the code tables, checks the current title,
    // cleans a refused one into a film title, parses it and puts the result
    // (or, for a refused title, the remembered state) onto the form.
    void PrepareForTitle(const QString &currentTitle);
    // Builds the dialog, prepares it for *title, runs it modally and, when
    // accepted, replaces *title with the composed title. Returns true then.
    static bool EditTitle(QWidget *parent, QString *title);
    // A refused title as the film title it opens with: blanks and "_"
    // removed, cut to 14 characters (never inside a character).
    static QString CleanRefusedTitle(const QString &title);

    // --- the steps of the calling order ---
    void InitTables(const QString &contentWord);
    bool CheckClipTitle(const QString &title, QString *message);
    QString ParseClipTitle(QString title);
    void LoadSettings(bool fromIni);
    void UpdateClipTitle();
    QString GetClipTitle() const { return clipTitle; }

    // Removes the colour elements of a coloured title and undoes its HTML
    // escaping, giving back the plain title.
    static QString RemoveFontColorTags(const QString &text);
    static QString ContentKindFromTitle(const QString &title, const QString &separator);

    // The dialog state file in the Settings folder.
    static QString StateFilePath();

    // Small accessors.
    int GetContentTypeIndex() const;
    int GetContentTypeVersionIndex() const;
    int GetContentTypeIdentifierIndex() const;
    int GetLuminanceIndex() const;
    int GetFrameRateIndex() const;
    int GetAspectRatioIndex() const;
    int GetLanguageAudioIndex() const;
    int GetLanguageSubtitleIndex() const;
    int GetTerritoryIndex() const;
    int GetRatingIndex() const;
    int GetAudioTypeIndex() const;
    int GetResolutionIndex() const;
    int GetStudioIndex() const;
    int GetFacilityIndex() const;
    int GetPackageTypeIndex() const;
    int GetPackageStandardIndex() const;
    QString GetCustomStudio(int i) const;
    QString GetCustomFacility(int i) const;
    void SetFilmTitle(const QString &title) { filmTitle = title; }
    QString GetChainText() const;
    QString GetInteriorAspectRatioText() const;
    QString GetImmersiveSoundText() const;
    QString GetMotionSimulatorText() const;
    bool IsTempChecked() const;
    bool IsPreChecked() const;
    bool IsRedBandChecked() const;
    bool IsClosedCaptionChecked() const;
    bool IsOpenCaptionChecked() const;

    // --- field tests, one per kind of field ---
    bool IsValidContentType(QStringView code);
    bool IsValidContentTypeVersion(QStringView code);
    bool IsValidContentTypeIdentifier(QStringView code);
    bool IsValidLuminance(QStringView code);
    bool IsValidFrameRate(QStringView code);
    bool IsValidAspectRatio(QStringView code);
    bool IsValidLanguageAudio(QStringView code);
    bool IsValidLanguageSubtitle(QStringView code);
    bool IsValidTerritory(QStringView code);
    bool IsValidRating(QStringView code);
    bool IsValidAudioType(QStringView code);
    bool IsValidResolution(QStringView code);
    bool IsValidStudio(QStringView code);
    bool IsValidFacility(QStringView code);
    bool IsValidPackageType(QStringView code);
    bool IsValidPackageStandard(QStringView code);
    bool IsValidDate(QStringView code);

    // Field texts; empty means the field is not set.
    QString filmTitle;
    QString contentType;
    QString contentTypeVersion;
    QString contentTypeIdentifier;
    QString contentTypeModifierLuminance;
    QString contentTypeModifierFrameRate;
    QString contentTypeModifierChain;
    QString aspectRatio;
    QString interiorAspectRatio;
    QString languageAudio;
    QString languageSubtitle;
    QString territory;
    QString rating;
    QString audioType;
    QString audioTypeImmersiveSound;
    QString audioTypeMotionSimulator;
    QString resolution;
    QString studio;
    QString date;
    QString facility;
    QString packageType;
    QString packageStandard;
    QString clipTitle;

    // Saved state: combo indices and check states (0/1) as kept in the state
    // file, plus the sub-field positions the title check records.
    int savedContentType = 0;
    int savedContentTypeVersion = 0;
    int savedContentTypeIdentifier = 0;
    int savedContentTypeModifierTemp = 0;
    int savedContentTypeModifierPre = 0;
    int savedContentTypeModifierRedBand = 0;
    int savedContentTypeModifierLuminance = 0;
    int savedContentTypeModifierFrameRate = 0;
    int contentTypeModifierChainPosition = 0;
    int savedAspectRatio = 0;
    int interiorAspectRatioPosition = 0;
    int savedLanguageAudio = 0;
    int savedSubtitleAudio = 0;
    int savedTerritoryAudio = 0;
    int savedRating = 0;
    int savedAudioType = 0;
    int audioTypeImmersiveSoundPosition = 0;
    int audioTypeMotionSimulatorPosition = 0;
    int savedResolution = 0;
    int savedStudio = 0;
    int savedFacility = 0;
    int savedPackageType = 0;
    int savedPackageStandard = 0;
    int savedLanguageClosedCaption = 0;
    int savedLanguageOpenCaption = 0;

    // Modifier flags (follow their check boxes) and presence flags (what the
    // title examined last carried).
    bool hasContentType = false;
    bool hasContentTypeVersion = false;
    bool hasContentTypeIdentifier = false;
    bool contentTypeModifierTemp = false;
    bool contentTypeModifierPre = false;
    bool contentTypeModifierRedBand = false;
    bool hasContentTypeModifierLuminance = false;
    bool hasContentTypeModifierFrameRate = false;
    bool hasContentTypeModifierChain = false;
    bool hasLanguageAudio = false;
    bool hasLanguageSubtitle = false;
    bool languageClosedCaption = false;
    bool languageOpenCaption = false;
    bool hasTerritory = false;
    bool hasRating = false;
    bool hasAudioTypeImmersiveSound = false;
    bool hasAudioTypeMotionSimulator = false;
    bool hasStudio = false;
    bool hasFacility = false;
    bool hasDate = false;
    bool hasAudioType = false;
    bool hasInteriorAspectRatio = false;

    // Code tables: code text -> value (1-based list position = combo index).
    QMap<QString, CONTENT_TYPE> m_contentTypeTable;
    QMap<QString, CONTENT_TYPE_VER> m_contentTypeVersionTable;
    QMap<QString, CONTENT_TYPE_IDN> m_contentTypeIdentifierTable;
    QMap<QString, CONTENT_TYPE_MODIFIER_LUMINANCE> m_luminanceTable;
    QMap<QString, CONTENT_TYPE_MODIFIER_FRAMERATE> m_frameRateTable;
    QMap<QString, ASPECT_RATIO> m_aspectRatioTable;
    QMap<QString, LANGUAGE_AUDIO> m_languageAudioTable;
    QMap<QString, LANGUAGE_SUBTITLE> m_languageSubtitleTable;
    QMap<QString, TERRITORY> m_territoryTable;
    QMap<QString, RATING> m_ratingTable;
    QMap<QString, AUDIO_TYPE> m_audioTypeTable;
    QMap<QString, int> m_studioTable;
    QMap<QString, RESOLUTION> m_resolutionTable;
    QMap<QString, PACKAGE_TYPE> m_packageTypeTable;
    QMap<QString, PACKAGE_STANDARD> m_packageStandardTable;
    QMap<QString, int> m_facilityTable;

    bool ignoreContentTypeChange = false;
    QStringList customStudios;
    QStringList customFacilities;

private slots:
    void on_cb_content_type_identifier_currentIndexChanged(int index);
    void on_cb_content_type_modifier_luminance_currentIndexChanged(int index);
    void on_cb_content_type_modifier_framerate_currentIndexChanged(int index);
    void on_cb_content_type_version_currentIndexChanged(int index);
    void on_cb_package_type_currentIndexChanged(int index);
    void on_cb_package_standard_currentIndexChanged(int index);
    void on_cb_facility_currentIndexChanged(int index);
    void on_de_date_dateChanged(const QDate &date);
    void on_cb_studio_currentIndexChanged(int index);
    void on_cb_resolution_currentIndexChanged(int index);
    void on_cb_audio_type_currentIndexChanged(int index);
    void on_cb_rating_currentIndexChanged(int index);
    void on_cb_territory_currentIndexChanged(int index);
    void on_cb_language_subtitle_currentIndexChanged(int index);
    void on_cb_language_audio_currentIndexChanged(int index);
    void on_cb_projector_aspect_ratio_currentIndexChanged(int index);
    void on_le_interior_aspect_ratio_textChanged();
    void on_cb_content_type_currentIndexChanged(int index);
    void on_le_film_title_textChanged();
    void on_pb_ok_clicked();
    void on_pb_cancel_clicked();
    void on_cb_content_type_modifier_temp_stateChanged(int index);
    void on_cb_content_type_modifier_pre_stateChanged(int index);
    void on_cb_content_type_modifier_redband_stateChanged(int index);
    void on_le_content_type_modifier_chain_textChanged();
    void on_cb_language_closed_caption_stateChanged(int index);
    void on_cb_language_open_caption_stateChanged(int index);
    void on_le_immersive_sound_format_textChanged();
    void on_le_motion_simulator_format_textChanged();
    void on_StudioChanged(int index);
    void AddNewStudio();
    void RemoveSelectedStudio();
    void ResetStudioList();
    void on_FacilityChanged(int index);
    void AddNewFacility();
    void RemoveSelectedFacility();
    void ResetFacilitiesList();

private:
    // Hash indexes of the code tables for the title check and parse.
    naming::CodeIndex<CONTENT_TYPE> m_contentTypeIndex;
    naming::CodeIndex<CONTENT_TYPE_VER> m_contentTypeVersionIndex;
    naming::CodeIndex<CONTENT_TYPE_IDN> m_contentTypeIdentifierIndex;
    naming::CodeIndex<CONTENT_TYPE_MODIFIER_LUMINANCE> m_luminanceIndex;
    naming::CodeIndex<CONTENT_TYPE_MODIFIER_FRAMERATE> m_frameRateIndex;
    naming::CodeIndex<ASPECT_RATIO> m_aspectRatioIndex;
    naming::CodeIndex<LANGUAGE_AUDIO> m_languageAudioIndex;
    naming::CodeIndex<LANGUAGE_SUBTITLE> m_languageSubtitleIndex;
    naming::CodeIndex<TERRITORY> m_territoryIndex;
    naming::CodeIndex<RATING> m_ratingIndex;
    naming::CodeIndex<AUDIO_TYPE> m_audioTypeIndex;
    naming::CodeIndex<int> m_studioIndex;
    naming::CodeIndex<RESOLUTION> m_resolutionIndex;
    naming::CodeIndex<PACKAGE_TYPE> m_packageTypeIndex;
    naming::CodeIndex<PACKAGE_STANDARD> m_packageStandardIndex;
    naming::CodeIndex<int> m_facilityIndex;

    // How a title's fields are recognised: as the naming convention's check
    // reads them, or with the guards that keep composed titles from being
    // misread (a facility "TW" after the date is no territory, ...).
    enum class TitleReading { AsWritten, Guarded };
    // One pass of the check; the refusal sentence (possibly empty) goes to
    // `sentence`.
    bool ScanClipTitle(const QString &title, TitleReading reading, QString &sentence);

    // OK's check of the title the dialog composed. The dialog knows which
    // fields were chosen: a territory or rating chosen without the rest of
    // its group is refused with the group's sentence, whatever its code
    // would read as where it stands in the title (a studio "CL", an aspect
    // ratio "S"). Otherwise, and while the group stands as a typed title
    // opened it, the title is checked as a typed one.
    bool checkComposedTitle(QString *message);
    // A territory or rating without the rest of its group that the user
    // chose here: the group differs from the one a typed title opened with.
    bool groupChosenIncomplete() const;
    bool territoryOrRatingWithoutItsGroup() const;

    // The items of the audio language, subtitle language, territory and
    // rating boxes.
    using GroupItems = std::array<int, 4>;
    GroupItems groupItems() const;
    // The group as a title that the check accepted opened it; none when the
    // fields came from the state file. While the group stands so, the title
    // keeps the check's reading: a "10", "SB" or "CL" behind the territory is
    // its rating there, though the dialog opens it as the audio type or the
    // studio and leaves the territory without a rating.
    std::optional<GroupItems> m_groupOfTypedTitle;

    // What reading a title back (the check, the parse) writes into the
    // fields. The dialog keeps them while it reads its own title and puts
    // them back, so that the fields go on following the widgets.
    struct KeptFields {
        QString contentTypeVersion, contentTypeModifierChain, interiorAspectRatio, audioTypeImmersiveSound,
            audioTypeMotionSimulator, filmTitle, contentType, date;
        bool temp, pre, redBand, closedCaption, openCaption;
    };
    KeptFields keepFields() const;
    void restoreFields(const KeptFields &kept);

    void fillComboBoxes();
    void LoadCustomStudios();
    void LoadCustomFacilities();
    void SaveCustomStudios();
    void SaveCustomFacilities();

    Ui::DlgNameConvention *ui;
};
