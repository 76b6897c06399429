// Reading titles back into the fields, the coloured title and its escaping.

#include "naming_dialog_fixture.h"

namespace {

QString font(const char *colour, const QString &text)
{
    return QStringLiteral("<FONT COLOR=\"%1\">%2</FONT>").arg(QLatin1String(colour), text);
}

} // namespace

TEST_F(NamingDialogTest, ParsesTheWorkedExampleIntoEntriesAndFlags)
{
    const QString title = QStringLiteral("HARBOUR_FTR-2-3D_F-185_EN-FR-CCAP_US-R_51_2K_01S_20240315_01S_SMPTE_OV");
    const QString html = dlg->ParseClipTitle(title);

    EXPECT_EQ(dlg->filmTitle, QStringLiteral("HARBOUR"));
    EXPECT_EQ(dlg->contentType, QStringLiteral("FTR"));
    EXPECT_EQ(dlg->date, QStringLiteral("20240315"));
    const struct {
        const char *entry;
        int actual, expected;
    } entries[] = {
        {"contentType", dlg->savedContentType, 1},
        {"contentTypeVersion", dlg->savedContentTypeVersion, 2},
        {"contentTypeIdentifier", dlg->savedContentTypeIdentifier, 2},
        {"aspectRatio", dlg->savedAspectRatio, 1},
        {"languageAudio", dlg->savedLanguageAudio, 16},
        {"subtitleAudio", dlg->savedSubtitleAudio, 22},
        {"languageClosedCaption", dlg->savedLanguageClosedCaption, 1},
        {"territoryAudio", dlg->savedTerritoryAudio, 113},
        {"rating", dlg->savedRating, 371},
        {"audioType", dlg->savedAudioType, 1},
        {"resolution", dlg->savedResolution, 1},
        {"studio", dlg->savedStudio, 1},
        {"facility", dlg->savedFacility, 1},
        {"packageStandard", dlg->savedPackageStandard, 2},
        {"packageType", dlg->savedPackageType, 1},
    };
    for (const auto &e : entries)
        EXPECT_EQ(e.actual, e.expected) << e.entry;

    EXPECT_TRUE(dlg->hasContentType && dlg->hasContentTypeVersion && dlg->hasContentTypeIdentifier);
    EXPECT_TRUE(dlg->hasLanguageAudio && dlg->hasLanguageSubtitle && dlg->languageClosedCaption);
    EXPECT_TRUE(dlg->hasTerritory && dlg->hasRating && dlg->hasAudioType && dlg->hasStudio && dlg->hasFacility);
    EXPECT_TRUE(dlg->hasInteriorAspectRatio);
    EXPECT_FALSE(dlg->hasDate) << "the date test rejected the sections after the date";

    EXPECT_TRUE(html.startsWith(font("#ff0000", QStringLiteral("HARBOUR")) + QLatin1Char('_')
                                + font("#3cb4ff", QStringLiteral("FTR")) + QLatin1Char('-')
                                + font("#3cb4ff", QStringLiteral("2")) + QLatin1Char('-')
                                + font("#3cb4ff", QStringLiteral("3D")) + QLatin1Char('_')))
        << html.toStdString();
    EXPECT_TRUE(html.contains(font("#00aa00", QStringLiteral("185"))));
    EXPECT_TRUE(html.endsWith(font("#ffaaff", QStringLiteral("OV")))) << html.toStdString();
    EXPECT_EQ(DlgNameConvention::RemoveFontColorTags(html), title);
}

TEST_F(NamingDialogTest, ParseEdgeCases)
{
    // Repeated rating codes take their last row.
    dlg->ParseClipTitle(QStringLiteral("F_FTR_EN-XX_US-PG"));
    EXPECT_EQ(dlg->savedRating, 369);

    // A two-part content type with a version.
    EXPECT_EQ(dlg->ParseClipTitle(QStringLiteral("F_RTG-F-2")),
              font("#ff0000", QStringLiteral("F")) + QLatin1Char('_') + font("#3cb4ff", QStringLiteral("RTG-F"))
                  + QLatin1Char('-') + font("#3cb4ff", QStringLiteral("2")));
    EXPECT_EQ(dlg->savedContentType, 6);
    EXPECT_EQ(dlg->contentType, QStringLiteral("RTG-F"));

    // Three-part audio type with free text behind it.
    const QString audio = dlg->ParseClipTitle(QStringLiteral("F_FTR_51-HI-VI-ATMOS-DBOX"));
    EXPECT_EQ(dlg->savedAudioType, 8);
    EXPECT_TRUE(audio.endsWith(font("#00ffff", QStringLiteral("51-HI-VI")) + QLatin1Char('-')
                               + font("#00ffff", QStringLiteral("ATMOS")) + QLatin1Char('-')
                               + font("#00ffff", QStringLiteral("DBOX"))))
        << audio.toStdString();

    // An aspect-ratio code where the field's code is missing is read as the
    // check reads it: the projector aspect ratio.
    dlg->savedAspectRatio = 0;
    EXPECT_TRUE(dlg->ParseClipTitle(QStringLiteral("F_FTR_-S"))
                    .endsWith(QStringLiteral("_-") + font("#00aa00", QStringLiteral("S"))));
    EXPECT_EQ(dlg->savedAspectRatio, 2);

    // A title without "_" is a film title, cut to 14 characters.
    dlg->savedRating = 7;
    EXPECT_EQ(dlg->ParseClipTitle(QStringLiteral("ABCDEFGHIJKLMNOPQR")),
              font("#ff0000", QStringLiteral("ABCDEFGHIJKLMN")));
    EXPECT_EQ(dlg->filmTitle, QStringLiteral("ABCDEFGHIJKLMN"));
    EXPECT_FALSE(dlg->hasRating || dlg->contentTypeModifierTemp);
    EXPECT_EQ(dlg->savedRating, 7) << "entries keep their values";

    // The cut never splits a character made of two UTF-16 units.
    const QString clef = QString::fromUtf8("ABCDEFGHIJKLM\xF0\x9D\x84\x9E");
    ASSERT_EQ(clef.size(), 15);
    dlg->ParseClipTitle(clef);
    EXPECT_EQ(dlg->filmTitle, QStringLiteral("ABCDEFGHIJKLM"));

    // Empty title: the empty red element.
    EXPECT_EQ(dlg->ParseClipTitle(QString()), font("#ff0000", QString()));

    // A refused title with "_" comes back character for character.
    const QString refused = QStringLiteral("Feature_F_FTR<b>");
    EXPECT_EQ(dlg->ParseClipTitle(refused), refused);
}

// Typed text is never read as markup: every item is escaped inside its
// colour element, and removing the tags gives back the title.
TEST_F(NamingDialogTest, ColouredTitleEscapesItsItems)
{
    const QString title = QStringLiteral("<b>A&amp;\"_FTR-x<i>y");
    const QString html = dlg->ParseClipTitle(title);
    EXPECT_FALSE(html.contains(QLatin1String("<b>")));
    EXPECT_FALSE(html.contains(QLatin1String("<i>")));
    EXPECT_TRUE(html.startsWith(font("#ff0000", QStringLiteral("&lt;b&gt;A&amp;amp;&quot;")))) << html.toStdString();
    EXPECT_EQ(DlgNameConvention::RemoveFontColorTags(html), title);

    // Upper-case colour digits are not this dialog's tags and stay.
    EXPECT_EQ(DlgNameConvention::RemoveFontColorTags(QStringLiteral("<FONT COLOR=\"#FF0000\">x</FONT>")),
              QStringLiteral("<FONT COLOR=\"#FF0000\">x"));
}

TEST_F(NamingDialogTest, ContentKindFromTitle)
{
    EXPECT_EQ(DlgNameConvention::ContentKindFromTitle(QStringLiteral("HARBOUR_TLR_F_51"), QStringLiteral("_")),
              QStringLiteral("trailer"));
    EXPECT_EQ(DlgNameConvention::ContentKindFromTitle(QStringLiteral("HARBOUR_TLR_F_51"), QStringLiteral("-")),
              QString());
    // The table's order decides, not the title's.
    EXPECT_EQ(DlgNameConvention::ContentKindFromTitle(QStringLiteral("A_TLR_FTR_B"), QStringLiteral("_")),
              QStringLiteral("feature"));
}
