// Certificate chains and a signed KDM shared by the ETM and KDM tests: a
// signer chain (root, intermediate, signer) and a recipient chain (root,
// recipient) issued by the library's generator with the cached test keys.
#pragma once

#include "dbcheck.h"
#include "dbkdm.h"
#include "dbkey.h"

#include <string>
#include <vector>

namespace kdmtest {

struct Party {
    dbkey *key = nullptr;
    dbcert *cert = nullptr;
};

struct Chains {
    Party signerRoot, signerMid, signer;
    Party recipientRoot, recipient;
    dbcert_list *signerPool = nullptr; // signer root and intermediate
    dbcert_list *trusted = nullptr;    // the signer root
};

// Made once per test program.
const Chains &chains();

// Issues a certificate from a template; `serial` 0 keeps the default one.
Party issue(const char *cn, const char *usage, int pathLength, const Party *issuer, int keyIndex,
            unsigned long long serial = 0);

// The 16 bytes of a key id or content key numbered n.
void numbered(unsigned char out[16], int n);

// A KDM for the recipient with `keys` content keys numbered from 1, a day-long
// window around now, two devices for SMPTE and the forensic flags set.
dbkdm *filledKdm(int flavour, int keys);

// filledKdm written and signed by the signer; "" on failure.
std::string signedKdm(int flavour, int keys = 3);

std::string take(char *text);

// True when xmlsec1 verifies the document with the signer root trusted.
bool xmlsecVerifies(const std::string &document);

// A KDM text loaded into a new record, with a result list for its checks.
struct Loaded {
    dbkdm *kdm = dbkdm_new();
    dbcheck_list *results = dbcheck_list_new();
    int rc = -1;
    explicit Loaded(const std::string &text);
    ~Loaded();
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
    // The codes of dbkdm_check, sorted.
    std::vector<int> check();
};

} // namespace kdmtest
