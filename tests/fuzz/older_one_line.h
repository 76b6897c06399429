// The one-line text of a name as OpenSSL wrote it before 3.0, written here
// apart from the library's own writer: the issuer-name target's second
// opinion on the names it makes up, for which no text can be kept by hand
// (the tests take theirs from hand-written texts, older_one_line_texts.h).
#pragma once

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstdio>
#include <string>

// Each attribute after a '/' (also those of one RDN), its short name (its
// numeric type when it has none), '=' and its value's bytes, those outside
// printable ASCII as "\\x" and two upper-case digits; no backslash before a
// '/' or '+' of a value.
inline std::string olderOneLine(const X509_NAME *name)
{
    std::string out;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT *object = X509_NAME_ENTRY_get_object(entry);
        const int nid = OBJ_obj2nid(object);
        // OBJ_nid2sn names even an unknown type ("UNDEF").
        const char *shortName = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
        char numeric[80];
        if (shortName == nullptr) {
            if (OBJ_obj2txt(numeric, sizeof numeric, object, 1) < 0)
                numeric[0] = '\0';
            shortName = numeric;
        }
        out += std::string("/") + shortName + "=";
        const ASN1_STRING *value = X509_NAME_ENTRY_get_data(entry);
        for (int j = 0; j < ASN1_STRING_length(value); ++j) {
            const unsigned char byte = ASN1_STRING_get0_data(value)[j];
            char piece[8];
            std::snprintf(piece, sizeof piece, byte < 0x20 || byte > 0x7E ? "\\x%02X" : "%c", byte);
            out += piece;
        }
    }
    ERR_clear_error();
    return out;
}
