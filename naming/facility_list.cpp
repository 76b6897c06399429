// Built-in facility codes, all distinct. User facilities follow behind these
// rows and a separator in the combo box. Rows 31, 38, 164, 186 and 213 name
// persons and show their code in place of a name.

#include "naming/code_lists.h"

namespace naming {

namespace {

// Keeps the built-in rows in one array in file scope, so they are reachable only through
// facilityList(). In most rows the code is followed by a display text that repeats the code ahead
// of a name in parentheses. The count of 349 comes from the array's size, so rows can be added
// without updating a count. The dialog's header says a code's 1-based list position is its combo
// index, and the state file stores combo indices. Inserting a row therefore shifts every later
// code, and the first user facility, by one. For example, an index saved for row 317 would then
// select the code that was at row 316.
const CodeItem kFacilities[] = {
    {"01S", "01S (01_STUDIO P.I.)"},                                          // 1
    {"1AD", "1AD (1A DIGITAL FILM GMBH)"},                                    // 2
    {"2FR", "2FR (2FRAME)"},                                                  // 3
    {"2LK", "2LK (2L (KOREA))"},                                              // 4
    {"422", "422 (422.TV)"},                                                  // 5
    {"902", "902 (902 POST INC.)"},                                           // 6
    {"AAM", "AAM (ARTS ALLIANCE MEDIA)"},                                     // 7
    {"AAU", "AAU (ADSTREAM AUSTRALIA)"},                                      // 8
    {"ACL", "ACL (ACCELERE SA)"},                                             // 9
    {"ADA", "ADA (ADMOVIES DIGITAL CINEMA ADVERTISING)"},                     // 10
    {"ADC", "ADC (ARRI DIGITAL CINEMA)"},                                     // 11
    {"ADS", "ADS (AMAZING DIGITAL STUDIOS)"},                                 // 12
    {"AFL", "AFL (AFINAL FILMES)"},                                           // 13
    {"AIN", "AIN (ASCI INTERNATIONAL (OBS., SEE STUDIO ASCI))"},              // 14
    {"AIX", "AIX (ACCESS IT (OBS., SEE CINEDIGM))"},                          // 15
    {"ALS", "ALS (ANIMAL LOGIC, SYDNEY)"},                                    // 16
    {"APS", "APS (ANIMATED PRODUCTION SERVICES)"},                            // 17
    {"ARC", "ARC (ARTECH DCINEMA)"},                                          // 18
    {"ASC", "ASC (ASCENT MEDIA)"},                                            // 19
    {"AUS", "AUS (DCP AUSTRALIA)"},                                           // 20
    {"AUW", "AUW (AUWE DIGITAL)"},                                            // 21
    {"AVF", "AVF (AUDIO VISUAL FACTORY)"},                                    // 22
    {"AVG", "AVG (AV GRID)"},                                                 // 23
    {"AWC", "AWC (AUTHORWAVE CREATIONS)"},                                    // 24
    {"BBM", "BBM (BEWEGTE BILDER MEDIEN AG (OBS., SEE DCINEX - TUEBINGEN))"}, // 25
    {"BC", "BC (BIG CINEMA GMBH)"},                                           // 26
    {"BCF", "BCF (BASECAMP FILMS (MALAYSIA))"},                               // 27
    {"BDM", "BDM (BRICKBOX DIGITAL MEDIA)"},                                  // 28
    {"BF", "BF (BELARUSFILM)"},                                               // 29
    {"BGM", "BGM (BOOGIE MONSTER)"},                                          // 30
    {"BJ", "BJ (BJ)"},                                                        // 31
    {"BMC", "BMC (B-MAC LAB)"},                                               // 32
    {"BMR", "BMR (BIG MOVIE RUSSIA)"},                                        // 33
    {"BT", "BT (BT PRODUCTION)"},                                             // 34
    {"BUG", "BUG (BUG AS, NORWAY)"},                                          // 35
    {"CAC", "CAC (CINEACT)"},                                                 // 36
    {"CAD", "CAD (CINEART MOVIE AND TV PRODUCTION)"},                         // 37
    {"CBD", "CBD (CBD)"},                                                     // 38
    {"CC", "CC (CINEMA CONCEPTS)"},                                           // 39
    {"CCD", "CCD (CINECOLOR DIGITAL)"},                                       // 40
    {"CCI", "CCI (CARMIKE DIGITAL LAB)"},                                     // 41
    {"CCM", "CCM (CINECOLOR MEXICO)"},                                        // 42
    {"CD", "CD (CREATIVE DATAWORKS)"},                                        // 43
    {"CDI", "CDI (COSMODIGITAL)"},                                            // 44
    {"CDS", "CDS (CINEWORKS DIGITAL STUDIOS, INC. - MIAMI)"},                 // 45
    {"CFT", "CFT (CINEFORT LTD.)"},                                           // 46
    {"CFV", "CFV (CONSTANTIN FILM VERLEIH)"},                                 // 47
    {"CGR", "CGR (CGR DIGITAL CINEMA)"},                                      // 48
    {"CHR", "CHR (CHROMA MEDIA)"},                                            // 49
    {"CIN", "CIN (CINEDIGM)"},                                                // 50
    {"CJP", "CJP (CJ POWERCAST ART AND TECHNOLOGY)"},                         // 51
    {"CL", "CL (CINE-LAB BRUSSELS)"},                                         // 52
    {"CLA", "CLA (CINEWORKS, LA - NEW ORLEANS)"},                             // 53
    {"CLB", "CLB (CINELAB)"},                                                 // 54
    {"CLM", "CLM (COLOR'M)"},                                                 // 55
    {"CLO", "CLO (COLORFLOW)"},                                               // 56
    {"CM", "CM (CENTAURI MEDIA)"},                                            // 57
    {"CMA", "CMA (CIMA PRODUCTIONS)"},                                        // 58
    {"CML", "CML (COLOR MILL)"},                                              // 59
    {"CMP", "CMP (DIGITAL CINEMA MAGIC)"},                                    // 60
    {"CMT", "CMT (CINEMATE)"},                                                // 61
    {"CMY", "CMY (CHEMISTRY)"},                                               // 62
    {"CNL", "CNL (CINELEX)"},                                                 // 63
    {"CNY", "CNY (CINERIC, INC)"},                                            // 64
    {"CO", "CO (CINEMA OBSCURA)"},                                            // 65
    {"CO3", "CO3 (COMPANY 3)"},                                               // 66
    {"COL", "COL (COLORFRONT)"},                                              // 67
    {"CON", "CON (CONDOR DIGITAL)"},                                          // 68
    {"CP", "CP (CINE PLUS GMBH)"},                                            // 69
    {"CPC", "CPC (CINEMA PRODUCTION COMPLEX)"},                               // 70
    {"CPI", "CPI (CENTRAL PRODUCTION INTERNATIONAL GROUP)"},                  // 71
    {"CPP", "CPP (CINEPOSTPRODUCTION)"},                                      // 72
    {"CPT", "CPT (CINEPOST)"},                                                // 73
    {"CSP", "CSP (CINESYNC POLAND)"},                                         // 74
    {"CTL", "CTL (CINETEC LANDFRIED GMBH)"},                                  // 75
    {"CTP", "CTP (CHUNGNAM TECHNO PARK)"},                                    // 76
    {"D2", "D2 (D2)"},                                                        // 77
    {"D24", "D24 (DCP24 LABORATORY)"},                                        // 78
    {"D2B", "D2B (D2 BENELUX)"},                                              // 79
    {"D2C", "D2C (D2 CHINA)"},                                                // 80
    {"D2I", "D2I (D2 ITALIA)"},                                               // 81
    {"D36", "D36 (DIGITAL360, S.L.)"},                                        // 82
    {"D3D", "D3D (DCP3D)"},                                                   // 83
    {"DAU", "DAU (DELUXE AUSTRALIA)"},                                        // 84
    {"DB", "DB (DAME BLANCHE)"},                                              // 85
    {"DC", "DC (DIGITAL CUT)"},                                               // 86
    {"DCC", "DCC (DCPCINE)"},                                                 // 87
    {"DCM", "DCM (DIGITAL CINEMA MASTERING)"},                                // 88
    {"DCN", "DCN (DIGICINE RUSSIA)"},                                         // 89
    {"DCS", "DCS (DIGITAL CINEMA SERVICES)"},                                 // 90
    {"DCT", "DCT (DIGITAL CUT POSTPRODUCTION)"},                              // 91
    {"DCU", "DCU (DIGITAL CINEMA UKRAINE)"},                                  // 92
    {"DD", "DD (DIGITAL-DISTRICT)"},                                          // 93
    {"DDD", "DDD (DIGITAL DEVELOPPEMENT DISTRIBUTION)"},                      // 94
    {"DDI", "DDI (DIGITAL DEVOID, INC)"},                                     // 95
    {"DDR", "DDR (DELUXE DIGITAL ROME)"},                                     // 96
    {"DEF", "DEF (DEFINITIONFILMS AUSTRALIA)"},                               // 97
    {"DF", "DF (DIGITAL FACTORY (FRANCE))"},                                  // 98
    {"DFL", "DFL (POINT.360 DFL)"},                                           // 99
    {"DGB", "DGB (DOLBY UK)"},                                                // 100
    {"DGL", "DGL (DIAGONAL)"},                                                // 101
    {"DGM", "DGM (DG MLJO)"},                                                 // 102
    {"DIC", "DIC (DIGIMAGE CINEMA)"},                                         // 103
    {"DIG", "DIG (DIGILAB)"},                                                 // 104
    {"DLA", "DLA (DELUXE LA)"},                                               // 105
    {"DLB", "DLB (DOLBY LA)"},                                                // 106
    {"DLN", "DLN (DELUXE DIGITAL CINEMA NEW YORK)"},                          // 107
    {"DM", "DM (DCPMASTER)"},                                                 // 108
    {"DMR", "DMR (DCP MASTER RUSSIA)"},                                       // 109
    {"DNY", "DNY (DOLBY NY)"},                                                // 110
    {"DP", "DP (DIGIPOST)"},                                                  // 111
    {"DPA", "DPA (DIGIPIX AUSTRALIA)"},                                       // 112
    {"DPM", "DPM (DIGITAL PICTURES MELBOURNE)"},                              // 113
    {"DPP", "DPP (DIVO POST PRODUCTION)"},                                    // 114
    {"DPS", "DPS (DIGITAL POST SERVICES)"},                                   // 115
    {"DSP", "DSP (DELUXE SPAIN)"},                                            // 116
    {"DUB", "DUB (DUBBING BROTHERS)"},                                        // 117
    {"DUK", "DUK (DELUXE UK)"},                                               // 118
    {"DVS", "DVS (DVS INTELESTREAM/CCI DIGITAL)"},                            // 119
    {"DW", "DW (DAS WERK)"},                                                  // 120
    {"DWS", "DWS (DCP-WERKSTATT)"},                                           // 121
    {"DX", "DX (DIMENSION X (SRI LANKA))"},                                   // 122
    {"DXL", "DXL (DCINEX - LIÈGE)"},                                          // 123
    {"DXT", "DXT (DCINEX - TUEBINGEN)"},                                      // 124
    {"EC", "EC (EUROPACORP)"},                                                // 125
    {"ECL", "ECL (ÉCLAIR LABS)"},                                             // 126
    {"ECS", "ECS (ELECTRIC CINEMA AND SOUND STUDIOS)"},                       // 127
    {"EDC", "EDC (EDCI LTD.)"},                                               // 128
    {"EDI", "EDI (EDI LAB)"},                                                 // 129
    {"EFM", "EFM (E-FILM)"},                                                  // 130
    {"EFT", "EFT (ESPRIT FILM AND TELEVISION LIMITED)"},                      // 131
    {"EGL", "EGL (EGLIFILM POSTPRODUCTION)"},                                 // 132
    {"EHW", "EHW (ENCORE HOLLYWOOD)"},                                        // 133
    {"EP", "EP (EAGLE PICTURES)"},                                            // 134
    {"EXP", "EXP (EXPRESSDCP)"},                                              // 135
    {"FBF", "FBF (FRAME BY FRAME ITALIA)"},                                   // 136
    {"FBK", "FBK (FILMBAKERS)"},                                              // 137
    {"FDC", "FDC (FILM AND DIGITAL CINEMA)"},                                 // 138
    {"FDS", "FDS (FDS-TECHNOLOGY LTD.)"},                                     // 139
    {"FF", "FF (FINAL FRAME)"},                                               // 140
    {"FFA", "FFA (FINAL FOCUS AUSTRALIA)"},                                   // 141
    {"FFX", "FFX (FOCUS-FOX STUDIO)"},                                        // 142
    {"FIN", "FIN (POST CONTROL HELSINKI)"},                                   // 143
    {"FIX", "FIX (FIXAFILM)"},                                                // 144
    {"FKI", "FKI (FOTOKEM)"},                                                 // 145
    {"FKT", "FKT (FARBKULT)"},                                                // 146
    {"FMM", "FMM (FILMMUSEUM MÜNCHEN)"},                                      // 147
    {"FPD", "FPD (FILMPRINT DIGITAL)"},                                       // 148
    {"FRD", "FRD (FREE DREAMS PORTUGAL)"},                                    // 149
    {"FRE", "FRE (FREESTUDIOS)"},                                             // 150
    {"FRM", "FRM (FRAMESTORE)"},                                              // 151
    {"FRS", "FRS (FRESTO POST – INDONESIA)"},                                 // 152
    {"FS", "FS (FILMOSONIDO ESTUDIOS)"},                                      // 153
    {"FSM", "FSM (FSM)"},                                                     // 154
    {"G4F", "G4F (GOOD4FRAME)"},                                              // 155
    {"GAA", "GAA (GODDAM ART AGENCY)"},                                       // 156
    {"GDC", "GDC (GDC TECHNOLOGY LIMITED)"},                                  // 157
    {"GF", "GF (GENESIS FILM)"},                                              // 158
    {"HAR", "HAR (HARBOR PICTURE COMPANY)"},                                  // 159
    {"HBO", "HBO (HOME BOX OFFICE)"},                                         // 160
    {"HDQ", "HDQ (HEADQUARTER)"},                                             // 161
    {"HL", "HL (HINTERLAND)"},                                                // 162
    {"HUB", "HUB (MEDIAHUB EUROPE)"},                                         // 163
    {"HUT", "HUT (HUT)"},                                                     // 164
    {"IAA", "IAA (INDUSTRIAS AUDIOVISUALES ARGENTINAS SA)"},                  // 165
    {"ICS", "ICS (ICS LABORATOIRE DIGITA)"},                                  // 166
    {"IDC", "IDC (INDIEDCP)"},                                                // 167
    {"IDX", "IDX (IDENTITY FX, INC.)"},                                       // 168
    {"IFS", "IFS IFS (INTERNATIONALE FILMSCHULE KÖLN GMBH)"},                 // 169
    {"IMA", "IMA (IMAGICA)"},                                                 // 170
    {"IML", "IML (IMAGE & LIGHT)"},                                           // 171
    {"IMX", "IMX (IMAX)"},                                                    // 172
    {"IN3", "IN3 (IN-THREE)"},                                                // 173
    {"INP", "INP (INPHINY)"},                                                 // 174
    {"IR", "IR (L'IMMAGINE RITROVATA)"},                                      // 175
    {"IRU", "IRU (IRUSOIN)"},                                                 // 176
    {"IVC", "IVC (POINT.360 IVC)"},                                           // 177
    {"IX", "IX (IMACULIX GMBH)"},                                             // 178
    {"KIT", "KIT (KIT DIGITAL)"},                                             // 179
    {"KNR", "KNR (KONVEYER LAB)"},                                            // 180
    {"KRO", "KRO (STUDIO KROPKA)"},                                           // 181
    {"KTR", "KTR (KINOTUR)"},                                                 // 182
    {"LBC", "LBC (LABO CINE DO BRASIL)"},                                     // 183
    {"LBD", "LBD (LABODIGITAL)"},                                             // 184
    {"LCI", "LCI (LA COMPAGNIE DE L'IMAGE)"},                                 // 185
    {"LEO", "LEO (LEO)"},                                                     // 186
    {"LHP", "LHP (LOCAL HERO POST)"},                                         // 187
    {"LID", "LID (LIGHTIRON DIGITAL)"},                                       // 188
    {"LIS", "LIS (LISTO VIDEOFILM)"},                                         // 189
    {"LOM", "LOM (LOMOTION AG)"},                                             // 190
    {"LSP", "LSP (LASERPACIFIC)"},                                            // 191
    {"LSV", "LSV (L'ESPACE VISION CO., LTD)"},                                // 192
    {"LUM", "LUM (LUMIÈRES NUMÉRIQUES)"},                                     // 193
    {"M1", "M1 (MEDIA1)"},                                                    // 194
    {"MAC", "MAC (LES MACHINEURS)"},                                          // 195
    {"MAN", "MAN (DCPMANUFAKTUR)"},                                           // 196
    {"MAT", "MAT (MATTEL ENTERTAINMENT)"},                                    // 197
    {"MCL", "MCL (MOCHA CHAI LABORATORIES)"},                                 // 198
    {"MCM", "MCM (MC MULTIMEDIA)"},                                           // 199
    {"MIC", "MIC (MICSOUND)"},                                                // 200
    {"MIK", "MIK (MIKROS IMAGE)"},                                            // 201
    {"MIS", "MIS (MISTIKA POST)"},                                            // 202
    {"MMP", "MMP (MAGNA MANA PRODUCTION)"},                                   // 203
    {"MNR", "MNR (MERCENAR NETWORK LTD)"},                                    // 204
    {"MOD", "MOD (MODERN VIDEOFILM)"},                                        // 205
    {"MOL", "MOL (MOLINARE UK)"},                                             // 206
    {"MOT", "MOT (MOTIONLINK)"},                                              // 207
    {"MP", "MP (MEDIA PROJEKT)"},                                             // 208
    {"MPI", "MPI (WARNER BROS. MOTION PICTURE IMAGING)"},                     // 209
    {"MPS", "MPS (MOTION PICTURE SOLUTIONS)"},                                // 210
    {"MRS", "MRS (M.R. SOUND)"},                                              // 211
    {"MS", "MS (MEDIA SOLUTION)"},                                            // 212
    {"MSF", "MSF (MSF)"},                                                     // 213
    {"MSP", "MSP (MSP-SHOWTECHNIK)"},                                         // 214
    {"MTF", "MTF (MOUSETRAP FILMS)"},                                         // 215
    {"MTS", "MTS (MATRIS MÜHENDISLIK)"},                                      // 216
    {"NCP", "NCP (NEDCIPRO BV)"},                                             // 217
    {"ND", "ND (NICE DISSOLVE)"},                                             // 218
    {"NF", "NF (NEVAFILM)"},                                                  // 219
    {"NFD", "NFD (NORDISK FILM DIGITAL PRODUCTION)"},                         // 220
    {"OA", "OA (OPTICAL ART)"},                                               // 221
    {"OG", "OG (OPEN GATE)"},                                                 // 222
    {"OHW", "OHW (OFFHOLLYWOOD)"},                                            // 223
    {"OJ", "OJ (OMNIBUS JAPAN)"},                                             // 224
    {"OLV", "OLV (ON LINE VIDEO 46 AG)"},                                     // 225
    {"ONS", "ONS (ONSIGHT LTD)"},                                             // 226
    {"OPC", "OPC (ORIENTAL POST CO., LTD)"},                                  // 227
    {"OPT", "OPT (OPTIX DIGITAL PICTURES)"},                                  // 228
    {"ORI", "ORI (DIGICINE ORISTAR TECHNOLOGY)"},                             // 229
    {"ORK", "ORK (ORKA, POLAND)"},                                            // 230
    {"OTF", "OTF (OUTPOST TECHNOLOGY FRONTIER)"},                             // 231
    {"OXI", "OXI (OXIDO)"},                                                   // 232
    {"PCH", "PCH (PROTRONIC AG)"},                                            // 233
    {"PFB", "PFB (PRIME FOCUS BANGALORE)"},                                   // 234
    {"PFC", "PFC (PRIME FOCUS CHENNAI)"},                                     // 235
    {"PFG", "PFG (PRIME FOCUS GOA)"},                                         // 236
    {"PFH", "PFH (PRIME FOCUS HOLLYWOOD)"},                                   // 237
    {"PFL", "PFL (PRIME FOCUS LONDON)"},                                      // 238
    {"PFM", "PFM (PRIME FOCUS MUMBAI)"},                                      // 239
    {"PFN", "PFN (PRIME FOCUS NEW YORK)"},                                    // 240
    {"PFU", "PFU (POST FACTORY UK)"},                                         // 241
    {"PFY", "PFY (PRIME FOCUS HYDERABAD)"},                                   // 242
    {"PI", "PI (PLATIGE IMAGE)"},                                             // 243
    {"PIR", "PIR (PIRANA)"},                                                  // 244
    {"PLA", "PLA (MEGA PLAYGROUND)"},                                         // 245
    {"PLS", "PLS (POST LOGIC)"},                                              // 246
    {"PRE", "PRE (PRESTIGE CONSULTING)"},                                     // 247
    {"PSC", "PSC (POSTCOLOR)"},                                               // 248
    {"PSP", "PSP (PROMOSCAPE)"},                                              // 249
    {"PT", "PT (PACIFIC TITLE)"},                                             // 250
    {"PTQ", "PTQ (POSTIQUE CO., LTD)"},                                       // 251
    {"PUZ", "PUZ (PUZZLE FILM & VIDEO)"},                                     // 252
    {"PW", "PW (POSTWORKS)"},                                                 // 253
    {"PX", "PX (PIXAR (OBSOLETE))"},                                          // 254
    {"PXR", "PXR (PIXAR)"},                                                   // 255
    {"PYR", "PYR (PYRAMID POST - INDONESIA)"},                                // 256
    {"PZO", "PZO (PIANETA ZERO)"},                                            // 257
    {"QUB", "QUB (QUBE CINEMA)"},                                             // 258
    {"RBC", "RBC (RBC SRL)"},                                                 // 259
    {"RD", "RD (REALD)"},                                                     // 260
    {"RDA", "RDA (ROAR DIGITAL)"},                                            // 261
    {"REA", "REA (REANIMEDIA LTD.)"},                                         // 262
    {"RED", "RED (REDSMOKE PRODUCTIONS GMBH)"},                               // 263
    {"REL", "REL (RELITA)"},                                                  // 264
    {"RIC", "RIC (REAL IMAGE, CHENNAI)"},                                     // 265
    {"RIM", "RIM (REAL IMAGE, MUMBAI)"},                                      // 266
    {"RL", "RL (REALDCP)"},                                                   // 267
    {"RM", "RM (ROUSH MEDIA)"},                                               // 268
    {"RMW", "RMW (RELIANCE MEDIAWORKS)"},                                     // 269
    {"RND", "RND (R&D WORKSHOP)"},                                            // 270
    {"RPS", "RPS (RESTART PRODUCTIONS)"},                                     // 271
    {"RWK", "RWK (RAAMW3RK)"},                                                // 272
    {"SA", "SA (SCREEN ATTRACTIONS)"},                                        // 273
    {"SAA", "SAA (SAAL MEDIA)"},                                              // 274
    {"SAM", "SAM (SAMFILM)"},                                                 // 275
    {"SCL", "SCL (SCANLAB FRANCE)"},                                          // 276
    {"SCW", "SCW (COLORWORKS)"},                                              // 277
    {"SDC", "SDC (SOHO DIGITAL CINEMA)"},                                     // 278
    {"SDM", "SDM (SOHO DIGITAL MEDIA (OBS., SEE SOHO DIGITAL CINEMA))"},      // 279
    {"SDP", "SDP (STANDARD DIGITAL PRODUCTION COMPANY)"},                     // 280
    {"SE", "SE (STUDIO ELEMENT)"},                                            // 281
    {"SEK", "SEK (STAREAST (KOREA))"},                                        // 282
    {"SEM", "SEM (SPURENELEMENTE)"},                                          // 283
    {"SEQ", "SEQ (STUDIO L'EQUIPE)"},                                         // 284
    {"SFB", "SFB (SOUNDFILM BEIJING)"},                                       // 285
    {"SFL", "SFL (SOHO FILM LAB)"},                                           // 286
    {"SFM", "SFM (SF MEDIA AB)"},                                             // 287
    {"SFS", "SFS (SOUNDFILM SYDNEY)"},                                        // 288
    {"SFV", "SFV (SOUNDFILM MELBOURNE)"},                                     // 289
    {"SIM", "SIM (SIMPLE DCP)"},                                              // 290
    {"SLS", "SLS (STORYLINE)"},                                               // 291
    {"SMP", "SMP (STATIK MOTION PICTURES)"},                                  // 292
    {"SPI", "SPI (SONY PICTURES IMAGEWORKS)"},                                // 293
    {"SPO", "SPO (SHOOT & POST)"},                                            // 294
    {"SS", "SS (SHAW STUDIOS)"},                                              // 295
    {"SSP", "SSP (SEARLE STREET POST)"},                                      // 296
    {"SYL", "SYL (SYLICONE)"},                                                // 297
    {"TAT", "TAT (TAT PRODUCTIONS (FRANCE))"},                                // 298
    {"TBD", "TBD (TBD POST)"},                                                // 299
    {"TCF", "TCF (TWENTIETH CENTURY FOX)"},                                   // 300
    {"TCI", "TCI (TITRA CALIFORNIA, INC)"},                                   // 301
    {"TCM", "TCM (TECHNICOLOR DIGITAL CINEMA – MONTREAL)"},                   // 302
    {"TDC", "TDC (TECHNICOLOR DIGITAL CINEMA LA)"},                           // 303
    {"TDE", "TDE (T.D.E. SOLUTIONS LIMITED)"},                                // 304
    {"TDI", "TDI (TERMINAL DI)"},                                             // 305
    {"TE", "TE (TRENCH ENTERTAINMENT)"},                                      // 306
    {"TEF", "TEF (TECHNICOLOR ENTERTAINEMENT SERVICES FRANCE)"},              // 307
    {"TEU", "TEU (TECHNICOLOR DIGITAL CINEMA UK)"},                           // 308
    {"TFD", "TFD (TECHNISCHER FILM DIENST)"},                                 // 309
    {"TIE", "TIE (TELEIMAGE (BRASIL))"},                                      // 310
    {"TIT", "TIT (TITRA FILM GENEVA)"},                                       // 311
    {"TK", "TK (TELEKING)"},                                                  // 312
    {"TL", "TL (TIMELAPSES.ES (SPAIN))"},                                     // 313
    {"TNL", "TNL (TUNNEL POST)"},                                             // 314
    {"TOL", "TOL (TOLIRAG)"},                                                 // 315
    {"TPB", "TPB (THE POST BANGKOK)"},                                        // 316
    {"TW", "TW (TRICKWILK)"},                                                 // 317
    {"UBP", "UBP (URBAN POST PRODUCTION)"},                                   // 318
    {"UDS", "UDS (UNIVERSAL STUDIOS DIGITAL SERVICES)"},                      // 319
    {"UIG", "UIG (UIGIG ENTERTAINMENT (SPAIN))"},                             // 320
    {"UP4", "UP4 (UP4, MONTREAL (CANADA))"},                                  // 321
    {"UTD", "UTD (UTD. BY CONTENT)"},                                         // 322
    {"UTS", "UTS (UNTITLED STUDIOS)"},                                        // 323
    {"VDP", "VDP (VIDÉO DE POCHE)"},                                          // 324
    {"VER", "VER (VERINET GMBH)"},                                            // 325
    {"VEX", "VEX (VIRTUAL EXPERIENCE)"},                                      // 326
    {"VG", "VG (VISION GLOBALE)"},                                            // 327
    {"VIS", "VIS (VISAR STUDIO)"},                                            // 328
    {"VM", "VM (VESTMEDIA A/S)"},                                             // 329
    {"VPP", "VPP (VIDEOBOLAGET POST PRODUCTION)"},                            // 330
    {"VS", "VS (VI.SO. VIRTUAL SOLUTION)"},                                   // 331
    {"WD", "WD (WELL DONE)"},                                                 // 332
    {"WG", "WG (WILKNER GROUP)"},                                             // 333
    {"WHC", "WHC (WHEELHOUSE CREATIVE)"},                                     // 334
    {"WL", "WL (WAVE-LINE)"},                                                 // 335
    {"WTF", "WTF (CINECERT, LLC)"},                                           // 336
    {"XDC", "XDC (XDC DIGITAL LAB (OBS., SEE DCINEX - LIÈGE))"},              // 337
    {"YBA", "YBA (YMAGIS BARCELONA)"},                                        // 338
    {"YBE", "YBE (YMAGIS BERLIN)"},                                           // 339
    {"YMA", "YMA (YMAGIS)"},                                                  // 340
    {"YMF", "YMF (YMAGIFILM)"},                                               // 341
    {"YMQ", "YMQ (YMAGIS QUICKDCP)"},                                         // 342
    {"YPA", "YPA (YMAGIS PARIS)"},                                            // 343
    {"YUS", "YUS (YUSARI FILEM)"},                                            // 344
    {"ZAV", "ZAV (ZWANENBURG AV)"},                                           // 345
    {"ZEU", "ZEU (ZEUS DCP)"},                                                // 346
    {"ZHK", "ZHK (ZÜRCHER HOCHSCHULE DER KÜNSTE)"},                           // 347
    {"ZOE", "ZOE (ZOE CREATIVE SERVICES)"},                                   // 348
    {"ZWB", "ZWB (ZWEIB)"},                                                   // 349
};

} // namespace

// Returns the same list on every call, built on the first call. Callers hold a reference rather
// than a copy, and that reference stays valid until the program ends. The returned list only
// points at kFacilities, so its rows cost nothing beyond the static array.
const CodeList &facilityList()
{
    // The label comes ahead of the rows. With 1-based positions, combo index 0 belongs to the
    // label and not to a facility code. The row count is the array's size in bytes divided by the
    // size of one row, which gives 349 here. The cast to int matches combo indices and the QMap
    // values in the dialog. Several display texts contain non-ASCII letters and a dash, so the
    // bytes of those literals depend on the file's encoding.
    static const CodeList list = {"(No Facility Information)", kFacilities,
                                  int(sizeof kFacilities / sizeof kFacilities[0])};
    // A function-local static is initialised only once. Since C++11 that first initialisation is
    // also safe when several threads call at the same time. Later calls skip straight to this
    // return.
    return list;
}

} // namespace naming
