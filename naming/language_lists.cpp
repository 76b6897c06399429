// Audio and subtitle languages. The subtitle list is "XX (No Subtitles)"
// followed by the audio list, so a subtitle value is the audio value plus one.
// Value 8 of the audio list ends with a blank.

#include "naming/code_lists.h"

namespace naming {

namespace {

// Each entry pairs the code written into the title with the text shown for it. The trailing number
// is the one-based value that picks the entry, so an entry sits at array position value minus one;
// for example, value 16 is EN at position 15. Adding or removing an entry here shifts the value of
// every entry after it, and the subtitle array must change at the matching position to keep the
// plus-one relationship.
const CodeItem kAudioLanguages[] = {
    {"SQ", "SQ (ALBANIAN)"},                                          // 1
    {"AR", "AR (ARABIC)"},                                            // 2
    {"BS", "BS (BOSNIAN)"},                                           // 3
    {"BG", "BG (BULGARIAN)"},                                         // 4
    {"CA", "CA (CATALAN)"},                                           // 5
    {"YUE", "YUE (CHINESE - CANTONESE)"},                             // 6
    {"CMN", "CMN (CHINESE - MANDAIN PRC (Use for Audio Only))"},      // 7
    {"QMS", "QMS (CHINESE - MANDARIN SIMPLIFIED (Subtitles Only)) "}, // 8
    {"QMT", "QMT (CHINESE - MANDARIN TRADITIONAL (Subtitles Only))"}, // 9
    {"NAN", "NAN (CHINESE - TAIWANESE (Audio Only))"},                // 10
    {"QTM", "QTM (CHINESE - TAIWANESE MANDARIN (Audio Only))"},       // 11
    {"HR", "HR (CROATIAN)"},                                          // 12
    {"CS", "CS (CZECH)"},                                             // 13
    {"DA", "DA (DANISH)"},                                            // 14
    {"NL", "NL (DUTCH)"},                                             // 15
    {"EN", "EN (ENGLISH)"},                                           // 16
    {"ET", "ET (ESTONIAN)"},                                          // 17
    {"EU", "EU (EUSKARA)"},                                           // 18
    {"FI", "FI (FINNISH)"},                                           // 19
    {"VLS", "VLS (FLEMISH)"},                                         // 20
    {"FR", "FR (FRENCH)"},                                            // 21
    {"QFC", "QFC (FRENCH - CANADIAN)"},                               // 22
    {"DE", "DE (GERMAN)"},                                            // 23
    {"GSW", "GSW (SWISS GERMAN)"},                                    // 24
    {"EL", "EL (GREEK)"},                                             // 25
    {"HE", "HE (HEBREW)"},                                            // 26
    {"HI", "HI (HINDI)"},                                             // 27
    {"HU", "HU (HUNGARIAN)"},                                         // 28
    {"IS", "IS (ICELANDIC)"},                                         // 29
    {"IND", "IND (INDONESIAN)"},                                      // 30
    {"IT", "IT (ITALIAN)"},                                           // 31
    {"JA", "JA (JAPANESE)"},                                          // 32
    {"KK", "KK (KAZAKH)"},                                            // 33
    {"KO", "KO (KOREAN)"},                                            // 34
    {"LV", "LV (LATVIAN)"},                                           // 35
    {"LT", "LT (LITHUANIAN)"},                                        // 36
    {"MSA", "MSA (MALAY)"},                                           // 37
    {"MN", "MN (MONGOLIAN)"},                                         // 38
    {"NO", "NO (NORWEGIAN)"},                                         // 39
    {"PL", "PL (POLISH)"},                                            // 40
    {"QBP", "QBP (PORTUGESE - BRAZILIAN)"},                           // 41
    {"PT", "PT (PORTUGESE - EUROPEAN)"},                              // 42
    {"RO", "RO (ROMANIAN)"},                                          // 43
    {"RU", "RU (RUSSIAN)"},                                           // 44
    {"SR", "SR (SERBIAN)"},                                           // 45
    {"SK", "SK (SLOVAK)"},                                            // 46
    {"SL", "SL (SLOVENIAN)"},                                         // 47
    {"QSA", "QSA (SPANISH - ARGENTINIAN)"},                           // 48
    {"ES", "ES (SPANISH - CASTILIAN)"},                               // 49
    {"LAS", "LAS (SPANISH - LATIN AMERICAN)"},                        // 50
    {"QSM", "QSM (SPANISH - MEXICAN)"},                               // 51
    {"SV", "SV (SWEDISH)"},                                           // 52
    {"TA", "TA (TAMIL)"},                                             // 53
    {"TE", "TE (TELUGU)"},                                            // 54
    {"TH", "TH (THAI)"},                                              // 55
    {"TR", "TR (TURKISH)"},                                           // 56
    {"UK", "UK (UKRANIAN)"},                                          // 57
    {"VI", "VI (VIETNAMESE)"},                                        // 58
};

// Entry 1 is the only one with no audio counterpart. Every other entry repeats the audio entry of
// the value one lower, in the same order; for example, FR is audio value 21 and subtitle value 22.
// Through applyCode, picking item 0 empties the subtitle field, while picking item 1 writes the
// code XX, so "no information" and "no subtitles" give different titles.
const CodeItem kSubtitleLanguages[] = {
    {"XX", "XX (No Subtitles)"},                                      // 1
    {"SQ", "SQ (ALBANIAN)"},                                          // 2
    {"AR", "AR (ARABIC)"},                                            // 3
    {"BS", "BS (BOSNIAN)"},                                           // 4
    {"BG", "BG (BULGARIAN)"},                                         // 5
    {"CA", "CA (CATALAN)"},                                           // 6
    {"YUE", "YUE (CHINESE - CANTONESE)"},                             // 7
    {"CMN", "CMN (CHINESE - MANDAIN PRC (Use for Audio Only))"},      // 8
    {"QMS", "QMS (CHINESE - MANDARIN SIMPLIFIED (Subtitles Only)) "}, // 9
    {"QMT", "QMT (CHINESE - MANDARIN TRADITIONAL (Subtitles Only))"}, // 10
    {"NAN", "NAN (CHINESE - TAIWANESE (Audio Only))"},                // 11
    {"QTM", "QTM (CHINESE - TAIWANESE MANDARIN (Audio Only))"},       // 12
    {"HR", "HR (CROATIAN)"},                                          // 13
    {"CS", "CS (CZECH)"},                                             // 14
    {"DA", "DA (DANISH)"},                                            // 15
    {"NL", "NL (DUTCH)"},                                             // 16
    {"EN", "EN (ENGLISH)"},                                           // 17
    {"ET", "ET (ESTONIAN)"},                                          // 18
    {"EU", "EU (EUSKARA)"},                                           // 19
    {"FI", "FI (FINNISH)"},                                           // 20
    {"VLS", "VLS (FLEMISH)"},                                         // 21
    {"FR", "FR (FRENCH)"},                                            // 22
    {"QFC", "QFC (FRENCH - CANADIAN)"},                               // 23
    {"DE", "DE (GERMAN)"},                                            // 24
    {"GSW", "GSW (SWISS GERMAN)"},                                    // 25
    {"EL", "EL (GREEK)"},                                             // 26
    {"HE", "HE (HEBREW)"},                                            // 27
    {"HI", "HI (HINDI)"},                                             // 28
    {"HU", "HU (HUNGARIAN)"},                                         // 29
    {"IS", "IS (ICELANDIC)"},                                         // 30
    {"IND", "IND (INDONESIAN)"},                                      // 31
    {"IT", "IT (ITALIAN)"},                                           // 32
    {"JA", "JA (JAPANESE)"},                                          // 33
    {"KK", "KK (KAZAKH)"},                                            // 34
    {"KO", "KO (KOREAN)"},                                            // 35
    {"LV", "LV (LATVIAN)"},                                           // 36
    {"LT", "LT (LITHUANIAN)"},                                        // 37
    {"MSA", "MSA (MALAY)"},                                           // 38
    {"MN", "MN (MONGOLIAN)"},                                         // 39
    {"NO", "NO (NORWEGIAN)"},                                         // 40
    {"PL", "PL (POLISH)"},                                            // 41
    {"QBP", "QBP (PORTUGESE - BRAZILIAN)"},                           // 42
    {"PT", "PT (PORTUGESE - EUROPEAN)"},                              // 43
    {"RO", "RO (ROMANIAN)"},                                          // 44
    {"RU", "RU (RUSSIAN)"},                                           // 45
    {"SR", "SR (SERBIAN)"},                                           // 46
    {"SK", "SK (SLOVAK)"},                                            // 47
    {"SL", "SL (SLOVENIAN)"},                                         // 48
    {"QSA", "QSA (SPANISH - ARGENTINIAN)"},                           // 49
    {"ES", "ES (SPANISH - CASTILIAN)"},                               // 50
    {"LAS", "LAS (SPANISH - LATIN AMERICAN)"},                        // 51
    {"QSM", "QSM (SPANISH - MEXICAN)"},                               // 52
    {"SV", "SV (SWEDISH)"},                                           // 53
    {"TA", "TA (TAMIL)"},                                             // 54
    {"TE", "TE (TELUGU)"},                                            // 55
    {"TH", "TH (THAI)"},                                              // 56
    {"TR", "TR (TURKISH)"},                                           // 57
    {"UK", "UK (UKRANIAN)"},                                          // 58
    {"VI", "VI (VIETNAMESE)"},                                        // 59
};

} // namespace

// The list is a function-local static, built once on the first call and kept until the program
// ends. Every call returns a reference to that same object, so the slots that look it up on each
// change share one instance.
const CodeList &languageAudioList()
{
    // The leading text belongs to the list itself rather than to the array, so it has no value of
    // its own. The count comes from the array's size, which is 58 here and follows any edit to
    // kAudioLanguages without further changes. The int cast matches the int indexes that applyCode
    // compares against list.size().
    static const CodeList list = {"(No Language Audio Information)", kAudioLanguages,
                                  int(sizeof kAudioLanguages / sizeof kAudioLanguages[0])};
    // Returning a reference to the static is valid after the call, because the object outlives
    // every caller.
    return list;
}

// This is built the same way as the audio list, from kSubtitleLanguages, and also lives as a
// single shared static.
const CodeList &languageSubtitleList()
{
    // The count derived here is 59, one more than the audio list because of the leading XX entry.
    // Any change that breaks that difference of one also breaks the plus-one relationship between
    // subtitle and audio values.
    static const CodeList list = {"(No Subtitles Information)", kSubtitleLanguages,
                                  int(sizeof kSubtitleLanguages / sizeof kSubtitleLanguages[0])};
    // Callers receive the same object on every call.
    return list;
}

} // namespace naming
