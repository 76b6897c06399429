// Rating codes: two rows of no territory, then territory by territory its
// feature ratings and then its trailer ratings. A code repeats across
// territories; its table value is its last row. Twelve rows set another code
// than the first word of their text (values 12, 17, 42, 46, 63, 95, 99, 147,
// 148, 190, 306, 311). A stored combo index is the value: never renumber.

#include "naming/code_lists.h"

namespace naming {

namespace {

// Holds one {code, text} pair per rating, in the order the trailing numbers give, from 1 to 373,
// so the row numbered k is kRatings[k-1]. For example, the row numbered 1 ("TD") is kRatings[0]
// and the row numbered 373 ("RB") is kRatings[372]. A row's position is its identity. Adding rows
// only at the end leaves every existing number where it is. Inserting, deleting or sorting rows
// shifts every later row. The anonymous namespace gives the array internal linkage, so other files
// can reach it only through ratingList().
const CodeItem kRatings[] = {
    {"TD", "TD (Texted)"},                                       // 1
    {"TL", "TL (Textless)"},                                     // 2
    {"AE", "AE (AUTRALIA TRAILER E ADV EXMPTION)"},              // 3
    {"G", "G (AUSTRALIA TRAILER G)"},                            // 4
    {"M", "M (AUSTRALIA TRAILER M)"},                            // 5
    {"M5", "M5 (AUSTRALIA TRAILER MA 15+)"},                     // 6
    {"PG", "PG (AUSTRALIA TRAILER PG)"},                         // 7
    {"R", "R (AUSTRALIA TRAILER R)"},                            // 8
    {"AA", "AA (AUSTRIA FEATURE ALL AGES)"},                     // 9
    {"12", "12 (AUSTRIA FEATURE OVER 12)"},                      // 10
    {"16", "16 (AUSTRIA FEATURE OVER 16)"},                      // 11
    {"06", "6 (AUSTRIA FEATURE OVER 6)"},                        // 12
    {"X", "X (AUSTRIA FEATURE X)"},                              // 13
    {"AA", "AA (AUSTRIA TRAILER ALL AGES)"},                     // 14
    {"12", "12 (AUSTRIA TRAILER VIEWERS OVER 12)"},              // 15
    {"16", "16 (AUSTRIA TRAILER VIEWERS OVER 16)"},              // 16
    {"06", "6 (AUSTRIA TRAILER VIEWERS OVER 6)"},                // 17
    {"X", "X (AUSTRIA TRAILER X)"},                              // 18
    {"KN", "KN (BELGIUM FEATURE KNT/ENA)"},                      // 19
    {"KT", "KT (BELGIUM FEATURE KT/EA)"},                        // 20
    {"A", "A (BULGARIA FEATURE A)"},                             // 21
    {"B", "B (BULGAIRA FEATURE B)"},                             // 22
    {"C", "C (BULGAIRA FEATURE C)"},                             // 23
    {"D", "D (BULGAIRA FEATURE D)"},                             // 24
    {"X", "X (BULGAIRA FEATURE X)"},                             // 25
    {"A", "A (BULGAIRA TRAILER A) "},                            // 26
    {"B", "B (BULGAIRA TRAILER B)"},                             // 27
    {"C", "C (BULGAIRA TRAILER C)"},                             // 28
    {"D", "D (BULGAIRA TRAILER D)"},                             // 29
    {"X", "X (BULGAIRA TRAILER X)"},                             // 30
    {"U", "U (CZECH REPUBLIC FEATURE U)"},                       // 31
    {"12", "12 (CZECH REPUBLIC FEATURE OVER 12)"},               // 32
    {"14", "14 (CZECH REPUBLIC FEATURE OVER 14)"},               // 33
    {"18", "18 (CZECH REPUBLIC FEATURE OVER 18)"},               // 34
    {"U", "U (CZECH REPUBLIC TRAILER U)"},                       // 35
    {"12", "12 (CZECH REPUBLIC TRAILER OVER 12)"},               // 36
    {"14", "14 (CZECH REPUBLIC TRAILER OVER 14)"},               // 37
    {"18", "18 (CZECH REPUBLIC TRAILER OVER 18)"},               // 38
    {"GR", "GR (DENMARK FEATURE GREEN)"},                        // 39
    {"11", "11 (DENMARK FEATURE OVER 11)"},                      // 40
    {"15", "15 (DENMARK FEATURE OVER 15)"},                      // 41
    {"07", "7 (DENMARK FEATURE OVER 7)"},                        // 42
    {"GR", "GR (DENAMRK TRAILER GREEN)"},                        // 43
    {"11", "11 (DENAMRK TRAILER OVER 11)"},                      // 44
    {"15", "15 (DENAMRK TRAILER OVER 15)"},                      // 45
    {"07", "7 (DENAMRK TRAILER OVER 7)"},                        // 46
    {"BN", "BN (EGYPT FEATURE BANNED)"},                         // 47
    {"GN", "GN (EGYPT FEATURE GENERAL)"},                        // 48
    {"18", "18 (EGYPT FEATURE VIEWERS OVER 18)"},                // 49
    {"BN", "BN (EGYPT TRAILER BANNED)"},                         // 50
    {"GN", "GN (EGYPT TRAILER GENERAL)"},                        // 51
    {"18", "18 (EGYPT TRAILER VIEWERS OVER 18)"},                // 52
    {"K1", "K1 (FINLAND FEATURE K-11)"},                         // 53
    {"K13", "K13 (FINLAND FEATURE K-13)"},                       // 54
    {"K5", "K5 (FINLAND FEATURE K-15)"},                         // 55
    {"K18", "K18 (FINLAND FEATURE K-18)"},                       // 56
    {"K3", "K3 (FINLAND FEATURE K-3)"},                          // 57
    {"K7", "K7 (FINLAND FEATURE K-7)"},                          // 58
    {"KK", "KK (FINLAND FEATURE KK)"},                           // 59
    {"S", "S (FINLAND FEATURE S)"},                              // 60
    {"K1", "K1 (FINLAND TRAILER K-11)"},                         // 61
    {"K13", "K13 (FINLAND TRAILER K-13)"},                       // 62
    {"K5", "K15 (FINLAND TRAILER K-15)"},                        // 63
    {"K18", "K18 (FINLAND TRAILER K-18)"},                       // 64
    {"K3", "K3 (FINLAND TRAILER K-3)"},                          // 65
    {"K7", "K7 (FINLAND TRAILER K-7)"},                          // 66
    {"KK", "KK (FINLAND TRAILER KK)"},                           // 67
    {"S", "S (FINLAND TRAILER S)"},                              // 68
    {"AA", "AA (FRANCE FEATURE ALL AGES)"},                      // 69
    {"AV", "AV (FRANCE FEATURE ADVERTISEMENT)"},                 // 70
    {"12", "12 (FRANCE FEATURE VIEWERS OVER 12)"},               // 71
    {"16", "16 (FRANCE FEATURE VIEWERS OVER 16)"},               // 72
    {"18", "18 (FRANCE FEATURE VIEWERS OVER 18)"},               // 73
    {"X", "X (FRANCE FEATURE X)"},                               // 74
    {"AA", "AA (FRANCE TRAILER ALL AGES)"},                      // 75
    {"12", "12 (FRANCE TRAILER VIEWERS OVER 12)_"},              // 76
    {"AA", "AA (GERMANY FEATURE ALL AGES)"},                     // 77
    {"12", "12 (GERMANY FEATURE VIEWERS OVER 12)"},              // 78
    {"16", "16 (GERMANY FEATURE VIEWERS OVER 16)"},              // 79
    {"18", "18 (GERMANY FEATURE VIEWERS OVER 18)"},              // 80
    {"06", "06 (GERMANY FEATURE VIEWERS OVER 6)"},               // 81
    {"AA", "AA (GERMANY TRAILER ALL AGES)"},                     // 82
    {"12", "12 (GERMANY TRAILERS VIEWERS OVER 12)"},             // 83
    {"16", "16 (GERMANY TRAILERS VIEWERS OVER 16)"},             // 84
    {"18", "18 (GERMANY TRAILERS VIEWERS OVER 18)"},             // 85
    {"06", "06 (GERMANY TRAILERS VIEWERS OVER 6)"},              // 86
    {"K", "K (GREECE FEATURE K)"},                               // 87
    {"K13", "K13 (GREECE FEATURE K-13)"},                        // 88
    {"K17", "K17 (GREECE FEATURE K-17)"},                        // 89
    {"18", "18 (GREECE FEATURE VIEWERS OVER 18)"},               // 90
    {"K", "K (GREECE TRAILER K)"},                               // 91
    {"K13", "K13 (GREECE TRAILER K-13)"},                        // 92
    {"K17", "K17 (GREECE TRAILER K-17)"},                        // 93
    {"18", "18 (GREECE TRAILER VIEWERS OVER 18)"},               // 94
    {"I", "1 (HONG KONG FEATURE I)"},                            // 95
    {"2A", "2A (HONG KONG FEATURE IIA)"},                        // 96
    {"2B", "2B (HONG KONG FEATURE IIB)"},                        // 97
    {"3", "3 (HONG KONG FEATURE III)"},                          // 98
    {"I", "1 (HONG KONG TRAILER I)"},                            // 99
    {"2A", "2A (HONG KONG TRAILER IIA)"},                        // 100
    {"2B", "2B (HONG KONG TRAILER IIB)"},                        // 101
    {"3", "3 (HONG KONG TRAILER III)"},                          // 102
    {"0A", "0A (HUNGARY FEATURE 0-ALL AUDIANCES)"},              // 103
    {"12", "12 (HUNGARY FEATURE VIEWERS OVER 12)"},              // 104
    {"16", "16 (HUNGARY FEATURE VIEWERS OVER 16)"},              // 105
    {"18", "18 (HUNGARY FEATURE VIEWERS OVER 18)"},              // 106
    {"0A", "0A (HUNGARY TRAILERS 0-ALL AUDIANCES)"},             // 107
    {"12", "12 (HUNGARY TRAILER VIEWERS OVER 12)"},              // 108
    {"16", "16 (HUNGARY TRAILER VIEWERS OVER 16)"},              // 109
    {"18", "18 (HUNGARY TRAILER VIEWERS OVER 18)"},              // 110
    {"L", "L (ICELAND FEATURE L-ALL AGES)"},                     // 111
    {"12", "12 (ICELAND FEATURE VIEWERS OVER 12)"},              // 112
    {"16", "16 (ICELAND FEATURE VIEWERS OVER 16)"},              // 113
    {"18", "18 (ICELAND FEATURE VIEWERS OVER 18)"},              // 114
    {"07", "07 (ICELAND FEATURE VIEWERS OVER 7)"},               // 115
    {"A", "A (INDIA FEATURE A)"},                                // 116
    {"U", "U (INDIA FEATURE U)"},                                // 117
    {"UA", "UA (INDIA FEATURE U/A)"},                            // 118
    {"A", "A (INDIA TRAILER A)"},                                // 119
    {"U", "U (INDIA TRAILER U)"},                                // 120
    {"UA", "UA (INDIA TRAILER U/A)"},                            // 121
    {"12A", "12A (IRELAND FEATURE 12A)"},                        // 122
    {"15A", "15A (IRELAND FEATURE 15A)"},                        // 123
    {"G", "G (IRELAND FEATURE G)"},                              // 124
    {"PG", "PG (IRELAND FEATURE PG)"},                           // 125
    {"16", "16 (IRELAND FAILURE VIEWERS OVER 16)"},              // 126
    {"18", "18 (IRELAND FEATURE VIEWERS OVER 18)"},              // 127
    {"12A", "12A (IRELAND TRAILER 12A)"},                        // 128
    {"15A", "15A (IRELAND TRAILER 15A)"},                        // 129
    {"G", "G (IRELAND TRAILER G)"},                              // 130
    {"PG", "PG (IRELAND TRAILER PG)"},                           // 131
    {"16", "16 (IRELAND TRAILER VIEWERS OVER 16)"},              // 132
    {"18", "18 (IRELAND TRAILER VIEWERS OVER 18)"},              // 133
    {"AA", "AA (ISRAEL FEATURE ALL AGES)"},                      // 134
    {"12", "12 (ISRAEL FEATURE VIEWERS OVER 12)"},               // 135
    {"16", "16 (ISRAEL FEATURE VIEWERS OVER 16)"},               // 136
    {"18", "18 (ISRAEL FEATURE VIEWERS OVER 18)"},               // 137
    {"BN", "BN (ITALY FEATURE BANNED)"},                         // 138
    {"G", "G (ITALY FEATURE G)"},                                // 139
    {"V4", "V4 (ITALY FEATURE VM 14)"},                          // 140
    {"V8", "V8 (ITALY FEATURE VM 18)"},                          // 141
    {"BN", "BN (ITALY TRAILER BANNED)"},                         // 142
    {"G", "G (ITALY TRAILER G)"},                                // 143
    {"V4", "V4 (ITALY TRAILER VM14)"},                           // 144
    {"V8", "V8 (ITALY TRAILER VM18)"},                           // 145
    {"G", "G (JAPAN FEATURE G)"},                                // 146
    {"P9", "P2 (JAPAN FEATURE  PG-12)"},                         // 147
    {"P5", "R5 (JAPAN FEATURE R-15)"},                           // 148
    {"R8", "R8 (JAPAN FEATURE R-18)"},                           // 149
    {"BN", "BN (JORDAN FEATURE BANNED)"},                        // 150
    {"GN", "GN (JORDAN FEATURE GENERAL)"},                       // 151
    {"18", "18 (JORDAN FEATURE  VIEWERS OVER 18)"},              // 152
    {"BN", "BN (JORDAN TRAILER BANNED)"},                        // 153
    {"GN", "GN (JORDAN TRAILER GENERAL)"},                       // 154
    {"18", "18 (JORDAN TRAILER VIEWERS OVER 18)"},               // 155
    {"AO", "AO (KENYA FEATURE ADULTS ONLY)"},                    // 156
    {"GE", "GE (KENYA FEATURE GE)"},                             // 157
    {"U10", "U10 (KENYA FEATURE U10)"},                          // 158
    {"U16", "U16 (KENYA FEATURE U16)"},                          // 159
    {"AO", "AO (KENYA TRAILER ADULTS ONLY)"},                    // 160
    {"GE", "GE (KENYA TRAILER GE)"},                             // 161
    {"U10", "U10 (KENYA TRAILER U10)"},                          // 162
    {"U16", "U16 (KENYA TRAILER U16)"},                          // 163
    {"G", "G (LATVIA FEATURE G)"},                               // 164
    {"N12", "N12 (LATVIA FEATURE N-12)"},                        // 165
    {"N14", "N14 (LATVIA FEATURE N-14)"},                        // 166
    {"N16", "N16 (LATVIA FEATURE N-16)"},                        // 167
    {"N18", "N18 (LATVIA FEATURE N-18)"},                        // 168
    {"G", "G (LATVIA TRAILER G)"},                               // 169
    {"N12", "N12 (LATVIA TRAILER N-12)"},                        // 170
    {"N14", "N14 (LATVIA TRAILER N-14)"},                        // 171
    {"N16", "N16 (LATVIA TRAILER N-16)"},                        // 172
    {"N18", "N18 (LATVIA TRAILER N-18)"},                        // 173
    {"BN", "BN (LEBANON FEATURE BANNED)"},                       // 174
    {"GN", "GN (LEBANON FEATURE GENERAL)"},                      // 175
    {"15", "15 (LEBANON FEATURE VIEWERS OVER 15)"},              // 176
    {"18", "18 (LEBANON FEATURE VIEWERS OVER 18)"},              // 177
    {"BN", "BN (LEBANON TRAILER BANNED)"},                       // 178
    {"GN", "GN (LEBANON TRAILER GENERAL)"},                      // 179
    {"15", "15 (LEBANON TRAILER VIEWERS OVER 15)"},              // 180
    {"18", "18 (LEBANON TRAILER VIEWERS OVER 18)"},              // 181
    {"AO", "AO (LITHUANIA FEATURE ADULTS ONLY)"},                // 182
    {"AA", "AA (LITHUANIA FEATURE ALL AGES)"},                   // 183
    {"N16", "N16 (LITHUANIA FEATURE N-16)"},                     // 184
    {"N7", "N7 (LITHUANIA FEATURE N-7)"},                        // 185
    {"S", "S (LITHUANIA FEATURE S)"},                            // 186
    {"T", "T (LITHUANIA FEATURE T)"},                            // 187
    {"AA", "AA (LUXEMBOURG FEATURE ALL AGES)"},                  // 188
    {"16", "16 (LUXEMBOURG FEATURE VIEWERS OVER 16)"},           // 189
    {"AL", "AA (LUXEMBOURG TRAILER ALL AGES)"},                  // 190
    {"16", "16 (LUXEMBOURG TRAILER VIEWERS OVER 16)"},           // 191
    {"AL", "AL (NETHERLANDS FEATURE AL)"},                       // 192
    {"12", "12 (NETHERLANDS FEATURE  VIEWERS OVER 12)"},         // 193
    {"16", "16 (NETHERLANDS FEATURE  VIEWERS OVER 16)"},         // 194
    {"06", "06 (NETHERLANDS FEATURE  VIEWERS OVER 6)"},          // 195
    {"09", "09 (NETHERLANDS FEATURE  VIEWERS OVER 9)"},          // 196
    {"AL", "AL (NETHERLANDS TRAILER AL)"},                       // 197
    {"12", "12 (NETHERLANDS TRAILER VIEWERS OVER 12)"},          // 198
    {"16", "16 (NETHERLANDS TRAILER VIEWERS OVER 16)"},          // 199
    {"06", "06 (NETHERLANDS TRAILER VIEWERS OVER 6)"},           // 200
    {"09", "09 (NETHERLANDS TRAILER VIEWERS OVER 9)"},           // 201
    {"12A", "12A (NIGERIA FEATURE 12A)"},                        // 202
    {"15A", "15A (NIGERIA FEATURE 15A)"},                        // 203
    {"G", "G (NIGERIA FEATURE G)"},                              // 204
    {"PG", "PG (NIGERIA FEATURE PG)"},                           // 205
    {"RE", "RE (NIGERIA FEATURE RE)"},                           // 206
    {"18", "18 (NIGERIA FEATURE VIEWERS OVER 18)"},              // 207
    {"12A", "12A (NIGERIA TRAILER 12A)"},                        // 208
    {"15A", "15A (NIGERIA TRAILER 15A)"},                        // 209
    {"G", "G (NIGERIA TRAILER G)"},                              // 210
    {"PG", "PG (NIGERIA TRAILER PG)"},                           // 211
    {"RE", "RE (NIGERIA TRAILER RE)"},                           // 212
    {"18", "18 (NIGERIA TRAILER VIEWERS OVER 18)"},              // 213
    {"AA", "AA (NORWAY FEATURE ALL AGES)"},                      // 214
    {"11", "11 (NORWAY FEATURE VEIWERS OVER 11)"},               // 215
    {"15", "15 (NORWAY FEATURE VEIWERS OVER 15)"},               // 216
    {"18", "18 (NORWAY FEATURE VEIWERS OVER 18)"},               // 217
    {"07", "07 (NORWAY FEATURE VEIWERS OVER 7)"},                // 218
    {"AA", "AA (NORWAY TRAILER ALL AGES)"},                      // 219
    {"11", "11 (NORWAY TRAILER VEIWERS OVER 11)"},               // 220
    {"15", "15 (NORWAY TRAILER VEIWERS OVER 15)"},               // 221
    {"18", "18 (NORWAY TRAILER VEIWERS OVER 18)"},               // 222
    {"07", "07 (NORWAY TRAILER VEIWERS OVER 7)"},                // 223
    {"GC", "GC (POLAND FEATURE GREEN CIRCLE)"},                  // 224
    {"RC8", "RC8 (POLAND FEATURE RED CIRCLE 18)"},               // 225
    {"18", "18 (POLAND FEATURE VIEWERS OVER 18)"},               // 226
    {"Y12", "Y12 (POLAND FEATURE YELLOW CIRCLE 12)"},            // 227
    {"Y7", "Y7 (POLAND FEATURE YELLOW CIRCLE 7)"},               // 228
    {"Y16", "Y16 (POLAND FEATURE YELLOW CIRCLE 16)"},            // 229
    {"GC", "GC (POLAND TRAILER GREEN CIRCLE)"},                  // 230
    {"RC8", "RC8 (POLAND TRAILER RED CIRCLE 18)"},               // 231
    {"18", "18 (POLAND TRIALER VIEWERS OVER 18)"},               // 232
    {"Y12", "Y12 (POLAND TRAILER YELLOW CIRCLE 12)"},            // 233
    {"Y7", "Y7 (POLAND TRAILER YELLOW CIRCLE 7)"},               // 234
    {"Y16", "Y16 (POLAND TRAILER YELLOW CIRCLE 16)"},            // 235
    {"M12", "M12 (PORTUGAL FEATURE M/12)"},                      // 236
    {"M16", "M16 (PORTUGAL FEATURE M/16)"},                      // 237
    {"M18", "M18 (PORTUGAL FEATURE M/18)"},                      // 238
    {"M4", "M4 (PORTUGAL FEATURE M/4)"},                         // 239
    {"M6", "M6 (PORTUGAL FEATURE M/6)"},                         // 240
    {"M12", "M12 (PORTUGAL TRAILER M/12)"},                      // 241
    {"M16", "M16 (PORTUGAL TRAILER M/16)"},                      // 242
    {"M18", "M18 (PORTUGAL TRAILER M/18)"},                      // 243
    {"M4", "M4 (PORTUGAL TRAILER M/4)"},                         // 244
    {"M6", "M6 (PORTUGAL TRAILER M/6)"},                         // 245
    {"AG", "AG (ROMANIA FEATURE A.G.)"},                         // 246
    {"AP", "AP (ROMANIA FEATURE A.P.)"},                         // 247
    {"IM8", "IM8 (ROMANIA FEATURE I.M.18)"},                     // 248
    {"N15", "N15 (ROMANIA FEATURE N 15)"},                       // 249
    {"XXX", "XXX (ROMANIA FEATURE XXX)"},                        // 250
    {"0+", "0+ (RUSSIA FEATURE ALL AGES)"},                      // 251
    {"12+", "12+ (RUSSIA FEATURE VIEWERS OVER 12)"},             // 252
    {"16+", "16+ (RUSSIA FEATURE VIEWERS OVER 16)"},             // 253
    {"18+", "18+ (RUSSIA FEATURE VIEWERS OVER 18)"},             // 254
    {"6+", "6+ (RUSSIA FEATURE VIEWERS OVER 6)"},                // 255
    {"0+", "0+ (RUSSIA TRAILER ALL AGES)"},                      // 256
    {"12+", "12+ (RUSSIA TRAILER VIEWERS OVER 12)"},             // 257
    {"16+", "16+ (RUSSIA TRAILER VIEWERS OVER 16)"},             // 258
    {"18+", "18+ (RUSSIA TRAILER VIEWERS OVER 18)"},             // 259
    {"6+", "6+ (RUSSIA TRAILER VIEWERS OVER 6)"},                // 260
    {"G", "G (SINGAPORE FEATURE G)"},                            // 261
    {"M8", "M8 (SINGAPORE FEATURE  M18)"},                       // 262
    {"N6", "N6 (SINGAPORE FEATURE NC 16)"},                      // 263
    {"PG", "PG (SINGAPORE FEATURE PG)"},                         // 264
    {"21", "21 (SINGAPORE FEATURE R21)"},                        // 265
    {"G", "G (SINGAPORE TRAILER G)"},                            // 266
    {"M8", "M8 (SINGAPORE TRAILER M18)"},                        // 267
    {"N6", "N6 (SINGAPORE TRAILER NC 16)"},                      // 268
    {"PG", "PG (SINGAPORE TRAILER PG)"},                         // 269
    {"21", "21 (SINGAPORE TRAILER R21)"},                        // 270
    {"G", "G (SLOVAKIA FEATURE G)"},                             // 271
    {"P2", "P2 (SLOVAKIA FEATURE PG-12)"},                       // 272
    {"P5", "P5 (SLOVAKIA FEATURE PG-15)"},                       // 273
    {"P8", "P8 (SLOVAKIA FEATURE PG-18)"},                       // 274
    {"G", "G (SLOVAKIA TRAILER G)"},                             // 275
    {"P2", "P2 (SLOVAKIA TRAILER PG-12)"},                       // 276
    {"FA", "FA (SOUTH AFRICA FEATURE FAMILY)"},                  // 277
    {"R8", "R8 (SOUTH AFRICA FEATURE R-18)"},                    // 278
    {"10", "10 (SOUTH AFRICA FEATURE  VIEWERS OVER 10)"},        // 279
    {"013", "013 (SOUTH AFRICA FEATURE  VIEWERS OVER 13)"},      // 280
    {"16", "16 (SOUTH AFRICA FEATURE  VIEWERS OVER 16)"},        // 281
    {"18", "18 (SOUTH AFRICA FEATURE  VIEWERS OVER 18)"},        // 282
    {"FA", "FA (SOUTH AFRICA TRAILER FAMILY)"},                  // 283
    {"R8", "R8 (SOUTH AFRICA TRAILER R-18)"},                    // 284
    {"10", "10 (SOUTH AFRICA TRAILER VIEWERS OVER 10)"},         // 285
    {"013", "013 (SOUTH AFRICA TRAILER VIEWERS OVER 13)"},       // 286
    {"16", "16 (SOUTH AFRICA TRAILER VIEWERS OVER 16)"},         // 287
    {"18", "18 (SOUTH AFRICA TRAILER VIEWERS OVER 18)"},         // 288
    {"AA", "AA (SOUTH KOREA FEATURE ALL AGES)"},                 // 289
    {"P2", "P2 (SOUTH KOREA FEATURE PG-12)"},                    // 290
    {"P5", "P5 (SOUTH KOREA FEATURE PG-15)"},                    // 291
    {"18", "18 (SOUTH KOREA FEATURE VIEWERS OVER 18)"},          // 292
    {"AA", "AA (SOUTH KOREA TRAILER ALL AGES)"},                 // 293
    {"AA", "AA (SPAIN FEATURE ALL AGES)"},                       // 294
    {"013", "013 (SPAIN FEATURE VIEWERS OVER 13)"},              // 295
    {"18", "18 (SPAIN FEATURE VIEWERS OVER 18)"},                // 296
    {"07", "07 (SPAIN FEATURE VIEWERS OVER 7)"},                 // 297
    {"AA", "AA (SPAIN TRAILER ALL AGES)"},                       // 298
    {"013", "013 (SPAIN TRAILER VIEWERS OVER 13)"},              // 299
    {"18", "18 (SPAIN TRAILER VIEWERS OVER 18)"},                // 300
    {"07", "07 (SPAIN TRAILER VIEWERS OVER 7)"},                 // 301
    {"BN", "BN (SWEDEN FEATURE BANNED)"},                        // 302
    {"BTL", "BTL (SWEDEN FEATURE BTL-ALL AGES)"},                // 303
    {"11", "11 (SWEDEN FEATURE VIEWERS OVER 11)"},               // 304
    {"15", "15 (SWEDEN FEATURE VIEWERS OVER 15)"},               // 305
    {"07", "7 (SWEDEN FEATURE VIEWERS OVER 7)"},                 // 306
    {"BN", "BN (SWEDEN TRAILER BANNED)"},                        // 307
    {"BTL", "BTL (SWEDEN TRAILER BTL-ALL AGES)"},                // 308
    {"11", "11 (SWEDEN TRAILER VEIWERS OVER 11)"},               // 309
    {"15", "15 (SWEDEN TRAILER VEIWERS OVER 15)"},               // 310
    {"07", "7 (SWEDEN TRAILER VEIWERS OVER 7)"},                 // 311
    {"E", "E (SWITZERLAND FEATURE E)"},                          // 312
    {"J", "J (SWITZERLAND FEATURE J)"},                          // 313
    {"J14", "J14 (SWITZERLAND FEATURE J14)"},                    // 314
    {"K", "K (SWITZERLAND FEATURE K)"},                          // 315
    {"K10", "K10 (SWITZERLAND FEATURE K10)"},                    // 316
    {"K8", "K8 (SWITZERLAND FEATURE K8)"},                       // 317
    {"SB", "SB (SWITZERLAND FEATURE SB)"},                       // 318
    {"G", "G (TAIWAN FEATURE G)"},                               // 319
    {"P", "P (TAIWAN FEATURE P)"},                               // 320
    {"P2", "P2 (TAIWAN FEATURE PG-12)"},                         // 321
    {"R", "R (TAIWAN FEATURE R)"},                               // 322
    {"G", "G (TAIWAN TRAILER G)"},                               // 323
    {"R", "R (TAIWAN TRAILER R)"},                               // 324
    {"BN", "BN (THAILAND FEATURE BANNED)"},                      // 325
    {"CL", "CL (THAILAND FEATURE PASS CLEAN)"},                  // 326
    {"CT", "CT (THAILAND FEATURE PASS WITH CUTS)"},              // 327
    {"BN", "BN (THAILAND TRAILER BANNED)"},                      // 328
    {"CL", "CL (THAILAND TRAILER PASS CLEAN)"},                  // 329
    {"CT", "CT (THAILAND TRAILER PASS WITH CUTS)"},              // 330
    {"AA", "AA (TURKEY FEATURE ALL AGES)"},                      // 331
    {"13", "13 (TURKEY FEATURE PG-13)"},                         // 332
    {"18", "18 (TURKEY FEATURE VIEWERS OVER 18)"},               // 333
    {"07", "07 (TURKEY FEATURE VIEWERS OVER 7)"},                // 334
    {"21X", "21X (UKRAINE FEATURE 21 X)"},                       // 335
    {"CH", "CH (UKRAINE FEATURE CHILDREN)"},                     // 336
    {"GN", "GN (UKRAINE FEATURE GENERAL)"},                      // 337
    {"16", "16 (UKRAINE FEATURE VIEWERS OVER 16)"},              // 338
    {"18", "18 (UKRAINE FEATURE VIEWERS OVER 18)"},              // 339
    {"21X", "21X (UKRAINE TRAILER 21 X)"},                       // 340
    {"CH", "CH (UKRAINE TRAILER CHILDREN)"},                     // 341
    {"GN", "GN (UKRAINE TRAILER GENERAL)"},                      // 342
    {"16", "16 (UKRAINE TRAILER VIEWERS OVER 16)"},              // 343
    {"18", "18 (UKRAINE TRAILER VIEWERS OVER 18)"},              // 344
    {"BN", "BN (UNITED ARAB EMIRATES FEATURE BANNED)"},          // 345
    {"GN", "GN (UNITED ARAB EMIRATES FEATURE GENERAL)"},         // 346
    {"PG", "PG (UNITED ARAB EMIRATES FEATURE PG)"},              // 347
    {"15", "15 (UNITED ARAB EMIRATES FEATURE VIEWERS OVER 15)"}, // 348
    {"18", "18 (UNITED ARAB EMIRATES FEATURE VIEWERS OVER 18)"}, // 349
    {"BN", "BN (UNITED ARAB EMIRATES TRAILER BANNED)"},          // 350
    {"GN", "GN (UNITED ARAB EMIRATES TRAILER GENERAL)"},         // 351
    {"PG", "PG (UNITED ARAB EMIRATES TRAILER PG)"},              // 352
    {"15", "15 (UNITED ARAB EMIRATES TRAILER VIEWERS OVER 15)"}, // 353
    {"18", "18 (UNITED ARAB EMIRATES TRAILER VIEWERS OVER 18)"}, // 354
    {"12A", "12A (UNITED KINGDOM FEATURE 12A)"},                 // 355
    {"18R", "18R (UNITED KINGDOM FEATURE 18R)"},                 // 356
    {"PG", "PG (UNITED KINGDOM FEATURE PG)"},                    // 357
    {"U", "U (UNITED KINGDOM FEATURE U)"},                       // 358
    {"15", "15 (UNITED KINGDOM FEATURE VIEWERS OVER 15)"},       // 359
    {"18", "18 (UNITED KINGDOM FEATURE VIEWERS OVER 18)"},       // 360
    {"12A", "12A (UNITED KINGDOM TRAILER 12A)"},                 // 361
    {"18R", "18R (UNITED KINGDOM TRAILER 18R)"},                 // 362
    {"PG", "PG (UNITED KINGDOM TRAILER PG)"},                    // 363
    {"U", "U (UNITED KINGDOM TRAILER U)"},                       // 364
    {"15", "15 (UNITED KINGDOM TRAILER VIEWERS OVER 15)"},       // 365
    {"18", "18 (UNITED KINGDOM TRAILER VIEWERS OVER 18)"},       // 366
    {"G", "G (UNITED STATES FEATURE G)"},                        // 367
    {"NC", "NC (UNITED STATES FEATURE NC-17)"},                  // 368
    {"PG", "PG (UNITED STATES FEATURE PG)"},                     // 369
    {"13", "13 (UNITED STATES FEATURE PG-13)"},                  // 370
    {"R", "R (UNITED STATES FEATURE R)"},                        // 371
    {"GB", "GB (UNITED STATES TRAILER GREEN BAND)"},             // 372
    {"RB", "RB (UNITED STATES FEATURE RED BAND)"},               // 373
};

} // namespace

// Returns the same CodeList object on every call. It is a function-local static, so it is built on
// the first call rather than at program start. Code in other translation units can therefore call
// this during their own static initialization and still get a fully built list. C++11 and later
// make that first construction happen exactly once, even when several threads make the first call
// at the same time.
const CodeList &ratingList()
{
    // The row count is worked out from the array itself as sizeof kRatings / sizeof kRatings[0].
    // Here that is 373 total elements' worth of bytes divided by one element's bytes, which gives
    // 373. Adding or removing a row in the initializer therefore needs no edit here. The int(...)
    // turns the size_t quotient into the int the list stores. The "(No Rating Information)" text
    // is passed first, ahead of the rows, and kRatings is passed together with that count.
    static const CodeList list = {"(No Rating Information)", kRatings, int(sizeof kRatings / sizeof kRatings[0])};
    // The reference stays valid until static objects are destroyed at program exit, because the
    // object is never rebuilt or replaced. Callers may keep the reference rather than calling
    // again.
    return list;
}

} // namespace naming
