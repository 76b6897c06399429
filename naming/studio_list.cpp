// Built-in studio codes. "PC" stands at 29, 30 and 31 and "WC" at 47 and 48
// (table values 31 and 48); value 18 shows "LS ..." but its code is "LA".
// User studios follow behind these rows and a separator in the combo box.

#include "naming/code_lists.h"

namespace naming {

namespace {

// The rows are in alphabetical order of code, and each repeated code keeps its own row. Because
// one code can stand on up to three rows, turning a code back into a value cannot tell those rows
// apart from the code alone; only the position can. The array holds 51 rows, so the built-in
// values run from 1 to 51, and a row added anywhere but the end moves every later value.
const CodeItem kStudios[] = {
    {"01S", "01S (01_STUDIO P.I.)"},                          // 1
    {"AFG", "AFG (ARCHANGEL FILM GROUP)"},                    // 2
    {"CDC", "CDC (CDC UNITED NETWORK)"},                      // 3
    {"CL", "CL (CINEMALIVE)"},                                // 4
    {"CRO", "CRO (CROMOSOMA, S.A.)"},                         // 5
    {"DI", "DI (DISNEY)"},                                    // 6
    {"E1", "E1 (EONE FILMS)"},                                // 7
    {"EAG", "EAG (EAGLE PICTURES)"},                          // 8
    {"ELO", "ELO (ELO FILM SCHOOL HELSINKI)"},                // 9
    {"EXC", "EXC (THE EXCHANGE)"},                            // 10
    {"FF", "FF (FOCUS FEATURES)"},                            // 11
    {"FG", "FG (FEEL GOOD ENTERTAINMENT)"},                   // 12
    {"FRE", "FRE (FRENETIC FILMS)"},                          // 13
    {"FX", "FX (FOX SEARCHLIGHT)"},                           // 14
    {"HF", "HF (HEIMATFILM)"},                                // 15
    {"ICON", "ICON (ICON ENTERTAINMENT)"},                    // 16
    {"IFS", "IFS (IFS INTERNATIONALE FILMSCHULE KÖLN GMBH)"}, // 17
    {"LA", "LS (LOCAL ACQUISITION)"},                         // 18
    {"LION", "LION (LION'S GATE)"},                           // 19
    {"LOK", "LOK (LOOKNOW)"},                                 // 20
    {"LOMO", "LOMO (LOMOTION AG)"},                           // 21
    {"LVT", "LVT (LVT)"},                                     // 22
    {"MMP", "MMP (MAGNA MANA PRODUCTION)"},                   // 23
    {"MOM", "MOM (MOMNETUM PICTURES)"},                       // 24
    {"MRMX", "MRMX (MIRAMAX)"},                               // 25
    {"NT", "NT (NEW LINE)"},                                  // 26
    {"OTA", "OTA (FOX ATOMIC)"},                              // 27
    {"PAT", "PAT (PATHE DISTRIBUTION)"},                      // 28
    {"PC", "PC (DREAMWORKS)"},                                // 29
    {"PC", "PC (PARAMOUNT)"},                                 // 30
    {"PC", "PC (PARAMOUNT VANTAGE)"},                         // 31
    {"PICH", "PICH (PICTUREHOUSE)"},                          // 32
    {"REL", "REL (IM GLOBAL)"},                               // 33
    {"RLD", "RLD (REALD)"},                                   // 34
    {"RP", "RP (ROUGE PICTURES)"},                            // 35
    {"SA", "SA (SCREEN ATTRACTIONS)"},                        // 36
    {"SAF", "SAF (SIERRA/AFFINITY)"},                         // 37
    {"SB", "SB (SHOW BOX)"},                                  // 38
    {"SPE", "SPE (SONY PICTURES ENTERTAINMENT)"},             // 39
    {"SUM", "SUM (SUMMIT ENTERTAINMENT)"},                    // 40
    {"TCF", "TCF (FOX)"},                                     // 41
    {"TRIG", "TRIG (TRIGON-FILM)"},                           // 42
    {"UIG", "UIG (UIGIG ENTERTAINMENT (SPAIN))"},             // 43
    {"UP", "UP (UNIVERSAL PICTURES)"},                        // 44
    {"UPI", "UPI (UNION PICTURES)"},                          // 45
    {"VEX", "VEX VIRTUAL EXPERIENCE"},                        // 46
    {"WC", "WC (DIMENSION)"},                                 // 47
    {"WC", "WC (WEINSTEIN CO.)"},                             // 48
    {"WR", "WR (WARNER BROS.)"},                              // 49
    {"XM", "XM (MGM)"},                                       // 50
    {"ZHDK", "ZHDK (ZÖRCHER HOCHSCHULE DER KÖNSTE)"},         // 51
};

} // namespace

// Every call returns the same list object, built once on the first call as a function-local
// static, so callers may keep the reference for as long as they need it.
const CodeList &studioList()
{
    // The row count comes from sizeof over the array, so it stays 51 until rows are added or
    // removed above; this object holds only the built-in rows, with no separator and no user
    // studios in it.
    static const CodeList list = {"(No Studio Information)", kStudios, int(sizeof kStudios / sizeof kStudios[0])};
    return list;
}

} // namespace naming
