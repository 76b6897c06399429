#include "naming/code_tables.h"

namespace naming {

void fillCodeTables(CodeTables &t)
{
    fillCodeTable(t.m_contentTypeTable, contentTypeList());
    fillCodeTable(t.m_contentTypeVersionTable, contentTypeVersionList());
    fillCodeTable(t.m_contentTypeIdentifierTable, contentTypeIdentifierList());
    fillCodeTable(t.m_luminanceTable, luminanceList());
    fillCodeTable(t.m_frameRateTable, frameRateList());
    fillCodeTable(t.m_aspectRatioTable, aspectRatioList());
    fillCodeTable(t.m_languageAudioTable, languageAudioList());
    fillCodeTable(t.m_languageSubtitleTable, languageSubtitleList());
    fillCodeTable(t.m_territoryTable, territoryList());
    fillCodeTable(t.m_ratingTable, ratingList());
    fillCodeTable(t.m_audioTypeTable, audioTypeList());
    fillCodeTable(t.m_resolutionTable, resolutionList());
    fillCodeTable(t.m_studioTable, studioList());
    fillCodeTable(t.m_facilityTable, facilityList());
    fillCodeTable(t.m_packageTypeTable, packageTypeList());
    fillCodeTable(t.m_packageStandardTable, packageStandardList());
}

CONTENT_TYPE contentTypeForWord(const QString &word)
{
    static const struct {
        const char *word;
        CONTENT_TYPE type;
    } presets[] = {
        {"feature", CT_FTR}, {"trailer", CT_TLR}, {"teaser", CT_TSR},      {"promo", CT_PRO},
        {"test", CT_TST},    {"rating", CT_RTG_F}, {"short", CT_SHR},      {"advertisement", CT_ADV},
        {"transitional", CT_XSN}, {"psa", CT_PSA}, {"policy", CT_POL},
    };
    for (const auto &p : presets) {
        if (word == QLatin1String(p.word))
            return p.type;
    }
    return CT_FTR;
}

} // namespace naming
