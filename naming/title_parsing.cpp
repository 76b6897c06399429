// Reading a composition title back into the dialog's fields, and the title
// colour-coded by field.

#include "naming/dlgnameconvention.h"

#include "naming/title_text.h"

#include <QRegExp>

namespace {

// Colour of each field in the coloured title.
enum class Colour {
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
    Plain
};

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
void appendEscaped(QString &out, const QString &text)
{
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
void appendItem(QString &out, const QString &text, Colour c)
{
    if (c == Colour::Plain) {
        appendEscaped(out, text);
        return;
    }
    out += QLatin1String("<FONT COLOR=\"");
    out += colourName(c);
    out += QLatin1String("\">");
    appendEscaped(out, text);
    out += QLatin1String("</FONT>");
}

} // namespace

QString DlgNameConvention::ParseClipTitle(QString title)
{
    hasContentTypeModifierChain = false;
    hasInteriorAspectRatio = false;
    hasAudioTypeImmersiveSound = false;
    hasAudioTypeMotionSimulator = false;
    const bool valid = CheckClipTitle(title, nullptr);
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
    const QStringList sections = title.split(QLatin1Char('_'));

    filmTitle = naming::leftWhole(sections.at(0), naming::kFilmTitleLength);
    appendItem(result, filmTitle, Colour::Film);
    result += QLatin1Char('_');

    int contentSection = -1;
    int aspectSection = -1;
    bool versionTaken = false;
    // As in the check: no language or territory after the fields that follow them.
    bool late = false;
    for (int i = 1; i < sections.size(); ++i) {
        const QString &sec = sections.at(i);
        if (IsValidContentType(sec)) {
            savedContentType = naming::lookUpCode(m_contentTypeTable, sec);
            contentType = sec;
            appendItem(result, sec, Colour::ContentType);
        } else if (IsValidAspectRatio(sec)) {
            savedAspectRatio = naming::lookUpCode(m_aspectRatioTable, sec);
            appendItem(result, sec, Colour::Aspect);
        } else if (!late && !hasLanguageAudio && !hasAudioType && IsValidLanguageAudio(sec)) {
            savedLanguageAudio = naming::lookUpCode(m_languageAudioTable, sec);
            appendItem(result, sec, Colour::Language);
        } else if (!late && (hasLanguageAudio || hasLanguageSubtitle) && !hasTerritory && !hasAudioType
                   && IsValidTerritory(sec)) {
            savedTerritoryAudio = naming::lookUpCode(m_territoryTable, sec);
            appendItem(result, sec, Colour::Territory);
        } else if (IsValidAudioType(sec)) {
            savedAudioType = naming::lookUpCode(m_audioTypeTable, sec);
            appendItem(result, sec, Colour::Audio);
            late = true;
        } else if (IsValidResolution(sec)) {
            savedResolution = naming::lookUpCode(m_resolutionTable, sec);
            appendItem(result, sec, Colour::Resolution);
            late = true;
        } else if (!hasStudio && !hasDate && IsValidStudio(sec)) {
            savedStudio = naming::lookUpCode(m_studioTable, sec);
            appendItem(result, sec, Colour::Studio);
            late = true;
        } else if (IsValidDate(sec)) {
            date = sec;
            appendItem(result, sec, Colour::Date);
            late = true;
        } else if (!hasFacility && IsValidFacility(sec)) {
            savedFacility = naming::lookUpCode(m_facilityTable, sec);
            appendItem(result, sec, Colour::Facility);
            late = true;
        } else if (IsValidPackageStandard(sec)) {
            savedPackageStandard = naming::lookUpCode(m_packageStandardTable, sec);
            appendItem(result, sec, Colour::PackageStandard);
            late = true;
        } else if (IsValidPackageType(sec)) {
            savedPackageType = naming::lookUpCode(m_packageTypeTable, sec);
            appendItem(result, sec, Colour::PackageType);
            late = true;
        } else if (!sec.contains(QLatin1Char('-'))) {
            appendItem(result, sec, Colour::Plain);
        } else {
            const QStringList subs = sec.split(QLatin1Char('-'));
            const int n = subs.size() - 1;
            for (int j = 0; j <= n; ++j) {
                const QString &s = subs.at(j);
                QString text;
                Colour colour = Colour::Plain;
                bool show = true;
                if (IsValidContentType(s)) {
                    savedContentType = naming::lookUpCode(m_contentTypeTable, s);
                    contentType = s;
                    contentSection = i;
                    text = s;
                    colour = Colour::ContentType;
                } else if (j + 1 <= n && naming::hasCodeStartingWith(m_contentTypeTable, s, QLatin1Char('-'))
                           && IsValidContentType(s + QLatin1Char('-') + subs.at(j + 1))) {
                    text = s + QLatin1Char('-') + subs.at(j + 1);
                    savedContentType = naming::lookUpCode(m_contentTypeTable, text);
                    contentType = text;
                    contentSection = i;
                    colour = Colour::ContentType;
                    ++j;
                } else if (contentSection == i) {
                    text = s;
                    colour = Colour::ContentType;
                    if (!versionTaken && IsValidContentTypeVersion(s)) {
                        savedContentTypeVersion = naming::lookUpCode(m_contentTypeVersionTable, s);
                        versionTaken = true;
                    } else if (IsValidContentTypeIdentifier(s)) {
                        savedContentTypeIdentifier = naming::lookUpCode(m_contentTypeIdentifierTable, s);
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
                        savedContentTypeModifierLuminance = naming::lookUpCode(m_luminanceTable, s);
                    } else if (IsValidFrameRate(s)) {
                        savedContentTypeModifierFrameRate = naming::lookUpCode(m_frameRateTable, s);
                    } else if (contentTypeModifierChainPosition == 0 || j != contentTypeModifierChainPosition) {
                        show = false;
                    }
                } else if (j == 0 && IsValidAspectRatio(s)) {
                    savedAspectRatio = naming::lookUpCode(m_aspectRatioTable, s);
                    aspectSection = i;
                    text = s;
                    colour = Colour::Aspect;
                } else if (aspectSection == i) {
                    text = s;
                    colour = Colour::Aspect;
                    show = interiorAspectRatioPosition != 0 && j == interiorAspectRatioPosition;
                } else {
                    text = s;
                    if (!late && !hasLanguageAudio && !hasAudioType && IsValidLanguageAudio(s)) {
                        savedLanguageAudio = naming::lookUpCode(m_languageAudioTable, s);
                        colour = Colour::Language;
                    } else if (!late && !hasLanguageSubtitle && !hasAudioType && IsValidLanguageSubtitle(s)) {
                        savedSubtitleAudio = naming::lookUpCode(m_languageSubtitleTable, s);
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
                        savedTerritoryAudio = naming::lookUpCode(m_territoryTable, s);
                        colour = Colour::Territory;
                    } else if (!late && !hasRating && hasTerritory && IsValidRating(s)) {
                        savedRating = naming::lookUpCode(m_ratingTable, s);
                        colour = Colour::Territory;
                    } else if (IsValidAudioType(s)) {
                        // The code is read from the start of the section.
                        int parts = 1;
                        if (n >= 2 && IsValidAudioType(subs.mid(0, 3).join(QLatin1Char('-')))) {
                            parts = 3;
                        } else if (n >= 2 && IsValidAudioType(subs.at(0) + QLatin1Char('-') + subs.at(1))) {
                            parts = 2;
                        } else if (n == 1 && IsValidAudioType(subs.at(0))) {
                            text = subs.at(0);
                        }
                        if (parts > 1) {
                            text = subs.mid(0, parts).join(QLatin1Char('-'));
                            j = qMax(j, parts - 1);
                        }
                        savedAudioType = naming::lookUpCode(m_audioTypeTable, text);
                        colour = Colour::Audio;
                        late = true;
                    } else if ((audioTypeImmersiveSoundPosition != 0 && j == audioTypeImmersiveSoundPosition)
                               || (audioTypeMotionSimulatorPosition != 0 && j == audioTypeMotionSimulatorPosition)) {
                        colour = Colour::Audio;
                    }
                }
                if (show) {
                    appendItem(result, text, colour);
                    result += QLatin1Char(j < n ? '-' : '_');
                }
            }
            continue;
        }
        result += QLatin1Char('_');
    }
    if (result.endsWith(QLatin1Char('_')))
        result.chop(1);
    return result;
}

QString DlgNameConvention::RemoveFontColorTags(const QString &text)
{
    QString t = text;
    t.remove(QRegExp(QStringLiteral("<FONT COLOR=\"#[a-z0-9]{6}\">")));
    t.remove(QStringLiteral("</FONT>"));
    return naming::unescapeHtml(t);
}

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
