// The one-line texts OpenSSL wrote before 3.0 of the names these tests give
// in such a text, written by hand from that writer's rule and kept apart
// from the library's writer, so that a fault there shows: each attribute
// after a '/' (also those of one RDN), its short name, '=' and its value's
// bytes, a byte outside printable ASCII as "\x" and two upper-case hex
// digits, and no backslash before a '/' or '+' of a value.
#pragma once

#include <openssl/x509.h>

#include <string>

namespace kdmtest {

// The older one-line text of `name`, one of the names the texts are kept
// for (found by its X509_NAME_oneline text without its dnQualifier). The
// key's dnQualifier, made afresh with each run's keys, is the one value
// taken from the name: base64 text, which that writer wrote as it stands.
// A name no text is kept for fails the test and gives "".
std::string olderOneLine(const X509_NAME *name);

} // namespace kdmtest
