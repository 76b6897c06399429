/* zovadu: attributes shared by the library's public headers. */
#ifndef ZOVADU_API_H
#define ZOVADU_API_H

/* Marks a function whose result reports success or failure (or hands over an
 * allocation): ignoring it is almost always a fault, so the compiler warns. */
#if defined(__cplusplus) && __cplusplus >= 201703L
#define ZOVADU_NODISCARD [[nodiscard]]
#elif defined(__GNUC__) || defined(__clang__)
#define ZOVADU_NODISCARD __attribute__((warn_unused_result))
#else
#define ZOVADU_NODISCARD
#endif

#endif
