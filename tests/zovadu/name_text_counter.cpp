/*
 * Counts the calls to X509_NAME_oneline and X509_NAME_print_ex made anywhere in the test program
 * by defining both functions here, counting each call and passing it on to the definition that
 * follows in the dynamic linker's search order. Each call is counted in all, and also apart when
 * the name's first common name equals the one given to restart. restart clears both counts and
 * sets that common name; all and ofCommonName return copies of the counts.
 */
#include "name_text_counter.h"

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <dlfcn.h>

#include <cstring>

namespace {

nametexts::Counts g_all;
nametexts::Counts g_ofCommonName;
std::string g_commonName;

// True when the name's first common name is the one looked for.
bool hasCommonName(const X509_NAME *name)
{
    // An empty common name means none is looked for, so nothing is counted apart.
    if (g_commonName.empty() || name == nullptr)
        return false;
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    const ASN1_STRING *value = at >= 0 ? X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)) : nullptr;
    // The value's bytes are compared as they stand, with no conversion of its string type.
    return value != nullptr && static_cast<size_t>(ASN1_STRING_length(value)) == g_commonName.size()
           && std::memcmp(ASN1_STRING_get0_data(value), g_commonName.data(), g_commonName.size()) == 0;
}

// `which` is a pointer to the Counts member to raise, so both wrappers share one function.
void count(const X509_NAME *name, long nametexts::Counts::*which)
{
    ++(g_all.*which);
    if (hasCommonName(name))
        ++(g_ofCommonName.*which);
}

} // namespace

extern "C" char *X509_NAME_oneline(const X509_NAME *name, char *buffer, int size)
{
    using Writer = char *(*)(const X509_NAME *, char *, int);
    // The next definition is looked up once, at the first call, and kept in the static.
    static const Writer real = reinterpret_cast<Writer>(::dlsym(RTLD_NEXT, "X509_NAME_oneline"));
    count(name, &nametexts::Counts::oneLine);
    return real(name, buffer, size);
}

extern "C" int X509_NAME_print_ex(BIO *out, const X509_NAME *name, int indent, unsigned long flags)
{
    using Printer = int (*)(BIO *, const X509_NAME *, int, unsigned long);
    static const Printer real = reinterpret_cast<Printer>(::dlsym(RTLD_NEXT, "X509_NAME_print_ex"));
    count(name, &nametexts::Counts::printed);
    return real(out, name, indent, flags);
}

namespace nametexts {

void restart(const std::string &cn)
{
    g_all = Counts();
    g_ofCommonName = Counts();
    g_commonName = cn;
}

Counts all()
{
    return g_all;
}

Counts ofCommonName()
{
    return g_ofCommonName;
}

} // namespace nametexts
