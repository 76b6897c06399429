// Release territories: INTERNATIONAL first, then the countries in alphabetical
// order of their names. A stored combo index is the value: never renumber.

#include "naming/code_lists.h"

namespace naming {

namespace {

// There are 116 rows: INT at value 1 and 115 countries at values 2 to 116. The order follows the
// country names, not the codes, so the codes are not sorted (AN sits at 22, between HR and CY),
// and no lookup may assume a sorted code order. A country inserted in its alphabetical place would
// move every later value and change what a stored index means, while a row appended at the end
// leaves all existing values as they are.
const CodeItem kTerritories[] = {
    {"INT", "INT (INTERNATIONAL)"},      // 1
    {"AL", "AL (ALBANIA)"},              // 2
    {"AR", "AR (ARGENTINA)"},            // 3
    {"AW", "AW (ARUBA)"},                // 4
    {"AU", "AU (AUSTRALIA)"},            // 5
    {"AT", "AT (AUSTRIA)"},              // 6
    {"BH", "BH (BAHRAIN)"},              // 7
    {"BY", "BY (BELARUS)"},              // 8
    {"BE", "BE (BELGIUM)"},              // 9
    {"BZ", "BZ (BELIZE)"},               // 10
    {"BO", "BO (BOLIVIA)"},              // 11
    {"BA", "BA (BOSNIA/HERZ)"},          // 12
    {"BR", "BR (BRAZIL)"},               // 13
    {"BG", "BG (BULGARIA)"},             // 14
    {"KH", "KH (CAMBODIA)"},             // 15
    {"CA", "CA (CANADA)"},               // 16
    {"CL", "CL (CHILE)"},                // 17
    {"CN", "CN (CHINA)"},                // 18
    {"CO", "CO (COLOMBIA)"},             // 19
    {"CR", "CR (COSTA RICA)"},           // 20
    {"HR", "HR (CROATIA)"},              // 21
    {"AN", "AN (CURACAO)"},              // 22
    {"CY", "CY (CYPRUS)"},               // 23
    {"CZ", "CZ (CZECH REPUBLIC)"},       // 24
    {"DK", "DK (DENMARK)"},              // 25
    {"DO", "DO (DOMINICAN REPUBLIC)"},   // 26
    {"DU", "DU (DUBAI)"},                // 27
    {"EC", "EC (ECUADOR)"},              // 28
    {"EG", "EG (EGYPT)"},                // 29
    {"SV", "SV (EL SALVADOR)"},          // 30
    {"EE", "EE (ESTONIA)"},              // 31
    {"ET", "ET (ETHIOPIA)"},             // 32
    {"FI", "FI (FINLAND)"},              // 33
    {"FR", "FR (FRANCE)"},               // 34
    {"PF", "PF (FRENCH POLYNESIA)"},     // 35
    {"DE", "DE (GERMANY)"},              // 36
    {"GH", "GH (GHANA)"},                // 37
    {"GR", "GR (GREECE)"},               // 38
    {"GP", "GP (GUADELOUPE)"},           // 39
    {"GT", "GT (GUATEMALA)"},            // 40
    {"HN", "HN (HONDURAS)"},             // 41
    {"HK", "HK (HONG KONG)"},            // 42
    {"HU", "HU (HUNGARY)"},              // 43
    {"IS", "IS (ICELAND)"},              // 44
    {"IN", "IN (INDIA)"},                // 45
    {"ID", "ID (INDONESIA)"},            // 46
    {"IQ", "IQ (IRAQ)"},                 // 47
    {"IE", "IE (IRELAND)"},              // 48
    {"IL", "IL (ISRAEL)"},               // 49
    {"IT", "IT (ITALY)"},                // 50
    {"JM", "JM (JAMAICA)"},              // 51
    {"JP", "JP (JAPAN)"},                // 52
    {"JO", "JO (JORDAN)"},               // 53
    {"KZ", "KZ (KAZAKHASTAN)"},          // 54
    {"KE", "KE (KENYA)"},                // 55
    {"KW", "KW (KUWAIT)"},               // 56
    {"LV", "LV (LATVIA)"},               // 57
    {"LB", "LB (LEBANON)"},              // 58
    {"LT", "LT (LITHUANIA)"},            // 59
    {"LU", "LU (LUXEMBOURG)"},           // 60
    {"MK", "MK (MACEDONIA)"},            // 61
    {"MY", "MY (MALAYSIA)"},             // 62
    {"MT", "MT (MALTA)"},                // 63
    {"MQ", "MQ (MARTINIQUE)"},           // 64
    {"MU", "MU (MAURITIUS)"},            // 65
    {"MX", "MX (MEXICO)"},               // 66
    {"MD", "MD (MOLDOVA)"},              // 67
    {"MN", "MN (MONGOLIA)"},             // 68
    {"ME", "ME (MONTENEGRO)"},           // 69
    {"MA", "MA (MOROCCO)"},              // 70
    {"MM", "MM (MYANMAR)"},              // 71
    {"NP", "NP (NEPAL)"},                // 72
    {"NL", "NL (NETHERLANDS)"},          // 73
    {"NC", "NC (NEW CALEDONIA)"},        // 74
    {"NZ", "NZ (NEW ZEALAND)"},          // 75
    {"NI", "NI (NICARAGUA)"},            // 76
    {"NG", "NG (NIGERIA)"},              // 77
    {"NO", "NO (NORWAY)"},               // 78
    {"OM", "OM (OMAN)"},                 // 79
    {"PK", "PK (PAKISTAN)"},             // 80
    {"PA", "PA (PANAMA)"},               // 81
    {"PY", "PY (PARAGUAY)"},             // 82
    {"PE", "PE (PERU)"},                 // 83
    {"PH", "PH (PHILIPPINES)"},          // 84
    {"PL", "PL (POLAND)"},               // 85
    {"PT", "PT (PORTUGAL)"},             // 86
    {"QA", "QA (QATAR)"},                // 87
    {"RE", "RE (REUNION)"},              // 88
    {"RO", "RO (ROMANIA)"},              // 89
    {"RU", "RU (RUSSIA)"},               // 90
    {"SA", "SA (SAUDI ARABIA)"},         // 91
    {"SN", "SN (SENEGAL)"},              // 92
    {"CS", "CS (SERBIA)"},               // 93
    {"SG", "SG (SINGAPORE)"},            // 94
    {"SK", "SK (SLOVAKIA)"},             // 95
    {"SI", "SI (SLOVENIA)"},             // 96
    {"ZA", "ZA (SOUTH AFRICA)"},         // 97
    {"KR", "KR (SOUTH KOREA)"},          // 98
    {"ES", "ES (SPAIN)"},                // 99
    {"LK", "LK (SRI LANKA)"},            // 100
    {"SE", "SE (SWEDEN)"},               // 101
    {"CH", "CH (SWITZERLAND)"},          // 102
    {"SY", "SY (SYRIAN ARAB REPUBLIC)"}, // 103
    {"TW", "TW (TAIWAN)"},               // 104
    {"TZ", "TZ (TANZANIA)"},             // 105
    {"TH", "TH (THAILAND)"},             // 106
    {"TT", "TT (TRINIDAD)"},             // 107
    {"TN", "TN (TUNISIA)"},              // 108
    {"TR", "TR (TURKEY)"},               // 109
    {"UA", "UA (UKRAINE)"},              // 110
    {"AE", "AE (UNITED ARAB EMIRATES)"}, // 111
    {"UK", "UK (UNITED KINGDOM)"},       // 112
    {"US", "US (UNITED STATES)"},        // 113
    {"UY", "UY (URUGUAY)"},              // 114
    {"VE", "VE (VENZUELA)"},             // 115
    {"VN", "VN (VIETNAM)"},              // 116
};

} // namespace

// Returns one shared, lazily built list. Since the static object lives until the program ends, the
// reference stays valid however long a caller holds it. Some codes here, such as SA and CL, are
// also studio codes; when a title is read back, the branch order in ParseClipTitle decides which
// list claims such a section.
const CodeList &territoryList()
{
    // The count divides the array's byte size by one row's size and gives 116. It is computed at
    // compile time, so it cannot drift from the rows above, and the largest valid value is always
    // the number of rows.
    static const CodeList list = {"(No Territory Information)", kTerritories,
                                  int(sizeof kTerritories / sizeof kTerritories[0])};
    return list;
}

} // namespace naming
