// zovadu: serial numbers that ETM and KDM documents give, and the
// certificates they name (internal, C++ only).
//
// A serial a document gives is kept as a value (all ones when the number is
// longer than 64 bits, no number or absent) and, for those that the value
// does not hold, as its decimal text.
#pragma once

#include <zovadu/dbcert.h>
#include "dbcert_name_match.h"
#include <zovadu/dci_xml_node.h>

#include <cstdint>

namespace zovadu {

// Reads the decimal unsigned 64-bit number at the start of `text` (leading
// blanks skipped) and leaves `text` after its digits; DBCERT_SERIAL_UNKNOWN
// when there are no digits or the number does not fit.
uint64_t leadingDecimal(const char *&text);

// Reads a text that is only a decimal unsigned 64-bit number, blanks around
// it allowed; DBCERT_SERIAL_UNKNOWN for NULL, for any other text and for a
// number that does not fit.
uint64_t decimalSerial(const char *text);

// True when a serial a document gives is the certificate's: by value, or for
// all ones by its decimal text against the certificate's true serial.
bool serialNames(uint64_t serial, const char *text, const dbcert *cert);

// True when a serial's decimal text is the same number as another serial
// that a document gives (its text when it has one, else its value). A text
// that is no number is the same as none.
bool sameSerialText(const char *text, uint64_t other, const char *otherText);

// The next certificate of the search's list after `start` (from the first
// for NULL) and before `end` (to the last for NULL) whose issuer name and
// serial a document names, or NULL.
dbcert *findNamed(IssuerSearch &issuer, uint64_t serial, const char *serialText, const dbcert *start,
                  const dbcert *end = nullptr);

// The text of a serial number element, blanks around it removed; NULL for no
// element or a blank text.
char *serialTextOf(const dci_xml_node *element);

} // namespace zovadu
