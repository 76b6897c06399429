// The certificates of a KDM's parties for the KDM benchmarks: a key and a
// certificate each, issued by the security library's own generator.
#pragma once

#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>

#include <cstdlib>

struct Party {
    dbkey *key = nullptr;
    dbcert *cert = nullptr;
};

// A party named `cn`, issued by `issuer` (self-signed when null), valid
// from 2021 to 2040; aborts when the library cannot make it.
inline Party issue(const char *cn, const char *usage, const Party *issuer, unsigned long long serial)
{
    Party p;
    p.key = dbkey_new();
    if (dbkey_generate(p.key) != 0)
        std::abort();
    p.cert = dbcert_new();
    dbcert_set_o(p.cert, "Example Org");
    dbcert_set_cn(p.cert, cn);
    dbcert_set_key_usage(p.cert, usage);
    dbcert_set_path_length(p.cert, issuer != nullptr ? -1 : 1);
    dbcert_set_digest(p.cert, "sha256");
    dbcert_set_not_before(p.cert, "2021-01-01T00:00:00+00:00");
    dbcert_set_not_after(p.cert, "2040-01-01T00:00:00+00:00");
    dbcert_set_serial(p.cert, serial);
    if (dbcert_generate(p.cert, p.key, issuer != nullptr ? issuer->cert : nullptr,
                        issuer != nullptr ? issuer->key : p.key)
        != 0)
        std::abort();
    return p;
}
