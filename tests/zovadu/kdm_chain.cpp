/*
 * Builds the fixtures for the KDM tests: certificate chains, filled and signed KDMs, and KDM texts
 * reshaped for xmlsec1. chains() issues every party once through issue and issueFor and caches
 * them. filledKdm fills a record from those chains and signedKdm writes it with the signer.
 * undeclared and rootDeclared strip the library's signature and namespace declarations and lay
 * them out again around a template, which xmlsecSigned or xmlsecSignedAll fill by running xmlsec1
 * on files in certtest::workDir(), so runs reuse and overwrite the same file names.
 */
#include "kdm_chain.h"

#include "cert_builder.h"
#include <zovadu/dbreq.h>
#include <zovadu/dci.h>
#include <zovadu/dci_date.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_xmlsig.h>
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kdmtest {

namespace {

// These are the exact attribute texts that undeclared erases and rootDeclared puts back; the
// leading space means erasing one leaves the start tag well formed.
const std::string kDsDeclaration = " xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\"";
const std::string kEncDeclaration = " xmlns:enc=\"" DCI_URI_XMLENC "\"";
// Every certificate issueFor makes gets this fixed validity, while filledKdm's window moves with
// the clock and lies inside it only between these dates.
const char kNotBefore[] = "2021-01-01T00:00:00+00:00";
const char kNotAfter[] = "2040-01-01T00:00:00+00:00";
constexpr int kDay = 86400;

} // namespace

Party issue(const char *cn, const char *usage, int pathLength, const Party *issuer, int keyIndex,
            unsigned long long serial)
{
    // Looks the key up by index and passes everything else through unchanged, including serial 0,
    // which means the default serial.
    return issueFor(certtest::key(keyIndex), cn, usage, pathLength, issuer, serial);
}

Party issueFor(EVP_PKEY *key, const char *cn, const char *usage, int pathLength, const Party *issuer,
               unsigned long long serial)
{
    Party p;
    p.key = dbkey_from_pkey(nullptr, key);
    p.cert = dbcert_new();
    dbcert_set_o(p.cert, "Example Org");
    dbcert_set_ou(p.cert, "Test Unit");
    dbcert_set_cn(p.cert, cn);
    dbcert_set_key_usage(p.cert, usage);
    dbcert_set_path_length(p.cert, pathLength);
    dbcert_set_digest(p.cert, "sha256");
    dbcert_set_not_before(p.cert, kNotBefore);
    dbcert_set_not_after(p.cert, kNotAfter);
    dbcert_set_serial(p.cert, serial != 0 ? serial : 0x1122334455667788ull);
    // With no issuer the party signs itself: by refers to p, the issuer certificate passed is null
    // and the signing key is p's own.
    const Party &by = issuer != nullptr ? *issuer : p;
    // A failed generation is reported as a test failure labelled with the CN, but the party is
    // still returned.
    EXPECT_EQ(dbcert_generate(p.cert, p.key, issuer != nullptr ? by.cert : nullptr, by.key), 0) << cn;
    return p;
}

Party issueNamed(EVP_PKEY *key, const std::vector<certtest::NameEntry> &subject, int pathLength, const Party *issuer,
                 unsigned long long serial)
{
    certtest::CertTemplate t;
    t.subject = subject;
    t.serialBytes.clear();
    // Writes the serial as minimal big-endian bytes by skipping leading zero bytes while always
    // keeping the last one; 0x0102 gives bytes 0x01 0x02, and 0 gives a single 0x00.
    for (int shift = 56; shift >= 0; shift -= 8)
        if (!t.serialBytes.empty() || (serial >> shift & 0xFF) != 0 || shift == 0)
            t.serialBytes += static_cast<char>(serial >> shift & 0xFF);
    // A path length of 0 or more gives authority extensions, flagged as self-signed when there is
    // no issuer, and a negative one gives leaf extensions.
    t.extensions = pathLength >= 0 ? certtest::caExtensions(pathLength, issuer == nullptr) : certtest::leafExtensions();
    // A self-signed certificate is signed with its own key, otherwise with the issuer's key.
    const certtest::CertPtr made = certtest::build(t, key, issuer != nullptr ? issuer->cert->x509 : nullptr,
                                                   issuer != nullptr ? issuer->key->pkey : key);
    const std::string der = certtest::toDer(made.get());
    Party p;
    p.key = dbkey_from_pkey(nullptr, key);
    // The built certificate goes through DER so the party holds a library record parsed from those
    // bytes; a parse failure shows up as a null cert.
    p.cert = dbcert_add_der(nullptr, reinterpret_cast<const unsigned char *>(der.data()), static_cast<int>(der.size()));
    EXPECT_NE(p.cert, nullptr);
    return p;
}

const Chains &chains()
{
    // A function-local static builds the chains on the first call only, and later calls return the
    // same object; dci_init runs before any other library call.
    static Chains c = [] {
        dci_init();
        Chains m;
        const char *ca = "keyCertSign,cRLSign";
        const char *leaf = "digitalSignature,keyEncipherment";
        // Each party gets its own key index (0 to 4) and serial (1 to 5). A root path length of 1
        // allows one authority below it, the intermediate's 0 allows none, and -1 makes a leaf.
        m.signerRoot = issue(".root.signer", ca, 1, nullptr, 0, 1);
        m.signerMid = issue(".mid.signer", ca, 0, &m.signerRoot, 1, 2);
        m.signer = issue("CS.signer", leaf, -1, &m.signerMid, 2, 3);
        m.recipientRoot = issue(".root.recipient", ca, 1, nullptr, 3, 4);
        m.recipient = issue("SM.recipient", leaf, -1, &m.recipientRoot, 4, 5);
        // The pool holds the signer root and intermediate, while the trusted list holds only the
        // root.
        m.signerPool = dbcert_list_new(nullptr);
        dbcert_append(m.signerPool, dbcert_clone(m.signerRoot.cert));
        dbcert_append(m.signerPool, dbcert_clone(m.signerMid.cert));
        m.trusted = dbcert_list_new(nullptr);
        dbcert_append(m.trusted, dbcert_clone(m.signerRoot.cert));
        return m;
    }();
    return c;
}

void numbered(unsigned char out[16], int n)
{
    // Each byte is n*31 + i*7 modulo 256, then the version and variant bits are set as in a
    // version 4 UUID; for n=1, byte 6 is 73 (0x49) and stays 0x49, while byte 8 is 87 (0x57) and
    // becomes 0x97.
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<unsigned char>(n * 31 + i * 7);
    out[6] = static_cast<unsigned char>(0x40 | (out[6] & 0x0f));
    out[8] = static_cast<unsigned char>(0x80 | (out[8] & 0x3f));
}

dbkdm *filledKdm(int flavour, int keys)
{
    const Chains &c = chains();
    dbkdm *kdm = dbkdm_new();
    EXPECT_EQ(dbkdm_set_recipient(kdm, c.recipient.cert), 0);
    unsigned char id[16];
    // The CPL id is numbered 1000, apart from the key ids, which are numbered from 1.
    numbered(id, 1000);
    dbkdm_set_cpl_id(kdm, id);
    dbkdm_set_content_title(kdm, "Feature & <Title> \"cut\"");
    dbkdm_set_annotation(kdm, "Annotation & more");
    // The validity window runs from one day before now to one day after.
    const time_t now = dci_date_now_utc();
    char before[DCI_DATE_BUFFER_SIZE], after[DCI_DATE_BUFFER_SIZE];
    EXPECT_EQ(dbkdm_set_not_valid_before(kdm, dci_date_format(now - kDay, before, 0)), 0);
    EXPECT_EQ(dbkdm_set_not_valid_after(kdm, dci_date_format(now + kDay, after, 0)), 0);
    // For flavour 2 the keys cycle through these four types, so a fifth key would be MDIK again;
    // any other flavour gives every key DBKDM_KEY_NULL.
    const int types[] = {DBKDM_KEY_MDIK, DBKDM_KEY_MDAK, DBKDM_KEY_MDEK, DBKDM_KEY_MDSK};
    for (int i = 1; i <= keys; ++i) {
        unsigned char key[16];
        numbered(id, i);
        numbered(key, i + 500);
        // Key i gets id number i and content key number i+500; each add returns the new key's
        // index, which is 0 for the first.
        EXPECT_EQ(dbkdm_add_key(kdm, id, key, flavour == 2 ? types[(i - 1) % 4] : DBKDM_KEY_NULL), i - 1);
    }
    if (flavour == 2) {
        unsigned char thumb[20];
        dbcert_get_thumbprint(c.recipient.cert, thumb);
        // The recipient's own thumbprint becomes device 0 and a hex-given one becomes device 1.
        EXPECT_EQ(dbkdm_add_device(kdm, thumb, 20), 0);
        EXPECT_EQ(dbkdm_add_device_hex(kdm, "000102030405060708090a0b0c0d0e0f10111213"), 1);
        dbkdm_set_device_list_id(kdm, "urn:uuid:0b3c5f2e-1d4a-4c6e-9f70-123456789abc");
        dbkdm_set_audio_channel(kdm, 5);
        dbkdm_set_picture_disable(kdm);
    }
    dbkdm_set_issuer_list(kdm, c.signerPool);
    return kdm;
}

std::string take(char *text)
{
    // Takes ownership of a malloc'd string, copies it and frees it; null gives "".
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

std::string signedKdm(int flavour, int keys)
{
    dbkdm *kdm = filledKdm(flavour, keys);
    // Signs with the signer's certificate and key; on failure the library's error is read before
    // the record is freed.
    const std::string text = take(dbkdm_write(kdm, chains().signer.cert, nullptr, chains().signer.key, flavour));
    EXPECT_FALSE(text.empty()) << dbkdm_get_error(kdm);
    dbkdm_free(kdm);
    return text;
}

bool xmlsecVerifies(const std::string &document, const dbcert *trusted)
{
    // Writes the trusted root as PEM, using the shared signer root when none is given.
    const std::string root = certtest::workDir() + "/kdm_root.pem";
    if (dbcert_save_pem_path(trusted != nullptr ? trusted : chains().signerRoot.cert, root.c_str()) != 0)
        return false;
    const std::string path = certtest::writeFile("kdm_verify.xml", document);
    int status = 0;
    // The --id-attr options register the Id attributes of AuthenticatedPublic and
    // AuthenticatedPrivate so that the #ID_ references resolve; a nonzero status prints xmlsec1's
    // output and gives false.
    const std::string output =
        commandOutput("xmlsec1 --verify --trusted-pem '" + root
                          + "' --id-attr:Id AuthenticatedPublic --id-attr:Id AuthenticatedPrivate '" + path + "' 2>&1",
                      &status);
    if (status != 0)
        std::printf("xmlsec1: %s\n", output.c_str());
    return status == 0;
}

std::string signatureTemplate(int flavour, const std::string &prefix, Declared declared)
{
    const std::string p = prefix + ":";
    // One digest pair serves both references: flavour 2 gets SHA-256 with RSA-SHA256, any other
    // flavour gets SHA-1 with RSA-SHA1.
    const std::string digest = "<" + p + "DigestMethod Algorithm=\""
                               + (flavour == 2 ? DCI_XMLSIG_SHA256_URI : DCI_XMLSIG_SHA1_URI) + "\"/><" + p
                               + "DigestValue/>";
    // Declared::Here declares the prefix on Signature itself, while Declared::Above leaves it to
    // an ancestor.
    const std::string declaration =
        declared == Declared::Here ? " xmlns:" + prefix + "=\"" DCI_XMLSIG_NAMESPACE "\"" : std::string();
    // DigestValue, SignatureValue and X509Data are left empty for xmlsec1 to fill.
    return "<" + p + "Signature" + declaration + "><" + p + "SignedInfo><" + p
           + "CanonicalizationMethod Algorithm=\"" DCI_XMLSIG_C14N "\"/><" + p + "SignatureMethod Algorithm=\""
           + (flavour == 2 ? DCI_XMLSIG_RSA_SHA256_URI : DCI_XMLSIG_RSA_SHA1_URI) + "\"/><" + p
           + "Reference URI=\"#ID_AuthenticatedPublic\">" + digest + "</" + p + "Reference><" + p
           + "Reference URI=\"#ID_AuthenticatedPrivate\">" + digest + "</" + p + "Reference></" + p + "SignedInfo><" + p
           + "SignatureValue/><" + p + "KeyInfo><" + p + "X509Data/></" + p + "KeyInfo></" + p + "Signature>";
}

XmlsecSigner sharedSigner()
{
    const Chains &c = chains();
    // Key index 2 is the one chains() used for the signer, so this key file pairs with
    // signer.cert; the chain runs signer, intermediate, root.
    return {certtest::keyPath(2), {c.signer.cert, c.signerMid.cert, c.signerRoot.cert}};
}

std::vector<std::string> xmlsecSignedAll(const std::vector<std::string> &documents, const XmlsecSigner &signer)
{
    std::string pems;
    int n = 0;
    // Each certificate goes to its own numbered PEM, and the paths are joined by commas after the
    // key path; if a save fails, the result is as many empty strings as there are documents.
    for (const dbcert *cert : signer.chain) {
        const std::string path = certtest::workDir() + "/xmlsec_chain" + std::to_string(n++) + ".pem";
        if (dbcert_save_pem_path(cert, path.c_str()) != 0)
            return std::vector<std::string>(documents.size());
        pems += "," + path;
    }
    // One run for all documents, which xmlsec1 writes out one after the
    // other: starting a process from this program costs more than signing.
    std::string files;
    for (size_t i = 0; i < documents.size(); ++i)
        files += " '" + certtest::writeFile("xmlsec_template" + std::to_string(i) + ".xml", documents[i]) + "'";
    const std::string out = certtest::workDir() + "/xmlsec_signed.xml";
    int status = 0;
    // Because 2>&1 comes before the file redirect, stderr goes into log while stdout, which holds
    // the signed documents, goes to out.
    const std::string log = commandOutput("xmlsec1 --sign --privkey-pem '" + signer.keyPath + pems
                                              + "' --id-attr:Id AuthenticatedPublic --id-attr:Id AuthenticatedPrivate"
                                              + files + " 2>&1 > '" + out + "'",
                                          &status);
    const std::string all = certtest::readFile(out);
    std::vector<std::string> signedTexts;
    // Splits the output at each XML declaration; nothing is collected when xmlsec1 failed.
    for (size_t at = all.find("<?xml"); at != std::string::npos && status == 0;) {
        const size_t next = all.find("<?xml", at + 1);
        signedTexts.push_back(all.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    // On a count mismatch the result is all empty strings, one per document, so callers can still
    // index each result.
    if (signedTexts.size() != documents.size()) {
        std::printf("xmlsec1: %s%s\n", log.c_str(), all.c_str());
        return std::vector<std::string>(documents.size());
    }
    return signedTexts;
}

std::string xmlsecSigned(const std::string &document, const XmlsecSigner &signer)
{
    return xmlsecSignedAll({document}, signer).front();
}

std::string undeclaredKdm(int flavour, int keys)
{
    return undeclared(signedKdm(flavour, keys));
}

std::string undeclared(std::string text)
{
    // Removes everything from the indented Signature start tag through its end tag and newline; a
    // text without a signature gives "".
    const std::string endTag = "</ds:Signature>\n";
    const size_t start = text.find("  <ds:Signature");
    if (start == std::string::npos)
        return std::string();
    text.erase(start, text.find(endTag) + endTag.size() - start);
    for (const std::string &declaration : {kDsDeclaration, kEncDeclaration})
        for (size_t at = text.find(declaration); at != std::string::npos; at = text.find(declaration, at))
            text.erase(at, declaration.size());
    return text;
}

bool declareOn(std::string &text, const std::string &element, const std::string &attributes)
{
    const size_t at = text.find("<" + element);
    if (at == std::string::npos)
        return false;
    // Inserts right after the element name, ahead of any existing attributes, so attributes should
    // start with a space; "<DCinemaSecurityMessage xmlns=…" becomes "<DCinemaSecurityMessage
    // xmlns:ds=… xmlns:enc=… xmlns=…".
    text.insert(at + 1 + element.size(), attributes);
    return true;
}

std::string rootDeclaredTemplate(int flavour, int keys)
{
    return rootDeclared(undeclaredKdm(flavour, keys), flavour);
}

std::string rootDeclared(std::string text, int flavour)
{
    if (text.empty() || !declareOn(text, "DCinemaSecurityMessage", kDsDeclaration + kEncDeclaration))
        return std::string();
    // The template becomes the root's last child and uses Declared::Above, because ds is now
    // declared on the root.
    text.insert(text.rfind("</DCinemaSecurityMessage>"), signatureTemplate(flavour, "ds", Declared::Above));
    return text;
}

std::string rootDeclaredKdm(int flavour, int keys)
{
    const std::string text = rootDeclaredTemplate(flavour, keys);
    // An empty template is returned as it is, without running xmlsec1.
    return text.empty() ? text : xmlsecSigned(text);
}

Loaded::Loaded(const std::string &text)
{
    // The members are initialised before this body runs, so kdm and results already exist; rc
    // holds the load result.
    rc = dbkdm_load_string(kdm, text.c_str());
}

Loaded::~Loaded()
{
    // Copying is deleted, so each record and list is freed exactly once.
    dbkdm_free(kdm);
    dbcheck_list_free(results);
}

std::vector<int> Loaded::check()
{
    // The checks write into results, and codes reads them back from there.
    dbkdm_check(kdm, results);
    return certtest::codes(results);
}

} // namespace kdmtest
