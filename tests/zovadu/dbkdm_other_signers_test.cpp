// KDMs whose signed parts other signers wrote in their own text forms: a
// DigestValue wrapped or indented on its own line, and issuer names in other
// RFC 4514 forms of the same name (blanks after the commas, attribute types
// in lower case or as OIDs, values as '#' and their DER form, other escapes
// of the dnQualifier's '+', '=' and '/'). SignedInfo is written by hand and
// signed over its canonical form; xmlsec1 verifies each document before the
// library reads, checks and decrypts it.
#include "kdm_chain.h"
#include "signature_fixture.h"

#include <zovadu/dbkdm.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_xmlsig.h>

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace kdmtest;

namespace {

constexpr int kKeys = 2;
const std::string kDeclarations = " xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\" xmlns:enc=\"" DCI_URI_XMLENC "\"";

// One attribute of a name: its short name, OID, value and the value's DER form.
struct Attribute {
    std::string shortName;
    std::string oid;
    std::string value;
    std::string der;
};

// The issuer's attributes of a certificate, in certificate order.
std::vector<Attribute> issuerOf(const dbcert *cert)
{
    std::vector<Attribute> out;
    const X509_NAME *name = X509_get_issuer_name(cert->x509);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT *object = X509_NAME_ENTRY_get_object(entry);
        const ASN1_STRING *value = X509_NAME_ENTRY_get_data(entry);
        Attribute a;
        a.shortName = OBJ_nid2sn(OBJ_obj2nid(object));
        char oid[80];
        OBJ_obj2txt(oid, sizeof oid, object, 1);
        a.oid = oid;
        a.value.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                       static_cast<size_t>(ASN1_STRING_length(value)));
        unsigned char *der = nullptr;
        ASN1_TYPE *any = ASN1_TYPE_new();
        ASN1_TYPE_set1(any, ASN1_STRING_type(value), value);
        const int length = i2d_ASN1_TYPE(any, &der);
        a.der.assign(reinterpret_cast<const char *>(der), static_cast<size_t>(length));
        OPENSSL_free(der);
        ASN1_TYPE_free(any);
        out.push_back(a);
    }
    return out;
}

std::string hex(const std::string &bytes)
{
    std::string out;
    char pair[3];
    for (const unsigned char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", c);
        out += pair;
    }
    return out;
}

// RFC 4514's escapes of a value's special characters.
std::string escaped(const std::string &value)
{
    std::string out;
    for (const char c : value) {
        if (std::string(",+\"\\<>;").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// The value with '+', '=' and '/' written as a backslash and two hexadecimal
// digits, the others as RFC 4514 escapes them.
std::string hexEscaped(const std::string &value)
{
    std::string out;
    for (const char c : value) {
        if (c == '+' || c == '=' || c == '/')
            out += "\\" + hex(std::string(1, c));
        else
            out += escaped(std::string(1, c));
    }
    return out;
}

// '+', '=' and '/' each after a backslash.
std::string backslashed(const std::string &value)
{
    std::string out;
    for (const char c : value)
        out += c == '+' || c == '=' || c == '/' ? std::string("\\") + c : escaped(std::string(1, c));
    return out;
}

std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

using Form = std::function<std::string(const std::vector<Attribute> &)>;

// The name in RFC 4514 order (the last attribute first), each written by `one`.
Form lastFirst(const std::string &separator, const std::function<std::string(const Attribute &)> &one)
{
    return [separator, one](const std::vector<Attribute> &name) {
        std::string out;
        for (auto a = name.rbegin(); a != name.rend(); ++a)
            out += (out.empty() ? "" : separator) + one(*a);
        return out;
    };
}

// Each X509IssuerName of the text from `from` on whose text is `name`, written
// in another form.
void renameIssuer(std::string &text, size_t from, size_t to, const std::string &name, const std::string &form)
{
    const std::string before = ">" + name + "</ds:X509IssuerName>";
    const std::string after = ">" + form + "</ds:X509IssuerName>";
    for (size_t at = text.find(before, from); at != std::string::npos && at < to; at = text.find(before, at)) {
        text.replace(at, before.size(), after);
        to += after.size() - before.size();
    }
}

struct Case {
    const char *name;
    Form issuerForm; // none: the issuer names as the library writes them
    std::function<std::string(const std::string &)> digestLayout;
};

std::string wrapped(const std::string &value)
{
    return value.substr(0, 20) + "\n" + value.substr(20);
}

std::string indented(const std::string &value)
{
    return "\n          " + value + "\n        ";
}

const Case kCases[] = {
    {"DigestValue wrapped", nullptr, wrapped},
    {"DigestValue indented on its own line", nullptr, indented},
    {"blanks after the commas",
     lastFirst(", ", [](const Attribute &a) { return a.shortName + "=" + escaped(a.value); }), nullptr},
    {"attribute types in lower case",
     lastFirst(",", [](const Attribute &a) { return lower(a.shortName) + "=" + escaped(a.value); }), nullptr},
    {"attribute types as OIDs", lastFirst(",", [](const Attribute &a) { return a.oid + "=" + escaped(a.value); }),
     nullptr},
    {"values as DER in hexadecimal", lastFirst(",", [](const Attribute &a) { return a.oid + "=#" + hex(a.der); }),
     nullptr},
    {"'+', '=' and '/' as hexadecimal escapes",
     lastFirst(",", [](const Attribute &a) { return a.shortName + "=" + hexEscaped(a.value); }), nullptr},
    {"'+', '=' and '/' after a backslash",
     lastFirst(",", [](const Attribute &a) { return a.shortName + "=" + backslashed(a.value); }), nullptr},
    {"another form and an indented DigestValue",
     lastFirst(" , ", [](const Attribute &a) { return "OID." + a.oid + " = " + escaped(a.value); }), indented},
};

TEST(KdmOtherSigners, TextFormsOfOtherSignersVerifyLikeTheLibrarysOwn)
{
    const Chains &c = chains();
    for (const int flavour : {2, 1}) {
        const std::string bare = undeclaredKdm(flavour, kKeys);
        ASSERT_FALSE(bare.empty());
        for (const Case &t : kCases) {
            SCOPED_TRACE(std::string(flavour == 2 ? "SMPTE, " : "Interop, ") + t.name);
            std::string text = bare;
            if (t.issuerForm) {
                // The Signer names its issuer, and each EncryptedKey the
                // recipient's, in the other form; the Recipient element keeps
                // the library's.
                const size_t publicPart = text.find("<AuthenticatedPublic");
                const size_t privatePart = text.find("<AuthenticatedPrivate");
                renameIssuer(text, publicPart, text.find("</Signer>"), dbcert_get_issuer(c.signer.cert),
                             t.issuerForm(issuerOf(c.signer.cert)));
                renameIssuer(text, privatePart, text.size(), dbcert_get_issuer(c.recipient.cert),
                             t.issuerForm(issuerOf(c.recipient.cert)));
            }
            ASSERT_TRUE(declareOn(text, "DCinemaSecurityMessage", kDeclarations));
            text.insert(text.rfind("</DCinemaSecurityMessage>"), signatureTemplate(flavour, "ds", Declared::Above));
            text = xmlsecSigned(text);
            ASSERT_FALSE(text.empty());
            if (t.digestLayout) {
                std::string laidOut;
                const std::regex value("(<ds:DigestValue>)([^<]*)(</ds:DigestValue>)");
                std::sregex_iterator at(text.begin(), text.end(), value);
                size_t last = 0;
                for (; at != std::sregex_iterator(); ++at) {
                    laidOut += text.substr(last, static_cast<size_t>(at->position()) - last) + (*at)[1].str()
                               + t.digestLayout((*at)[2].str()) + (*at)[3].str();
                    last = static_cast<size_t>(at->position() + at->length());
                }
                text = sigtest::resignedWith(laidOut + text.substr(last), c.signer.key,
                                             flavour == 2 ? DCI_XMLSIG_SHA256 : DCI_XMLSIG_SHA1);
            }
            ASSERT_TRUE(xmlsecVerifies(text)) << text;

            Loaded read(text);
            ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
            EXPECT_EQ(read.check(), std::vector<int>{});
            EXPECT_STREQ(dbkdm_get_signer_cn(read.kdm), "CS.signer");
            EXPECT_EQ(dbetm_decrypt_keys(read.kdm, c.recipient.cert, dbetm_decrypt_with_key, c.recipient.key), kKeys);
        }
    }
}

} // namespace
