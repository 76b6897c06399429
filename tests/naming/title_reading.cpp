/*
 * Classifies each underscore-separated field of a clip title against code sets built once from the
 * naming code lists. It then runs a fixed chain of order and consistency checks, and the first one
 * that fails gives the verdict. readTitle records in a Place the field index where each kind was
 * found. A hyphenated field is split into sub-fields, and content-type modifiers record their
 * sub-field index instead. Reading::WithMends limits which kind may claim a code, depending on
 * what was already found, and expectedVerdict combines both readings into the answer expected from
 * the dialog.
 */
#include "title_reading.h"

#include "naming/code_lists.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <iterator>

namespace naming_test {

namespace {

// Indices run from 1 to size inclusive, so list.code(0) never enters the set; duplicate codes
// collapse into one entry.
QSet<QString> codesOf(const naming::CodeList &list)
{
    QSet<QString> codes;
    for (int v = 1; v <= list.size(); ++v)
        codes.insert(list.code(v));
    return codes;
}

// One set per code list, each filled when a Codes object is constructed.
struct Codes {
    QSet<QString> contentType = codesOf(naming::contentTypeList());
    QSet<QString> version = codesOf(naming::contentTypeVersionList());
    QSet<QString> identifier = codesOf(naming::contentTypeIdentifierList());
    QSet<QString> luminance = codesOf(naming::luminanceList());
    QSet<QString> frameRate = codesOf(naming::frameRateList());
    QSet<QString> aspectRatio = codesOf(naming::aspectRatioList());
    QSet<QString> audioLanguage = codesOf(naming::languageAudioList());
    QSet<QString> subtitleLanguage = codesOf(naming::languageSubtitleList());
    QSet<QString> territory = codesOf(naming::territoryList());
    QSet<QString> rating = codesOf(naming::ratingList());
    QSet<QString> audioType = codesOf(naming::audioTypeList());
    QSet<QString> resolution = codesOf(naming::resolutionList());
    QSet<QString> studio = codesOf(naming::studioList());
    QSet<QString> facility = codesOf(naming::facilityList());
    QSet<QString> packageStandard = codesOf(naming::packageStandardList());
    QSet<QString> packageType = codesOf(naming::packageTypeList());
};

const Codes &codes()
{
    // A function-local static is built on the first call and then shared by every later readTitle
    // call.
    static const Codes c;
    return c;
}

// Where a kind was found: its field number, or for a content-type modifier
// its sub-field number.
struct Place {
    // found is set only through at(); while it is false, pos stays 0, which the order checks rely
    // on.
    bool found = false;
    int pos = 0;
    void at(int p)
    {
        found = true;
        pos = p;
    }
};

// Every sentence starts with a space, and the tests compare these texts exactly as written.
const QString kEmpty = QStringLiteral(" Clip title is emtpy.");
const QString kMinimum = QStringLiteral(" Clip title does not seem to have the minimum number of fields required.");
const QString kAspectFirst =
    QStringLiteral(" Clip title fields seem to be out of order. Projector Aspect Ratio found before Content Type");
const QString kInterior = QStringLiteral(" Clip title seems to have an invalid interior aspect ratio");
const QString kGroup = QStringLiteral(
    " Clip title seems to have one or more of the following fields present but not all of them. Audio Language, "
    "Subtitle Language, Territory and Rating");
const QString kTempPre = QStringLiteral(" The Content Type seems to have both Temp and Pre modifiers available");
const QString kMotionOnly = QStringLiteral(" Clip title's Audio Type sub-fields seems to be invalid. MotionSimulator "
                                           "seems to be present but not ImmersiveSound.");
const QString kImmersiveOnly = QStringLiteral(" Clip title's Audio Type sub-fields seem to be invalid. ImmersiveSound "
                                              "seems to be present but not MotionSimulator.");

QString fieldOrder(const char *field)
{
    return QStringLiteral(" Clip title fields seem to be out of order. The %1 field seems to be the one in question.")
        .arg(QLatin1String(field));
}

// afterTempOrPre is true when the earlier modifier of the offending pair is Temp or Pre, which
// selects the first wording.
QString modifierOrder(bool afterTempOrPre, const char *modifier)
{
    return (afterTempOrPre ? QStringLiteral(" Clip title's Content Type's sub-fields seem to be out of order. The %1 "
                                            "sub-field seems to be the one in question.")
                           : QStringLiteral(" Clip title's Content Type Modifiers seem to be out of order. The %1 "
                                            "sub-field seems to be the one in question."))
        .arg(QLatin1String(modifier));
}

Verdict accepted()
{
    return {true, QString()};
}

// A refusal without a sentence has an empty sentence, which expectedVerdict reads as the
// convention having nothing to say.
Verdict refused(const QString &sentence = QString())
{
    return {false, sentence};
}

// QDate::fromString looks up the time zone at every call; the answers are
// kept.
bool isDate(const QString &text)
{
    // Each distinct text is parsed once and its answer stays cached for the life of the process.
    static QHash<QString, bool> known;
    const auto found = known.constFind(text);
    if (found != known.constEnd())
        return found.value();
    // The format is eight digits, yyyyMMdd: "20160516" is a valid date, while "20160230" is not,
    // because February has no 30th.
    const bool valid = QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
    known.insert(text, valid);
    return valid;
}

// These four texts mean that no interior ratio is given, so the interior check lets them pass.
bool isNoInterior(const QString &text)
{
    return text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("0.00")
           || text == QLatin1String("000");
}

} // namespace

Verdict readTitle(const QString &title, Reading reading, const DialogState &state)
{
    const bool mends = reading == Reading::WithMends;
    const Codes &c = codes();
    // A studio or facility counts whether it comes from the built-in list or from the dialog's
    // custom list.
    const auto isStudio = [&](const QString &s) { return c.studio.contains(s) || state.customStudios.contains(s); };
    const auto isFacility = [&](const QString &s) {
        return c.facility.contains(s) || state.customFacilities.contains(s);
    };

    if (title.isEmpty())
        return refused(kEmpty);
    // A title without '_' has only the film title, for example "R62", and so lacks the required
    // fields.
    if (!title.contains(QLatin1Char('_')))
        return refused(kMinimum);

    Place contentType, aspectRatio, language, territory, audioType, resolution, studio, date, facility, packageStandard,
        packageType;
    // Subtitle and rating never enter the order checks, so a flag is enough for each of them.
    bool subtitle = false, rating = false;
    // These modifier places hold sub-field indices j, not field indices.
    Place temp, pre, redBand, chain, identifier, luminance, frameRate;
    bool versionTaken = false, interiorTaken = false, immersiveTaken = false, motionTaken = false;
    bool ccapTaken = false, ocapTaken = false;
    // The interior ratio starts as the dialog's value and is replaced only by a sub-field that
    // follows an aspect ratio.
    QString interior = state.interiorAspectRatio;

    // The dialog reads no language, caption, territory or rating behind the
    // fields that follow them (a facility "TW" after the date is no
    // territory).
    const auto behindTheLanguages = [&] {
        return mends
               && (audioType.found || resolution.found || studio.found || date.found || facility.found
                   || packageStandard.found || packageType.found);
    };
    // The dialog reads a territory only after a language (a studio "SA" is
    // no territory).
    const auto territoryCanStand = [&] { return !mends || language.found || subtitle; };

    const QStringList fields = title.split(QLatin1Char('_'));
    // Field 0 is the film title and is never classified, even when it matches a code, as "FTR"
    // does in "FTR_F".
    for (int i = 1; i < fields.size(); ++i) {
        const QString &f = fields.at(i);
        // The order of the branches decides which kind claims a code shared by several lists.
        // Language, subtitle, territory and rating each claim only their first match, and later
        // repeats fall through to the later branches.
        if (c.contentType.contains(f)) {
            contentType.at(i);
        } else if (c.aspectRatio.contains(f)) {
            aspectRatio.at(i);
        } else if (!language.found && !behindTheLanguages() && c.audioLanguage.contains(f)) {
            language.at(i);
        } else if (!subtitle && !behindTheLanguages() && c.subtitleLanguage.contains(f)) {
            subtitle = true;
        } else if (!territory.found && !behindTheLanguages() && territoryCanStand() && c.territory.contains(f)) {
            territory.at(i);
        } else if (!rating && territory.found && !behindTheLanguages() && c.rating.contains(f)) {
            rating = true;
        } else if (c.audioType.contains(f)) {
            audioType.at(i);
        } else if (c.resolution.contains(f)) {
            resolution.at(i);
        } else if (!studio.found && !date.found && isStudio(f)) {
            studio.at(i);
        } else if (isDate(f)) {
            date.at(i);
        } else if (!facility.found && isFacility(f)) {
            facility.at(i);
        } else if (c.packageStandard.contains(f)) {
            packageStandard.at(i);
        } else if (c.packageType.contains(f)) {
            packageType.at(i);
        } else if (!f.contains(QLatin1Char('-'))) {
            return refused();
        } else {
            // For example, "71-ATMOS-DBOX" gives subs {"71","ATMOS","DBOX"} and m = 2.
            const QStringList subs = f.split(QLatin1Char('-'));
            const int m = subs.size() - 1;
            for (int j = 0; j <= m; ++j) {
                const QString &s = subs.at(j);
                // The dialog reads a sub-field behind a code as part of that
                // code's field: behind a territory its rating, behind an
                // audio type free text (a rating "S" is no aspect ratio).
                // Behind an empty first sub-field the field's code is
                // missing, and the sub-field is read as written.
                const bool behindACode = j > 0 && !subs.at(0).isEmpty();
                const bool aspectRatioCanStand = !mends || !behindACode;
                // An audio type "10" leads its field: the dialog reads no
                // rating there, nor behind another code than its territory.
                const bool ratingCanStand =
                    !mends || (j > 0 && (!behindACode || (territory.found && territory.pos == i)));
                if (c.contentType.contains(s)) {
                    contentType.at(i);
                } else if (j + 1 <= m && c.contentType.contains(s + QLatin1Char('-') + subs.at(j + 1))) {
                    contentType.at(i);
                    ++j;
                } else if (contentType.found && contentType.pos == i) {
                    if (!versionTaken && c.version.contains(s))
                        versionTaken = true;
                    else if (s == QLatin1String("Temp"))
                        temp.at(j);
                    else if (s == QLatin1String("Pre"))
                        pre.at(j);
                    else if (s == QLatin1String("RedBand"))
                        redBand.at(j);
                    else if (c.identifier.contains(s))
                        identifier.at(j);
                    else if (c.luminance.contains(s))
                        luminance.at(j);
                    else if (c.frameRate.contains(s))
                        frameRate.at(j);
                    else
                        chain.at(j);
                } else if (aspectRatioCanStand && c.aspectRatio.contains(s)) {
                    aspectRatio.at(i);
                } else if (aspectRatio.found && aspectRatio.pos == i && !interiorTaken) {
                    interior = s;
                    interiorTaken = true;
                } else if (!audioType.found && !language.found && !behindTheLanguages()
                           && c.audioLanguage.contains(s)) {
                    language.at(i);
                } else if (!audioType.found && !subtitle && !behindTheLanguages() && c.subtitleLanguage.contains(s)) {
                    subtitle = true;
                } else if (!audioType.found && !ccapTaken && !behindTheLanguages() && s == QLatin1String("CCAP")) {
                    ccapTaken = true;
                } else if (!audioType.found && !ocapTaken && !behindTheLanguages() && s == QLatin1String("OCAP")) {
                    ocapTaken = true;
                } else if (!territory.found && !behindTheLanguages() && territoryCanStand()
                           && c.territory.contains(s)) {
                    territory.at(i);
                } else if (!rating && !behindTheLanguages() && ratingCanStand && c.rating.contains(s)) {
                    rating = true;
                } else if (c.audioType.contains(s)) {
                    // The joins always start at sub-field 0, not at j. When the first three or two
                    // sub-fields together form an audio type code, j skips past the ones that were
                    // joined.
                    if (m >= 2 && c.audioType.contains(subs.mid(0, 3).join(QLatin1Char('-'))))
                        j += 2;
                    else if (c.audioType.contains(subs.mid(0, 2).join(QLatin1Char('-'))))
                        j += 1;
                    audioType.at(i);
                } else if (audioType.found && audioType.pos == i && !(mends && s.isEmpty())) {
                    // The dialog tells the two sub-fields behind the audio
                    // type apart by their place, not by its line edit.
                    if (!immersiveTaken && (mends || state.immersiveSoundTyped))
                        immersiveTaken = true;
                    else
                        motionTaken = true;
                } else if (s.isEmpty()) {
                    // An empty sub-field that reaches this point, such as one from a doubled
                    // hyphen, is skipped.
                    continue;
                } else {
                    return refused();
                }
            }
        }
    }

    // When no content type was found its pos is 0, so an aspect ratio at any field index of 1 or
    // more never triggers this check.
    if (aspectRatio.found && aspectRatio.pos < contentType.pos)
        return refused(kAspectFirst);

    // The dialog judges only an interior ratio that this title carries.
    const bool interiorJudged = mends ? interiorTaken : aspectRatio.found;
    // "239" passes; "1.85" fails on length 4 and "085" fails on its leading '0'; "000" counts as
    // no interior and passes.
    if (interiorJudged && !isNoInterior(interior) && (interior.size() != 3 || interior.startsWith(QLatin1Char('0'))))
        return refused(kInterior);

    // Entries 0 and 1 carry no name because the loop starts at index 2, so they are only ever
    // compared as earlier kinds.
    const struct {
        const Place &kind;
        const char *name;
    } order[] = {{contentType, nullptr},       {aspectRatio, nullptr},
                 {language, "Language"},       {territory, "Territory"},
                 {audioType, "Audio Type"},    {resolution, "Resolution"},
                 {studio, "Studio"},           {date, "Date"},
                 {facility, "Facility"},       {packageStandard, "Standard"},
                 {packageType, "Package Type"}};
    // Each found kind is compared with every earlier found kind, and the later one is named. For
    // example, a resolution at field 2 with an audio type at field 3 gives "Resolution".
    for (int later = 2; later < int(std::size(order)); ++later) {
        if (!order[later].kind.found)
            continue;
        for (int earlier = 0; earlier < later; ++earlier) {
            if (order[earlier].kind.found && order[later].kind.pos < order[earlier].kind.pos)
                return refused(fieldOrder(order[later].name));
        }
    }

    // The four must appear all together or not at all. A complete group accepts the title at once,
    // and the modifier and audio sub-field checks below are then not reached.
    if (language.found || subtitle || territory.found || rating) {
        if (language.found && subtitle && territory.found && rating)
            return accepted();
        return refused(kGroup);
    }

    if (temp.found && pre.found)
        return refused(kTempPre);

    // The first entry is Temp when it is present and Pre otherwise; Temp together with Pre has
    // already been refused above.
    const struct {
        const Place &modifier;
        const char *name;
    } modifiers[] = {
        {temp.found ? temp : pre, nullptr}, {redBand, "RedBand"},     {chain, "Chain"}, {identifier, "3D-2D"},
        {luminance, "Luminance"},           {frameRate, "Frame Rate"}};
    // A later entry found at a smaller sub-field index is refused: Pre at 4 with RedBand at 3
    // gives modifierOrder(true, "RedBand").
    for (int e = 0; e < int(std::size(modifiers)); ++e) {
        if (!modifiers[e].modifier.found)
            continue;
        for (int l = e + 1; l < int(std::size(modifiers)); ++l) {
            if (!modifiers[l].modifier.found || modifiers[l].modifier.pos >= modifiers[e].modifier.pos)
                continue;
            const bool chainThenLuminance = e == 2 && l == 4;
            return refused(modifierOrder(e == 0, chainThenLuminance ? "Liminance" : modifiers[l].name));
        }
    }

    // The immersive and motion sub-fields must come as a pair.
    if (motionTaken && !immersiveTaken)
        return refused(kMotionOnly);
    if (immersiveTaken && !motionTaken)
        return refused(kImmersiveOnly);
    return accepted();
}

// The Convention verdict is used only for its sentence. When the reading with mends accepts, that
// sentence is dropped; when both readings refuse and the convention has no sentence, the sentence
// from the reading with mends is kept.
Verdict expectedVerdict(const QString &title, const DialogState &state)
{
    const Verdict convention = readTitle(title, Reading::Convention, state);
    Verdict verdict = readTitle(title, Reading::WithMends, state);
    if (!verdict.valid && !convention.sentence.isEmpty())
        verdict.sentence = convention.sentence;
    return verdict;
}

} // namespace naming_test
