// Reading a composition title back into the dialog's fields, and the title
// colour-coded by field.

#include "naming/dlgnameconvention.h"

#include "naming/title_text.h"

#include <QRegExp>

namespace {

// Colour of each field in the coloured title.
enum class Colour {
    // The members follow the section order of a composed title, from the film title through to the
    // package type.
    Film,
    ContentType,
    Aspect,
    Language,
    Territory,
    Audio,
    Resolution,
    Studio,
    Date,
    Facility,
    PackageStandard,
    PackageType,
    // Plain marks text that gets no colour element; colourName returns an empty string for it, and
    // appendItem never asks for it.
    Plain
};

// Maps each colour to the value written into the FONT COLOR attribute; every value is six
// lowercase hex digits, the only form RemoveFontColorTags' pattern strips.
QLatin1String colourName(Colour c)
{
    switch (c) {
    case Colour::Film: return QLatin1String("#ff0000");
    case Colour::ContentType: return QLatin1String("#3cb4ff");
    case Colour::Aspect: return QLatin1String("#00aa00");
    case Colour::Language: return QLatin1String("#ffaa00");
    case Colour::Territory: return QLatin1String("#aa55ff");
    case Colour::Audio: return QLatin1String("#00ffff");
    case Colour::Resolution: return QLatin1String("#ffff00");
    case Colour::Studio: return QLatin1String("#aa4d69");
    case Colour::Date: return QLatin1String("#7f845f");
    case Colour::Facility: return QLatin1String("#aaff00");
    case Colour::PackageStandard: return QLatin1String("#aabbcc");
    case Colour::PackageType: return QLatin1String("#ffaaff");
    case Colour::Plain: break;
    }
    return QLatin1String();
}

// Appends the text with QString::toHtmlEscaped's escapes, without a copy of
// the whole text.
void appendEscaped(QString &out, QStringView text)
{
    // Walks the view one QChar at a time and replaces the same four characters that toHtmlEscaped
    // replaces, so a<b is appended as a&lt;b.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c; break;
        }
    }
}

// Appends one item of the coloured title: the text, escaped so that a title
// never turns into markup, inside its field's colour element.
void appendItem(QString &out, QStringView text, Colour c)
{
    // Plain text is escaped but gets no element around it.
    if (c == Colour::Plain) {
        appendEscaped(out, text);
        return;
    }
    // Each coloured item becomes an opening FONT element with its colour, the escaped text, and a
    // closing FONT tag.
    out += QLatin1String("<FONT COLOR=\"");
    out += colourName(c);
    out += QLatin1String("\">");
    appendEscaped(out, text);
    out += QLatin1String("</FONT>");
}

// The sub-fields from `first` to `last` of one section with the "-" between
// them, as the title holds them.
QStringRef joined(const QStringRef &first, const QStringRef &last)
{
    // The result spans the original string from the start of first to the end of last, separators
    // included; with first at position 5 and last at position 9 with size 1, it covers 5
    // characters, such as RTG-F. Both refs must view the same string, with first no later than
    // last.
    return QStringRef(first.string(), first.position(), last.position() + last.size() - first.position());
}

} // namespace

// Returns the title coloured by field, or unchanged when the check rejects a title that has
// sections. Along the way it sets contentType, date, filmTitle, the modifier and caption flags,
// and the saved index of each field it recognises. Sections are classified one at a time in a
// fixed priority, and a section that matches no code as a whole but contains '-' is split and its
// sub-fields are classified in turn.
QString DlgNameConvention::ParseClipTitle(QString title)
{
    hasContentTypeModifierChain = false;
    hasInteriorAspectRatio = false;
    hasAudioTypeImmersiveSound = false;
    hasAudioTypeMotionSimulator = false;
    // The four has-flags above are cleared before the check and the rest only after it, so a
    // rejected title with sections returns without touching the other fields.
    const bool valid = CheckClipTitle(title, nullptr);
    // A title with no '_' is read on even when the check fails, so its text still becomes the film
    // title.
    if (!valid && title.contains(QLatin1Char('_')))
        return title;

    hasContentType = hasContentTypeVersion = hasContentTypeIdentifier = false;
    hasContentTypeModifierLuminance = hasContentTypeModifierFrameRate = false;
    hasLanguageAudio = hasLanguageSubtitle = hasTerritory = hasRating = false;
    hasStudio = hasFacility = hasDate = hasAudioType = false;
    contentTypeModifierTemp = contentTypeModifierPre = contentTypeModifierRedBand = false;
    languageClosedCaption = languageOpenCaption = false;

    QString result;
    // Each item adds its colour element (30 characters) to its text.
    result.reserve(title.size() * 4 + 64);
    QVector<QStringRef> sections;
    // The refs point into the local copy title, which outlives every use of them in this function.
    naming::splitInto(QStringRef(&title), QLatin1Char('_'), sections);
    QVector<QStringRef> subs;

    // The first section is always the film title, whatever it contains, and it is shown in the
    // film colour before the first separator.
    filmTitle = naming::leftWhole(sections.at(0).toString(), naming::kFilmTitleLength);
    appendItem(result, filmTitle, Colour::Film);
    result += QLatin1Char('_');

    // Records which section a content type or aspect ratio was read from as a sub-field; later
    // sub-fields of that same section are then its modifiers or its interior ratio.
    int contentSection = -1;
    int aspectSection = -1;
    // Only the first version-like sub-field of the content section is taken as the version; a
    // second one falls through to the later tests.
    bool versionTaken = false;
    // As in the check: no language or territory after the fields that follow them.
    bool late = false;
    // A section that is a whole code is taken before any splitting, so codes containing '-', such
    // as RTG-F or 51-HI, match here intact. The branch order settles codes that several lists
    // share: SA or CL counts as a territory only after a language and before any late field, and
    // may otherwise be read as a studio.
    for (int i = 1; i < sections.size(); ++i) {
        const QStringRef &sec = sections.at(i);
        if (IsValidContentType(sec)) {
            savedContentType = m_contentTypeIndex.value(m_contentTypeTable, sec);
            contentType = sec.toString();
            appendItem(result, sec, Colour::ContentType);
        } else if (IsValidAspectRatio(sec)) {
            savedAspectRatio = m_aspectRatioIndex.value(m_aspectRatioTable, sec);
            appendItem(result, sec, Colour::Aspect);
        } else if (!late && !hasLanguageAudio && !hasAudioType && IsValidLanguageAudio(sec)) {
            savedLanguageAudio = m_languageAudioIndex.value(m_languageAudioTable, sec);
            appendItem(result, sec, Colour::Language);
        } else if (!late && (hasLanguageAudio || hasLanguageSubtitle) && !hasTerritory && !hasAudioType
                   && IsValidTerritory(sec)) {
            savedTerritoryAudio = m_territoryIndex.value(m_territoryTable, sec);
            appendItem(result, sec, Colour::Territory);
        } else if (IsValidAudioType(sec)) {
            savedAudioType = m_audioTypeIndex.value(m_audioTypeTable, sec);
            appendItem(result, sec, Colour::Audio);
            // An audio type and every field after it set late, so a later section that looks like
            // a language or territory is no longer read as one.
            late = true;
        } else if (IsValidResolution(sec)) {
            savedResolution = m_resolutionIndex.value(m_resolutionTable, sec);
            appendItem(result, sec, Colour::Resolution);
            late = true;
        } else if (!hasStudio && !hasDate && IsValidStudio(sec)) {
            savedStudio = m_studioIndex.value(m_studioTable, sec);
            appendItem(result, sec, Colour::Studio);
            late = true;
        } else if (IsValidDate(sec)) {
            date = sec.toString();
            appendItem(result, sec, Colour::Date);
            late = true;
        } else if (!hasFacility && IsValidFacility(sec)) {
            savedFacility = m_facilityIndex.value(m_facilityTable, sec);
            appendItem(result, sec, Colour::Facility);
            late = true;
        } else if (IsValidPackageStandard(sec)) {
            savedPackageStandard = m_packageStandardIndex.value(m_packageStandardTable, sec);
            appendItem(result, sec, Colour::PackageStandard);
            late = true;
        } else if (IsValidPackageType(sec)) {
            savedPackageType = m_packageTypeIndex.value(m_packageTypeTable, sec);
            appendItem(result, sec, Colour::PackageType);
            late = true;
        } else if (!sec.contains(QLatin1Char('-'))) {
            appendItem(result, sec, Colour::Plain);
        } else {
            naming::splitInto(sec, QLatin1Char('-'), subs);
            // n is the index of the last sub-field; after item j the separator is '-' while j < n
            // and '_' after the last one.
            const int n = subs.size() - 1;
            for (int j = 0; j <= n; ++j) {
                const QStringRef &s = subs.at(j);
                QStringView text;
                Colour colour = Colour::Plain;
                bool show = true;
                if (IsValidContentType(s)) {
                    savedContentType = m_contentTypeIndex.value(m_contentTypeTable, s);
                    contentType = s.toString();
                    contentSection = i;
                    text = s;
                    colour = Colour::ContentType;
                } else if (j + 1 <= n && m_contentTypeIndex.hasCodeStartingWithDash(m_contentTypeTable, s)
                           && IsValidContentType(joined(s, subs.at(j + 1)))) {
                    // A content code that spans two sub-fields is read from s through the next
                    // one, and ++j skips the second part so it is not classified again.
                    text = joined(s, subs.at(j + 1));
                    savedContentType = m_contentTypeIndex.value(m_contentTypeTable, text);
                    contentType = text.toString();
                    contentSection = i;
                    colour = Colour::ContentType;
                    ++j;
                } else if (contentSection == i) {
                    text = s;
                    colour = Colour::ContentType;
                    if (!versionTaken && IsValidContentTypeVersion(s)) {
                        savedContentTypeVersion = m_contentTypeVersionIndex.value(m_contentTypeVersionTable, s);
                        versionTaken = true;
                    } else if (IsValidContentTypeIdentifier(s)) {
                        savedContentTypeIdentifier =
                            m_contentTypeIdentifierIndex.value(m_contentTypeIdentifierTable, s);
                    } else if (s == QLatin1String("Temp") && !contentTypeModifierPre) {
                        contentTypeModifierTemp = true;
                        savedContentTypeModifierTemp = 1;
                    } else if (s == QLatin1String("Pre") && !contentTypeModifierTemp) {
                        contentTypeModifierPre = true;
                        savedContentTypeModifierPre = 1;
                    } else if (s == QLatin1String("RedBand")) {
                        contentTypeModifierRedBand = true;
                        savedContentTypeModifierRedBand = 1;
                    } else if (IsValidLuminance(s)) {
                        savedContentTypeModifierLuminance = m_luminanceIndex.value(m_luminanceTable, s);
                    } else if (IsValidFrameRate(s)) {
                        savedContentTypeModifierFrameRate = m_frameRateIndex.value(m_frameRateTable, s);
                    } else if (contentTypeModifierChainPosition == 0 || j != contentTypeModifierChainPosition) {
                        // An unrecognised sub-field is hidden unless it sits at the recorded chain
                        // position; when that position is 0, every such sub-field is hidden, and a
                        // hidden one writes no separator either.
                        show = false;
                    }
                } else if ((j == 0 || subs.at(0).isEmpty()) && IsValidAspectRatio(s)) {
                    // As in the check: at the head of its field, or where
                    // the field's code is missing.
                    savedAspectRatio = m_aspectRatioIndex.value(m_aspectRatioTable, s);
                    aspectSection = i;
                    text = s;
                    colour = Colour::Aspect;
                } else if (aspectSection == i) {
                    text = s;
                    colour = Colour::Aspect;
                    show = interiorAspectRatioPosition != 0 && j == interiorAspectRatioPosition;
                } else {
                    text = s;
                    // Language, subtitle, caption and territory sub-fields are accepted only
                    // before any late field and before an audio type, and a rating also needs a
                    // territory already read.
                    if (!late && !hasLanguageAudio && !hasAudioType && IsValidLanguageAudio(s)) {
                        savedLanguageAudio = m_languageAudioIndex.value(m_languageAudioTable, s);
                        colour = Colour::Language;
                    } else if (!late && !hasLanguageSubtitle && !hasAudioType && IsValidLanguageSubtitle(s)) {
                        savedSubtitleAudio = m_languageSubtitleIndex.value(m_languageSubtitleTable, s);
                        colour = Colour::Language;
                    } else if (!late && s == QLatin1String("CCAP") && !languageClosedCaption && !hasAudioType) {
                        languageClosedCaption = true;
                        savedLanguageClosedCaption = 1;
                        colour = Colour::Language;
                    } else if (!late && s == QLatin1String("OCAP") && !languageOpenCaption && !hasAudioType) {
                        languageOpenCaption = true;
                        savedLanguageOpenCaption = 1;
                        colour = Colour::Language;
                    } else if (!late && (hasLanguageAudio || hasLanguageSubtitle) && !hasTerritory && !hasAudioType
                               && IsValidTerritory(s)) {
                        savedTerritoryAudio = m_territoryIndex.value(m_territoryTable, s);
                        colour = Colour::Territory;
                    } else if (!late && !hasRating && hasTerritory && IsValidRating(s)) {
                        savedRating = m_ratingIndex.value(m_ratingTable, s);
                        colour = Colour::Territory;
                    } else if (IsValidAudioType(s)) {
                        // The code is read from the start of the section.
                        int parts = 1;
                        // Audio codes with dashes are matched from the start of the section, three
                        // sub-fields first, then two: for 51-HI-VI-X the joined 51-HI-VI wins, j
                        // moves to 2, and the next pass reads X.
                        if (n >= 2 && IsValidAudioType(joined(subs.at(0), subs.at(2)))) {
                            parts = 3;
                        } else if (n >= 2 && IsValidAudioType(joined(subs.at(0), subs.at(1)))) {
                            parts = 2;
                        } else if (n == 1 && IsValidAudioType(subs.at(0))) {
                            text = subs.at(0);
                        }
                        if (parts > 1) {
                            text = joined(subs.at(0), subs.at(parts - 1));
                            // qMax stops j from moving backwards when the audio code is found at a
                            // later sub-field.
                            j = qMax(j, parts - 1);
                        }
                        savedAudioType = m_audioTypeIndex.value(m_audioTypeTable, text);
                        colour = Colour::Audio;
                        late = true;
                    } else if ((audioTypeImmersiveSoundPosition != 0 && j == audioTypeImmersiveSoundPosition)
                               || (audioTypeMotionSimulatorPosition != 0 && j == audioTypeMotionSimulatorPosition)) {
                        // The sub-fields at the recorded immersive sound and motion simulator
                        // positions take the audio colour; any other leftover is shown uncoloured.
                        colour = Colour::Audio;
                    }
                }
                if (show) {
                    appendItem(result, text, colour);
                    // Each shown item is followed by '-' inside the section or by '_' after its
                    // last sub-field.
                    result += QLatin1Char(j < n ? '-' : '_');
                }
            }
            // The inner loop has already written the section's closing separator, so the shared
            // '_' below is skipped.
            continue;
        }
        result += QLatin1Char('_');
    }
    // Drops the separator left after the final section.
    if (result.endsWith(QLatin1Char('_')))
        result.chop(1);
    return result;
}

// Undoes appendItem: removes opening tags of exactly the form written there (six lowercase hex
// digits) and every closing tag, then turns the entities back into characters.
QString DlgNameConvention::RemoveFontColorTags(const QString &text)
{
    QString t = text;
    t.remove(QRegExp(QStringLiteral("<FONT COLOR=\"#[a-z0-9]{6}\">")));
    t.remove(QStringLiteral("</FONT>"));
    return naming::unescapeHtml(t);
}

// Returns a lowercase kind word for the first code, in table order, found with the separator on
// both sides, or an empty string if none is found. A code at the very start or end of the title,
// or one followed by a sub-field, is not found: with separator "_", X_TLR_2K gives trailer but
// X_TLR-2_2K gives nothing. Both RTG codes map to rating.
QString DlgNameConvention::ContentKindFromTitle(const QString &title, const QString &separator)
{
    static const char *const kinds[][2] = {
        {"FTR", "feature"},       {"TLR", "trailer"},      {"TSR", "teaser"},   {"PRO", "promo"},
        {"TST", "test"},          {"RTG-F", "rating"},     {"RTG-T", "rating"}, {"SHR", "short"},
        {"ADV", "advertisement"}, {"XSN", "transitional"}, {"PSA", "psa"},      {"POL", "policy"},
    };
    for (const auto &k : kinds) {
        if (title.contains(separator + QLatin1String(k[0]) + separator))
            return QLatin1String(k[1]);
    }
    return QString();
}
