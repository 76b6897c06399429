// Checking a composition title against the naming convention: the field
// tests and CheckClipTitle.

#include "naming/dlgnameconvention.h"

#include "naming/title_text.h"
#include "ui_dlgnameconvention.h"

#include <QDate>
#include <QHash>
#include <QLocale>

namespace {

bool inRange(int v, int last)
{
    return v >= 1 && v <= last;
}

// The same, setting `present` when the code is in range.
bool inRange(int v, int last, bool &present)
{
    if (!inRange(v, last))
        return false;
    present = true;
    return true;
}

// QStringList::contains(code), case-sensitive.
bool containsCode(const QStringList &list, QStringView code)
{
    for (const QString &entry : list) {
        if (QStringView(entry) == code)
            return true;
    }
    return false;
}

// The sub-fields from `first` to `last` of one field with the "-" between
// them, as the title holds them.
QStringRef joined(const QStringRef &first, const QStringRef &last)
{
    return QStringRef(first.string(), first.position(), last.position() + last.size() - first.position());
}

// What one call of the check has found so far.
struct Found {
    bool found = false;
    int pos = 0;
    void set(int p)
    {
        found = true;
        pos = p;
    }
};

// Date answers kept by IsValidDate.
constexpr int kKnownDates = 1024;

const QString kEmpty = QStringLiteral(" Clip title is emtpy.");
const QString kMinimum = QStringLiteral(" Clip title does not seem to have the minimum number of fields required.");
const QString kAspectFirst =
    QStringLiteral(" Clip title fields seem to be out of order. Projector Aspect Ratio found before Content Type");
const QString kInterior = QStringLiteral(" Clip title seems to have an invalid interior aspect ratio");
const QString kGroup = QStringLiteral(
    " Clip title seems to have one or more of the following fields present but not all of them. Audio Language, "
    "Subtitle Language, Territory and Rating");
const QString kTempPre = QStringLiteral(" The Content Type seems to have both Temp and Pre modifiers available");
const QString kMotionOnly = QStringLiteral(
    " Clip title's Audio Type sub-fields seems to be invalid. MotionSimulator seems to be present but not "
    "ImmersiveSound.");
const QString kImmersiveOnly =
    QStringLiteral(" Clip title's Audio Type sub-fields seem to be invalid. ImmersiveSound seems to be present but not "
                   "MotionSimulator.");

const QString kInteriorWithoutAspect =
    QStringLiteral(" Clip title seems to have an interior aspect ratio but no Projector Aspect Ratio");
const QString kAudioSubFieldsWithoutType =
    QStringLiteral(" Clip title's Audio Type sub-fields seem to be invalid. ImmersiveSound or MotionSimulator seems to "
                   "be present but not the Audio Type.");

bool isDigits(const QStringRef &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString orderSentence(const char *field)
{
    return QStringLiteral(" Clip title fields seem to be out of order. The %1 field seems to be the one in question.")
        .arg(QLatin1String(field));
}

} // namespace

bool DlgNameConvention::IsValidContentType(QStringView code)
{
    return inRange(m_contentTypeIndex.value(m_contentTypeTable, code), naming::contentTypeList().size(),
                   hasContentType);
}

bool DlgNameConvention::IsValidContentTypeVersion(QStringView code)
{
    return inRange(m_contentTypeVersionIndex.value(m_contentTypeVersionTable, code),
                   naming::contentTypeVersionList().size(), hasContentTypeVersion);
}

bool DlgNameConvention::IsValidContentTypeIdentifier(QStringView code)
{
    return inRange(m_contentTypeIdentifierIndex.value(m_contentTypeIdentifierTable, code),
                   naming::contentTypeIdentifierList().size(), hasContentTypeIdentifier);
}

bool DlgNameConvention::IsValidLuminance(QStringView code)
{
    return inRange(m_luminanceIndex.value(m_luminanceTable, code), naming::luminanceList().size(),
                   hasContentTypeModifierLuminance);
}

bool DlgNameConvention::IsValidFrameRate(QStringView code)
{
    return inRange(m_frameRateIndex.value(m_frameRateTable, code), naming::frameRateList().size(),
                   hasContentTypeModifierFrameRate);
}

bool DlgNameConvention::IsValidAspectRatio(QStringView code)
{
    return inRange(m_aspectRatioIndex.value(m_aspectRatioTable, code), naming::aspectRatioList().size());
}

bool DlgNameConvention::IsValidLanguageAudio(QStringView code)
{
    return inRange(m_languageAudioIndex.value(m_languageAudioTable, code), naming::languageAudioList().size(),
                   hasLanguageAudio);
}

bool DlgNameConvention::IsValidLanguageSubtitle(QStringView code)
{
    return inRange(m_languageSubtitleIndex.value(m_languageSubtitleTable, code), naming::languageSubtitleList().size(),
                   hasLanguageSubtitle);
}

bool DlgNameConvention::IsValidTerritory(QStringView code)
{
    return inRange(m_territoryIndex.value(m_territoryTable, code), naming::territoryList().size(), hasTerritory);
}

bool DlgNameConvention::IsValidRating(QStringView code)
{
    return inRange(m_ratingIndex.value(m_ratingTable, code), naming::ratingList().size(), hasRating);
}

bool DlgNameConvention::IsValidAudioType(QStringView code)
{
    return inRange(m_audioTypeIndex.value(m_audioTypeTable, code), naming::audioTypeList().size(), hasAudioType);
}

bool DlgNameConvention::IsValidResolution(QStringView code)
{
    return inRange(m_resolutionIndex.value(m_resolutionTable, code), naming::resolutionList().size());
}

bool DlgNameConvention::IsValidStudio(QStringView code)
{
    return inRange(m_studioIndex.value(m_studioTable, code), naming::studioList().size(), hasStudio)
           || containsCode(customStudios, code);
}

bool DlgNameConvention::IsValidFacility(QStringView code)
{
    return inRange(m_facilityIndex.value(m_facilityTable, code), naming::facilityList().size(), hasFacility)
           || containsCode(customFacilities, code);
}

bool DlgNameConvention::IsValidPackageType(QStringView code)
{
    return inRange(m_packageTypeIndex.value(m_packageTypeTable, code), naming::packageTypeList().size());
}

bool DlgNameConvention::IsValidPackageStandard(QStringView code)
{
    return inRange(m_packageStandardIndex.value(m_packageStandardTable, code), naming::packageStandardList().size());
}

// The date parser looks up the local time zone (a stat of the zone file) on
// every call, which made it the largest cost of a title check: every field
// that is no code of an earlier kind is tried as a date. A code that starts
// with a letter cannot be one (the year's digits come first); the answers for
// the others are remembered. Its digits are ASCII in every locale, as the
// title writes them.
bool DlgNameConvention::IsValidDate(QStringView code)
{
    if (code.isEmpty() || code.at(0).isLetter()) {
        hasDate = false;
        return false;
    }
    static QHash<QString, bool> known;
    const QString text = code.toString();
    const auto found = known.constFind(text);
    if (found != known.constEnd()) {
        hasDate = found.value();
        return hasDate;
    }
    hasDate = QLocale::c().toDate(text, QStringLiteral("yyyyMMdd")).isValid();
    if (known.size() >= kKnownDates)
        known.clear();
    known.insert(text, hasDate);
    return hasDate;
}

// A title is accepted when the guarded reading accepts it. A refusal carries
// the sentence of the convention's own reading of the title, or, where that
// reading has none, the guarded reading's.
bool DlgNameConvention::CheckClipTitle(const QString &title, QString *message)
{
    QString sentence;
    if (ScanClipTitle(title, TitleReading::Guarded, sentence))
        return true;
    QString asWritten;
    ScanClipTitle(title, TitleReading::AsWritten, asWritten);
    if (!asWritten.isEmpty())
        sentence = asWritten;
    if (message && !sentence.isEmpty())
        *message = sentence;
    return false;
}

bool DlgNameConvention::territoryOrRatingWithoutItsGroup() const
{
    const bool whole =
        !languageAudio.isEmpty() && !languageSubtitle.isEmpty() && !territory.isEmpty() && !rating.isEmpty();
    return (!territory.isEmpty() || !rating.isEmpty()) && !whole;
}

DlgNameConvention::GroupItems DlgNameConvention::groupItems() const
{
    return {ui->cb_language_audio->currentIndex(), ui->cb_language_subtitle->currentIndex(),
            ui->cb_territory->currentIndex(), ui->cb_rating->currentIndex()};
}

bool DlgNameConvention::groupChosenIncomplete() const
{
    return territoryOrRatingWithoutItsGroup() && m_groupOfTypedTitle != groupItems();
}

bool DlgNameConvention::checkComposedTitle(QString *message)
{
    if (!groupChosenIncomplete())
        return CheckClipTitle(clipTitle, message);
    if (message)
        *message = kGroup;
    return false;
}

bool DlgNameConvention::ScanClipTitle(const QString &title, TitleReading reading, QString &sentence)
{
    const bool guarded = reading == TitleReading::Guarded;
    auto refuse = [&sentence](const QString &text) {
        sentence = text;
        return false;
    };
    if (title.isEmpty())
        return refuse(kEmpty);
    if (!title.contains(QLatin1Char('_')))
        return refuse(kMinimum);

    Found ct, ar, lang, terr, audio, res, std_, date_, fac, pkgStd, pkgType;
    bool subFound = false, ratingFound = false;
    Found temp, pre, redBand, chain, idn, lum, fps;
    bool versionTaken = false, interiorTaken = false, immersiveTaken = false, motionTaken = false;
    bool ccapTaken = false, ocapTaken = false;
    QString interiorTakenText;
    // Languages, captions, territory and rating stand before the audio type
    // and the fields after it; once one of those was found, a code that
    // reads as a language or territory (a facility "TW", say) is not one.
    // A territory follows the languages (a studio "SA" is no territory).
    const auto late = [&] {
        return guarded
               && (audio.found || res.found || std_.found || date_.found || fac.found || pkgStd.found || pkgType.found);
    };
    const bool lineEditHasText = !ui->le_immersive_sound_format->text().isEmpty();
    const auto beforeTheLanguages = [&] {
        return !lang.found && !subFound && !ccapTaken && !ocapTaken && !terr.found && !ratingFound && !late();
    };
    const auto isTerritoryCode = [this](QStringView code) {
        return inRange(m_territoryIndex.value(m_territoryTable, code), naming::territoryList().size());
    };
    const auto isRatingCode = [this](QStringView code) {
        return inRange(m_ratingIndex.value(m_ratingTable, code), naming::ratingList().size());
    };
    // A field that no code explains ends the check. The reading as written
    // gives no sentence then; the guarded reading names the first field that
    // the composition seems to have left without its code: an interior ratio
    // without the projector aspect ratio, free text without the audio type,
    // a territory or rating without the rest of its group.
    QString missingCode;
    const auto noteMissing = [&](const QString &text) {
        if (missingCode.isEmpty())
            missingCode = text;
    };
    const auto refuseUnplaced = [&](const QString &here) {
        noteMissing(here);
        return guarded ? refuse(missingCode) : false;
    };

    QVector<QStringRef> fields;
    naming::splitInto(QStringRef(&title), QLatin1Char('_'), fields);
    QVector<QStringRef> subs;
    for (int i = 1; i < fields.size(); ++i) {
        const QStringRef &f = fields.at(i);
        // A territory before any language stands for the group of four,
        // whatever else it is read as (a studio "CL").
        if (!late() && !lang.found && !subFound && !terr.found && isTerritoryCode(f))
            noteMissing(kGroup);
        if (IsValidContentType(f)) {
            ct.set(i);
        } else if (IsValidAspectRatio(f)) {
            ar.set(i);
        } else if (!late() && !lang.found && IsValidLanguageAudio(f)) {
            lang.set(i);
        } else if (!late() && !subFound && IsValidLanguageSubtitle(f)) {
            subFound = true;
        } else if (!late() && (!guarded || lang.found || subFound) && !terr.found && IsValidTerritory(f)) {
            terr.set(i);
        } else if (!late() && !ratingFound && terr.found && IsValidRating(f)) {
            ratingFound = true;
        } else if (IsValidAudioType(f)) {
            audio.set(i);
        } else if (IsValidResolution(f)) {
            res.set(i);
        } else if (!std_.found && !date_.found && IsValidStudio(f)) {
            std_.set(i);
        } else if (IsValidDate(f)) {
            date_.set(i);
        } else if (!fac.found && IsValidFacility(f)) {
            fac.set(i);
        } else if (IsValidPackageStandard(f)) {
            pkgStd.set(i);
        } else if (IsValidPackageType(f)) {
            pkgType.set(i);
        } else if (!f.contains(QLatin1Char('-'))) {
            return refuseUnplaced(QString());
        } else {
            naming::splitInto(f, QLatin1Char('-'), subs);
            const int m = subs.size() - 1;
            // Digits behind an empty first sub-field, before the languages:
            // the interior ratio of a missing projector aspect ratio.
            const bool interiorAlone = subs.at(0).isEmpty() && m == 1 && isDigits(subs.at(1)) && beforeTheLanguages();
            if (interiorAlone)
                noteMissing(kInteriorWithoutAspect);
            for (int j = 0; j <= m; ++j) {
                const QStringRef &s = subs.at(j);
                // Behind a code a sub-field belongs to that code's field:
                // behind a territory its rating, behind an audio type free
                // text. Behind an empty first sub-field the field's code is
                // missing.
                const bool behindACode = j > 0 && !subs.at(0).isEmpty();
                if (IsValidContentType(s)) {
                    ct.set(i);
                } else if (j + 1 <= m && m_contentTypeIndex.hasCodeStartingWithDash(m_contentTypeTable, s)
                           && IsValidContentType(joined(s, subs.at(j + 1)))) {
                    ct.set(i);
                    ++j;
                } else if (ct.found && ct.pos == i) {
                    if (!versionTaken && IsValidContentTypeVersion(s)) {
                        contentTypeVersion = s.toString();
                        versionTaken = true;
                    } else if (s == QLatin1String("Temp")) {
                        temp.set(j);
                    } else if (s == QLatin1String("Pre")) {
                        pre.set(j);
                    } else if (s == QLatin1String("RedBand")) {
                        redBand.set(j);
                    } else if (IsValidContentTypeIdentifier(s)) {
                        idn.set(j);
                    } else if (IsValidLuminance(s)) {
                        lum.set(j);
                    } else if (IsValidFrameRate(s)) {
                        fps.set(j);
                    } else {
                        contentTypeModifierChain = s.toString();
                        contentTypeModifierChainPosition = j;
                        hasContentTypeModifierChain = true;
                        chain.set(j);
                    }
                } else if ((!guarded || !behindACode) && IsValidAspectRatio(s)) {
                    // A projector aspect ratio leads its field, or stands
                    // where the field's code is missing (a rating "S"
                    // behind its territory is no aspect ratio).
                    ar.set(i);
                } else if (ar.found && ar.pos == i && !interiorTaken) {
                    interiorAspectRatio = s.toString();
                    interiorAspectRatioPosition = j;
                    hasInteriorAspectRatio = true;
                    interiorTaken = true;
                    interiorTakenText = interiorAspectRatio;
                } else if (!late() && !audio.found && !lang.found && IsValidLanguageAudio(s)) {
                    lang.set(i);
                } else if (!late() && !audio.found && !subFound && IsValidLanguageSubtitle(s)) {
                    subFound = true;
                } else if (!late() && !audio.found && !ccapTaken && s == QLatin1String("CCAP")) {
                    ccapTaken = true;
                } else if (!late() && !audio.found && !ocapTaken && s == QLatin1String("OCAP")) {
                    ocapTaken = true;
                } else if (!late() && (!guarded || lang.found || subFound) && !terr.found && IsValidTerritory(s)) {
                    terr.set(i);
                } else if (!late() && !ratingFound
                           && (!guarded || (j > 0 && (!behindACode || (terr.found && terr.pos == i))))
                           && IsValidRating(s)) {
                    // A rating stands behind its territory, or where the
                    // territory is missing; never at the head of a field
                    // (an audio type "10" leads its field).
                    ratingFound = true;
                } else if (IsValidAudioType(s)) {
                    // Multi-part audio-type codes are read from the field's start.
                    if (m >= 2 && IsValidAudioType(joined(subs.at(0), subs.at(2))))
                        j += 2;
                    else if (m >= 1 && IsValidAudioType(joined(subs.at(0), subs.at(1))))
                        j += 1;
                    audio.set(i);
                } else if (audio.found && audio.pos == i && (!guarded || !s.isEmpty())) {
                    // Behind the audio-type code. Guarded: the first sub-field
                    // is the immersive sound, the next the motion simulator.
                    // As written: the immersive sound only while its line
                    // edit holds text.
                    if (!immersiveTaken && (guarded || lineEditHasText)) {
                        audioTypeImmersiveSound = s.toString();
                        audioTypeImmersiveSoundPosition = j;
                        hasAudioTypeImmersiveSound = true;
                        immersiveTaken = true;
                    } else {
                        audioTypeMotionSimulator = s.toString();
                        audioTypeMotionSimulatorPosition = j;
                        hasAudioTypeMotionSimulator = true;
                        motionTaken = true;
                    }
                } else if (s.isEmpty()) {
                    continue;
                } else if (subs.at(0).isEmpty()) {
                    return refuseUnplaced(interiorAlone ? kInteriorWithoutAspect : kAudioSubFieldsWithoutType);
                } else {
                    return refuseUnplaced(isTerritoryCode(s) || isRatingCode(s) ? kGroup : QString());
                }
            }
        }
    }

    // Rule 1: the projector aspect ratio follows the content type.
    if (ar.found && ar.pos < ct.pos)
        return refuse(kAspectFirst);

    // Rule 2: an interior aspect ratio taken from this title has three
    // characters and does not begin with "0".
    // As written, the rule reads the dialog's interior ratio, which may be
    // an earlier title's.
    const bool interiorJudged = guarded ? interiorTaken : ar.found;
    const QString &interior = guarded ? interiorTakenText : interiorAspectRatio;
    if (interiorJudged && !naming::isNoInteriorAspectRatio(interior)
        && (interior.size() != 3 || interior.startsWith(QLatin1Char('0'))))
        return refuse(kInterior);

    // Rule 3: field order.
    const struct {
        const Found *kind;
        const char *name;
    } order[] = {{&ct, nullptr},         {&ar, nullptr},        {&lang, "Language"},       {&terr, "Territory"},
                 {&audio, "Audio Type"}, {&res, "Resolution"},  {&std_, "Studio"},         {&date_, "Date"},
                 {&fac, "Facility"},     {&pkgStd, "Standard"}, {&pkgType, "Package Type"}};
    const int kinds = int(sizeof(order) / sizeof(order[0]));
    for (int k = 2; k < kinds; ++k) {
        if (!order[k].kind->found)
            continue;
        for (int e = 0; e < k; ++e) {
            if (order[e].kind->found && order[k].kind->pos < order[e].kind->pos)
                return refuse(orderSentence(order[k].name));
        }
    }

    // Rule 4: audio language, subtitle language, territory and rating come together.
    if (lang.found || subFound || terr.found || ratingFound) {
        if (lang.found && subFound && terr.found && ratingFound)
            return true;
        return refuse(kGroup);
    }

    // Rule 5.
    if (temp.found && pre.found)
        return refuse(kTempPre);

    // Rule 6: modifier order.
    enum { TempPre, RedBand, Chain, Identifier, Luminance, FrameRate, Modifiers };
    const Found *tempOrPre = temp.found ? &temp : &pre;
    const Found *mods[Modifiers] = {tempOrPre, &redBand, &chain, &idn, &lum, &fps};
    static const char *const later[Modifiers] = {nullptr, "RedBand", "Chain", "3D-2D", "Luminance", "Frame Rate"};
    for (int e = 0; e < Modifiers; ++e) {
        if (!mods[e]->found)
            continue;
        for (int l = e + 1; l < Modifiers; ++l) {
            if (!mods[l]->found || mods[l]->pos >= mods[e]->pos)
                continue;
            QString name = QLatin1String(later[l]);
            if (e == Chain && l == Luminance)
                name = QStringLiteral("Liminance");
            if (e == TempPre)
                return refuse(QStringLiteral(" Clip title's Content Type's sub-fields seem to be out of order. The "
                                             "%1 sub-field seems to be the one in question.")
                                  .arg(name));
            return refuse(QStringLiteral(" Clip title's Content Type Modifiers seem to be out of order. The %1 "
                                         "sub-field seems to be the one in question.")
                              .arg(name));
        }
    }

    // Rules 7 and 8: immersive sound and motion simulator come as a pair.
    if (motionTaken && !immersiveTaken)
        return refuse(kMotionOnly);
    if (immersiveTaken && !motionTaken)
        return refuse(kImmersiveOnly);
    return true;
}
