/*
 * Looks a content word up in a fixed preset table by exact, case-sensitive comparison and returns
 * the first match's type; any other word, the empty one included, gives CT_FTR.
 */
#include "naming/code_tables.h"

namespace naming {

CONTENT_TYPE contentTypeForWord(const QString &word)
{
    static const struct {
        const char *word;
        CONTENT_TYPE type;
    } presets[] = {
        {"feature", CT_FTR},      {"trailer", CT_TLR},  {"teaser", CT_TSR}, {"promo", CT_PRO},
        {"test", CT_TST},         {"rating", CT_RTG_F}, {"short", CT_SHR},  {"advertisement", CT_ADV},
        {"transitional", CT_XSN}, {"psa", CT_PSA},      {"policy", CT_POL},
    };
    for (const auto &p : presets) {
        if (word == QLatin1String(p.word))
            return p.type;
    }
    return CT_FTR;
}

} // namespace naming
