/*
 * Exercises the dbcert library: reading certificates from PEM, base64 and DER files, streams,
 * memory and folders into node lists, the fields it derives (checked against the openssl
 * command-line tool), key usage texts and capabilities, validity texts, issuer search by name text
 * and serial, and RSA public-key operations. Test certificates and keys come from the cert_builder
 * helpers (build, key, toPem, toDer, toBase64, writeFile, shell). An interposed PEM_read_bio_X509
 * counts every PEM read in the process, so tests can cap how often the library scans for PEM
 * blocks. Lists are released by ListGuard, and single nodes made without a list by dbcert_free.
 */
#include <zovadu/dbcert.h>
#include <zovadu/dbcert_check.h>
#include <zovadu/dbkey.h>
#include <zovadu/dci.h>

#include "cert_builder.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace certtest;

namespace {
// Incremented by the PEM_read_bio_X509 override below; tests set it to zero just before a measured
// call and compare it afterwards.
std::atomic<int> g_pemCertificateReads{0};
} // namespace

// Counts the PEM certificate reads of this program (the library's included).
extern "C" X509 *PEM_read_bio_X509(BIO *bio, X509 **cert, pem_password_cb *callback, void *user)
{
    using Reader = X509 *(*)(BIO *, X509 **, pem_password_cb *, void *);
    // RTLD_NEXT finds the next definition in symbol lookup order (OpenSSL's own), and the static
    // local resolves it once on the first call.
    static const Reader real = reinterpret_cast<Reader>(::dlsym(RTLD_NEXT, "PEM_read_bio_X509"));
    // Counted before forwarding, so calls that find no PEM block and return null count too; this
    // is what bounds the number of scans and not just the number of successes.
    ++g_pemCertificateReads;
    return real(bio, cert, callback, user);
}

namespace {

// Makes a list on construction and hands it to dbcert_list_free at scope end, so an ASSERT that
// leaves the test early still releases it.
struct ListGuard {
    dbcert_list *list = dbcert_list_new(nullptr);
    ~ListGuard() { dbcert_list_free(list); }
};

// Builds a certificate with the helpers' SMPTE-style subject and leaf extensions, signed with
// key(keyIndex); DbcertFields shows its issuer CN equal to its own CN.
CertPtr leafCert(const std::string &cn, int keyIndex = 1)
{
    CertTemplate tmpl;
    tmpl.subject = smpteSubject(cn);
    tmpl.extensions = leafExtensions();
    return build(tmpl, key(keyIndex), nullptr, nullptr);
}

dbcert *nodeOf(X509 *cert)
{
    // Passes a copy because the node keeps the X509 it is given (the issuer test hands one over
    // with release()), while the CertPtr still frees its own.
    return dbcert_add_x509(nullptr, X509_dup(cert));
}

TEST(DbcertFiles, PemFileWithThreeCertificatesAndOtherForms)
{
    dci_init();
    CertPtr a = leafCert("SM.a"), b = leafCert("SM.b"), c = leafCert("SM.c");
    const std::string pem = writeFile("three.pem", toPem(a.get()) + toPem(b.get()) + toPem(c.get()));
    ListGuard g;
    // The return is the first node added; the list receives all three certificates in file order.
    dbcert *first = dbcert_add_file(g.list, pem.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(dbcert_count(g.list), 3);
    // dbcert_next with a null node gives the first node and dbcert_prev with a null node gives the
    // last, as the SM.c check shows.
    EXPECT_EQ(first, dbcert_next(g.list, nullptr));
    EXPECT_STREQ(dbcert_get_cn(dbcert_next(g.list, first)), "SM.b");
    EXPECT_STREQ(dbcert_get_cn(dbcert_prev(g.list, nullptr)), "SM.c");

    // With no list only the first certificate is read, and the lone node links to itself.
    dbcert *alone = dbcert_add_file(nullptr, pem.c_str());
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->next, alone);
    EXPECT_STREQ(dbcert_get_cn(alone), "SM.a");
    dbcert_free(alone);

    // Base64 text with line breaks and DER, each after a PEM-less start.
    for (const std::string &bytes : {toBase64(a.get()), toDer(a.get())}) {
        // Each pass rewrites the same file, so the second form replaces the first.
        const std::string path = writeFile("single.crt", bytes);
        dbcert *n = dbcert_add_file(nullptr, path.c_str());
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(dbcert_get_cn(n), "SM.a");
        dbcert_free(n);
    }
    // Nothing to read: the list stays as it was.
    for (const std::string &bytes : {std::string(), std::string("hello, not a certificate\n")}) {
        const std::string path = writeFile("junk.pem", bytes);
        EXPECT_EQ(dbcert_add_file(g.list, path.c_str()), nullptr);
        EXPECT_EQ(dbcert_count(g.list), 3);
    }
    EXPECT_EQ(dbcert_add_file(g.list, workDir().c_str()), nullptr); // a folder is no certificate file
}

// Files of many certificates are searched for PEM blocks once, not once per
// certificate (which made reading them quadratic); mixed files read as before.
TEST(DbcertFiles, ManyCertificatesAreSearchedForPemOnce)
{
    // With 300 entries cycling through three certificates, the last one is i = 299 and 299 % 3 =
    // 2, so the list ends with SM.c.
    CertPtr certs[] = {leafCert("SM.a"), leafCert("SM.b"), leafCert("SM.c")};
    const int kCount = 300;
    std::string der, base64;
    for (int i = 0; i < kCount; ++i) {
        der += toDer(certs[i % 3].get());
        base64 += toBase64(certs[i % 3].get());
    }
    // Five certificates in the order DER, PEM, base64, DER, PEM, so the count is 5 and the last CN
    // is SM.b.
    const std::string mixed = toDer(certs[0].get()) + toPem(certs[1].get()) + toBase64(certs[2].get())
                              + toDer(certs[0].get()) + toPem(certs[1].get());
    // DER bytes ending without a newline mean the PEM header that follows does not start at a line
    // start.
    ASSERT_NE(toDer(certs[0].get()).back(), '\n'); // the PEM block starts inside a line
    struct Case {
        const char *name;
        std::string bytes;
        int count;
        const char *last;
        // The most PEM_read_bio_X509 calls allowed for one whole file, failed calls included.
        int pemReadsAtMost;
    } cases[] = {
        {"many.der", der, kCount, "SM.c", 1},
        {"many.b64", base64, kCount, "SM.c", 1},
        {"mixed.crt", mixed, 5, "SM.b", 2},
    };
    for (const Case &c : cases) {
        const std::string path = writeFile(c.name, c.bytes);
        ListGuard g;
        g_pemCertificateReads = 0;
        ASSERT_NE(dbcert_add_file(g.list, path.c_str()), nullptr) << c.name;
        EXPECT_EQ(dbcert_count(g.list), c.count) << c.name;
        EXPECT_LE(g_pemCertificateReads, c.pemReadsAtMost) << c.name;
        EXPECT_STREQ(dbcert_get_cn(dbcert_prev(g.list, nullptr)), c.last) << c.name;
        // dbcert_import_bundle on the same file must give the same count within the same PEM read
        // budget.
        ListGuard others;
        g_pemCertificateReads = 0;
        EXPECT_EQ(dbcert_import_bundle(path.c_str(), nullptr, nullptr, others.list, nullptr), c.count) << c.name;
        EXPECT_LE(g_pemCertificateReads, c.pemReadsAtMost) << c.name;
    }
}

// dbcert_read_x509 must stop right after each certificate, whatever its form, so repeated calls
// walk the file one certificate at a time.
TEST(DbcertFiles, ReadX509LeavesFileAfterEachCertificate)
{
    CertPtr a = leafCert("SM.a"), b = leafCert("SM.b");
    // DER, base64 and DER again in one file: each read takes exactly one.
    const std::string path = writeFile("mixed.bin", toDer(a.get()) + toBase64(b.get()) + toDer(a.get()));
    FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int count = 0;
    while (X509 *x = dbcert_read_x509(f)) {
        ++count;
        X509_free(x);
    }
    EXPECT_EQ(count, 3);
    // The position after the last, failed read must be the file's end, so no certificate was
    // skipped and the loop ended only because the data ran out.
    const long end = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(end, std::ftell(f));
    std::fclose(f);
}

// A stream whose first certificate is PEM is read only as PEM, so the trailing DER certificate is
// left in the BIO.
TEST(DbcertFiles, StreamKeepsTheFirstFormatAndItsPosition)
{
    CertPtr a = leafCert("SM.a"), b = leafCert("SM.b");
    const std::string bytes = toPem(a.get()) + toPem(b.get()) + toDer(a.get());
    BIO *mem = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    ListGuard g;
    ASSERT_NE(dbcert_add_stream(g.list, mem), nullptr);
    EXPECT_EQ(dbcert_count(g.list), 2);
    // The DER form is still unread in the stream.
    EXPECT_EQ(BIO_pending(mem), static_cast<int>(toDer(a.get()).size()));
    BIO_free(mem);

    ListGuard bundle;
    const std::string path = writeFile("bundle.der", toDer(a.get()) + toDer(b.get()));
    // A bundle file of two back-to-back DER certificates yields both.
    ASSERT_NE(dbcert_add_bundle_file(bundle.list, path.c_str()), nullptr);
    EXPECT_EQ(dbcert_count(bundle.list), 2);
    int consumed = 0;
    // Without a list only the first certificate is taken, and consumed reports how many bytes it
    // used, here the first PEM block's length.
    dbcert *n = dbcert_add_memory(nullptr, reinterpret_cast<const unsigned char *>(bytes.data()),
                                  static_cast<int>(bytes.size()), &consumed);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(consumed, static_cast<int>(toPem(a.get()).size()));
    dbcert_free(n);
    const std::string b64 = toBase64(b.get());
    n = dbcert_add_base64(nullptr, b64.c_str());
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(dbcert_get_cn(n), "SM.b");
    dbcert_free(n);
}

TEST(DbcertFields, AgreeWithTheOpensslTool)
{
    CertPtr cert = leafCert("SM.unit.example");
    const std::string path = writeFile("agree.pem", toPem(cert.get()));
    dbcert *node = dbcert_add_file(nullptr, path.c_str());
    ASSERT_NE(node, nullptr);
    const std::string tool = "openssl x509 -noout -in '" + path + "' ";
    // shell returns the command's standard output; the tool prints a label before the
    // colon-separated fingerprint, so only containment is checked.
    std::string fp = shell(tool + "-fingerprint -sha1");
    std::string hex;
    // Writes the 20-byte SHA-1 thumbprint as uppercase hex pairs joined by colons, the tool's
    // layout, e.g. "0A:1B:...", with no colon after the 20th pair.
    for (int i = 0; i < 20; ++i) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", node->thumbprint[i]);
        hex += std::string(two) + (i < 19 ? ":" : "");
    }
    EXPECT_NE(fp.find(hex), std::string::npos) << fp;
    fp = shell(tool + "-fingerprint -md5");
    char md5hex[4];
    // Only the first MD5 byte is compared, right after the '=' that ends the tool's label.
    std::snprintf(md5hex, sizeof md5hex, "%02X", node->fingerprint[0]);
    EXPECT_NE(fp.find(std::string("=") + md5hex), std::string::npos);
    EXPECT_EQ(shell(tool + "-serial"), "serial=0102030405060708\n");
    EXPECT_EQ(dbcert_get_serial(node), 0x0102030405060708ull);
    EXPECT_EQ(shell(tool + "-subject -nameopt RFC2253"), "subject=" + std::string(dbcert_get_subject(node)) + "\n");
    EXPECT_EQ(shell(tool + "-issuer -nameopt RFC2253"), "issuer=" + std::string(dbcert_get_issuer(node)) + "\n");
    // The subject's dnQualifier must read the same as the text the library makes of the key id.
    EXPECT_STREQ(dbcert_get_dn_qualifier(node), dbcert_get_key_id_text(node));
    EXPECT_STREQ(dbcert_get_issuer_cn(node), "SM.unit.example");
    EXPECT_STREQ(dbcert_get_digest(node), "sha256");
    // X.509 version numbers are zero-based, so 2 is a v3 certificate.
    EXPECT_EQ(dbcert_get_version(node), 2);
    // -1 stands for no path length, as on a leaf whose basicConstraints has none.
    EXPECT_EQ(dbcert_get_path_length(node), -1);
    EXPECT_STREQ(dbcert_get_key_usage(node), "digitalSignature,keyEncipherment");
    // The certificate id is the SHA-1 of the TBS bytes as stored.
    unsigned char *tbsDer = nullptr;
    // i2d_re_X509_tbs encodes the to-be-signed part, whose SHA-1 must equal the node's cert_id.
    const int tbsLen = i2d_re_X509_tbs(cert.get(), &tbsDer);
    unsigned char md[20];
    unsigned int mdLen = 0;
    EVP_Digest(tbsDer, static_cast<size_t>(tbsLen), md, &mdLen, EVP_sha1(), nullptr);
    OPENSSL_free(tbsDer);
    EXPECT_EQ(std::memcmp(md, node->cert_id, 20), 0);
    dbcert_free(node);
}

TEST(DbcertFields, SerialsVersionsAndIssuerWithoutCommonName)
{
    // Serial bytes, sign and the 64-bit value the node must report.
    struct Case {
        std::string bytes;
        bool negative;
        uint64_t serial;
    } cases[] = {
        {std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9), false, UINT64_MAX},
        {std::string("\x05", 1), true, UINT64_MAX},
        {std::string("\x80\x00\x00\x00\x00\x00\x00\x00", 8), false, 9223372036854775808ull},
        {std::string(), false, 0},
    };
    for (const Case &c : cases) {
        CertTemplate tmpl;
        tmpl.serialBytes = c.bytes;
        tmpl.negativeSerial = c.negative;
        // With the template version set to -1 the node must report version 0, no path length and
        // no key usage.
        tmpl.version = -1;
        tmpl.subject = {{"O", "NoName", V_ASN1_PRINTABLESTRING}};
        CertPtr cert = build(tmpl, key(0), nullptr, nullptr);
        dbcert *node = nodeOf(cert.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(dbcert_get_serial(node), c.serial);
        EXPECT_EQ(dbcert_get_version(node), 0);
        EXPECT_EQ(dbcert_get_path_length(node), -1);
        EXPECT_EQ(dbcert_get_key_usage(node), nullptr);
        // The issuer has only an O part, so the issuer CN falls back to the whole issuer text.
        EXPECT_STREQ(dbcert_get_issuer_cn(node), dbcert_get_issuer(node));
        dbcert_free(node);
    }
    // A serial longer than 8 bytes keeps its true value as text.
    CertTemplate tmpl;
    // 0x01 followed by eight zero bytes is 2^64 = 18446744073709551616, one more than UINT64_MAX,
    // so only the text keeps it; the caller frees the text.
    tmpl.serialBytes = std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00", 9);
    CertPtr big = build(tmpl, key(0), nullptr, nullptr);
    dbcert *node = nodeOf(big.get());
    char *text = dbcert_serial_text(node);
    EXPECT_STREQ(text, "18446744073709551616");
    std::free(text);
    dbcert_free(node);
}

TEST(DbcertFields, ValidityTexts)
{
    // notBefore as written in the certificate, whether it is GeneralizedTime, and the expected
    // text.
    struct Case {
        std::string asn1;
        bool generalized;
        const char *text; // NULL: refused
    } cases[] = {
        {"991231235959Z", false, "1999-12-31T23:59:59+00:00"},
        {"491231235959Z", false, "2049-12-31T23:59:59+00:00"},
        {"205001010000+0130", true, "2050-01-01T00:00:00+01:30"},
        {"20500101000000.25-0130", true, "2050-01-01T00:00:00-01:30"},
        {"9912312359XXZ", false, nullptr},
        {"991331235959Z", false, nullptr},
        {"20500101000000+01", true, nullptr},
    };
    for (const Case &c : cases) {
        CertTemplate tmpl;
        tmpl.notBefore = c.asn1;
        tmpl.notBeforeGeneralized = c.generalized;
        CertPtr cert = build(tmpl, key(0), nullptr, nullptr);
        dbcert *node = nodeOf(cert.get());
        ASSERT_NE(node, nullptr) << c.asn1;
        if (c.text != nullptr)
            EXPECT_STREQ(dbcert_get_not_before(node), c.text) << c.asn1;
        else
            EXPECT_EQ(dbcert_get_not_before(node), nullptr) << c.asn1;
        // nb starts as "untouched" to show that a refused notBefore leaves the buffer as it was.
        char nb[DBCERT_VALIDITY_BUFFER_SIZE] = "untouched";
        char na[DBCERT_VALIDITY_BUFFER_SIZE] = "";
        // dbcert_get_validity returns 0 even when notBefore is refused; notAfter is still written.
        EXPECT_EQ(dbcert_get_validity(node, nb, na), 0);
        EXPECT_STREQ(na, "2035-01-01T00:00:00+00:00");
        if (c.text == nullptr) {
            EXPECT_STREQ(nb, "untouched");
        }
        dbcert_free(node);
    }
}

TEST(DbcertFields, KeyUsageTextsAndCapabilities)
{
    CertPtr leaf = leafCert("SM.a");
    CertTemplate caTmpl;
    caTmpl.subject = smpteSubject(".root");
    // A CA certificate with path length 1, self-signed with key 0.
    caTmpl.extensions = caExtensions(1, true);
    CertPtr ca = build(caTmpl, key(0), nullptr, nullptr);
    CertTemplate bare;
    bare.subject = smpteSubject("SM.bare");
    bare.extensions = {{"basicConstraints", "critical,CA:FALSE"}};
    CertPtr noUsage = build(bare, key(0), nullptr, nullptr);

    dbcert *l = nodeOf(leaf.get());
    dbcert *c = nodeOf(ca.get());
    dbcert *n = nodeOf(noUsage.get());
    char buf[DBCERT_KEY_USAGE_TEXT_SIZE];
    // The return is the number of items in the text, the CA item included, not its length.
    EXPECT_EQ(dbcert_key_usage_text(l, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "Digital Signature, Key Encipherment");
    EXPECT_EQ(dbcert_key_usage_text(c, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "CA, Certificate Signature, CRL Signature");
    EXPECT_STREQ(dbcert_get_key_usage(c), "keyCertSign,cRLSign");
    EXPECT_EQ(dbcert_get_path_length(c), 1);
    char small[6];
    // A six-byte buffer holds "CA, C" and its terminator, yet the return is still the full item
    // count 3.
    EXPECT_EQ(dbcert_key_usage_text(c, small, sizeof small), 3);
    EXPECT_STREQ(small, "CA, C");
    dbcert *empty = dbcert_new();
    // A node with no certificate gives -1 and an empty string in the buffer.
    EXPECT_EQ(dbcert_key_usage_text(empty, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");

    EXPECT_EQ(dbcert_can_sign_certificates(c), 1);
    EXPECT_EQ(dbcert_can_sign_certificates(l), 0);
    EXPECT_EQ(dbcert_can_sign(l), 1);
    EXPECT_EQ(dbcert_can_encrypt(l), 1);
    // No keyUsage extension means no capability (not "every usage").
    EXPECT_EQ(dbcert_can_sign(n), 0);
    EXPECT_EQ(dbcert_can_encrypt(n), 0);
    EXPECT_EQ(dbcert_get_key_usage(n), nullptr);
    EXPECT_EQ(dbcert_can_sign(empty), 0);
    for (dbcert *x : {l, c, n, empty})
        dbcert_free(x);
}

// Certificates the openssl tool writes with one malformed extension: the key
// usage is still what the tool shows, and the checks find no usage fault.
TEST(DbcertFields, KeyUsageSurvivesAnotherMalformedExtension)
{
    struct Case {
        const char *name;
        const char *extensions;
        const char *toolShows;
        const char *keywords;
        const char *display;
        int canSignCertificates, canSign, canEncrypt;
        // Expected codes, in order, among usageCodes only; other findings are ignored.
        std::vector<int> findings; // among the usage and path-length codes
    } cases[] = {
        {"bad_san",
         "basicConstraints = critical,CA:FALSE\n2.5.29.17 = DER:3003820561\n"
         "keyUsage = digitalSignature,keyEncipherment\n",
         "Digital Signature, Key Encipherment",
         "digitalSignature,keyEncipherment",
         "Digital Signature, Key Encipherment",
         0,
         1,
         1,
         {}},
        {"negative_pathlen",
         "basicConstraints = critical,CA:TRUE,pathlen:-1\nkeyUsage = keyCertSign,cRLSign\n",
         "Certificate Sign, CRL Sign",
         "keyCertSign,cRLSign",
         "CA, Certificate Signature, CRL Signature",
         1,
         0,
         0,
         {DBCHECK_CERT_INVALID_PATH_LEN}},
    };
    // Only these codes are compared, so findings about unrelated parts of the test certificates
    // cannot break the cases.
    const std::vector<int> usageCodes = {DBCHECK_CERT_MISSING_KEY_USAGE,
                                         DBCHECK_CERT_INVALID_PATH_LEN,
                                         DBCHECK_CERT_UNEXPECTED_USAGE_KEYCERTSIGN,
                                         DBCHECK_CERT_MISSING_USAGE_KEYCERTSIGN,
                                         DBCHECK_CERT_MISSING_USAGE_DIGITALSIGNATURE,
                                         DBCHECK_CERT_MISSING_USAGE_KEYENCIPHERMENT,
                                         DBCHECK_CERT_UNEXPECTED_CA_KUSAGE};
    dbcheck_list *results = dbcheck_list_new();
    for (const Case &c : cases) {
        const std::string config = writeFile(std::string(c.name) + ".cnf",
                                             "[req]\ndistinguished_name = dn\nx509_extensions = ext\nprompt = no\n"
                                             "string_mask = nombstr\n[dn]\nO = Example Org\nCN = SM.unit\n[ext]\n"
                                                 + std::string(c.extensions));
        const std::string path = workDir() + "/" + c.name + ".pem";
        int status = 0;
        // Makes a self-signed certificate from key 0's file with the case's extensions; 2>&1 folds
        // errors into the captured output, and status must be 0.
        shell("openssl req -x509 -new -key '" + keyPath(0) + "' -config '" + config + "' -days 3650 -sha256 -out '"
                  + path + "' 2>&1",
              &status);
        ASSERT_EQ(status, 0) << c.name;
        // The tool's own keyUsage display is the reference the library's values are checked
        // against.
        EXPECT_NE(shell("openssl x509 -noout -ext keyUsage -in '" + path + "'").find(c.toolShows), std::string::npos)
            << c.name;
        dbcert *node = dbcert_add_file(nullptr, path.c_str());
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_STREQ(dbcert_get_key_usage(node), c.keywords) << c.name;
        char text[DBCERT_KEY_USAGE_TEXT_SIZE];
        dbcert_key_usage_text(node, text, sizeof text);
        EXPECT_STREQ(text, c.display) << c.name;
        EXPECT_EQ(dbcert_can_sign_certificates(node), c.canSignCertificates) << c.name;
        EXPECT_EQ(dbcert_can_sign(node), c.canSign) << c.name;
        EXPECT_EQ(dbcert_can_encrypt(node), c.canEncrypt) << c.name;
        // The certificate is checked under the SMPTE flavour, with findings collected into the
        // shared results list.
        dbcert_check(node, DBCERT_FLAVOUR_SMPTE, 1, results, 0);
        std::vector<int> found;
        for (int code : codes(results))
            if (std::find(usageCodes.begin(), usageCodes.end(), code) != usageCodes.end())
                found.push_back(code);
        EXPECT_EQ(found, c.findings) << c.name;
        dbcert_free(node);
    }
    dbcheck_list_free(results);
}

// Name values come back as UTF-8, and a name part holding a zero byte makes the whole fill fail.
TEST(DbcertFields, NamePartsAreUtf8AndZeroBytesAreRefused)
{
    CertTemplate tmpl;
    tmpl.subject = {{"CN", "SM.caf\xc3\xa9", V_ASN1_UTF8STRING}, {"O", "Org, Inc+", V_ASN1_PRINTABLESTRING}};
    CertPtr cert = build(tmpl, key(0), nullptr, nullptr);
    dbcert *node = nodeOf(cert.get());
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(dbcert_get_cn(node), "SM.caf\xc3\xa9");
    // In the subject text, commas and plus signs inside a value are escaped with a backslash.
    EXPECT_NE(std::string(dbcert_get_subject(node)).find(",O=Org\\, Inc\\+,CN=SM.caf\xc3\xa9"), std::string::npos)
        << dbcert_get_subject(node);
    // A filled node stays as it was when a refill is refused.
    CertTemplate bad;
    // A nine-byte CN with a zero byte in the middle.
    bad.subject = {{"CN", std::string("SM.a\0evil", 9), V_ASN1_UTF8STRING}};
    CertPtr evil = build(bad, key(0), nullptr, nullptr);
    EXPECT_EQ(dbcert_fill(node, evil.get()), -1);
    EXPECT_STREQ(dbcert_get_cn(node), "SM.caf\xc3\xa9");
    // A refused fill keeps the node's old X509 as well as its texts.
    EXPECT_EQ(node->x509 != evil.get(), true);
    dbcert_free(node);
}

TEST(DbcertFiles, FolderSearchCountsCertificateFilesOnce)
{
    const std::string root = workDir() + "/folder";
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/sub").c_str(), 0755);
    const std::string pem = toPem(leafCert("SM.dir").get());
    // Five files with differing names and extensions, plus one in a subfolder; the walk counts
    // three of them.
    for (const char *name : {"folder/a.PEM", "folder/b.crt", "folder/.hidden.pem", "folder/c.txt", "folder/sub/d.pem"})
        writeFile(name, pem);
    // A link back to the top must not make the walk go round.
    ::symlink(root.c_str(), (root + "/sub/loop").c_str());
    ListGuard g;
    EXPECT_EQ(dbcert_add_directory(g.list, root.c_str()), 3);
    EXPECT_EQ(dbcert_count(g.list), 3);
    // A missing folder gives -1 and leaves the list unchanged.
    EXPECT_EQ(dbcert_add_directory(g.list, (root + "/missing").c_str()), -1);
    // Without a list nothing is read (the nodes would have no owner).
    EXPECT_EQ(dbcert_add_directory(nullptr, root.c_str()), -1);
    EXPECT_EQ(dbcert_count(g.list), 3);
}

TEST(DbcertRsa, PublicKeyOperationsMatchThePrivateKey)
{
    // key 2 is used because its 256-byte results mean a 2048-bit modulus.
    CertPtr cert = leafCert("SM.rsa", 2);
    dbcert *node = nodeOf(cert.get());
    const unsigned char msg[] = "sixteen byte key";
    unsigned char out[DBCERT_MAX_RSA_BYTES];
    unsigned char back[DBCERT_MAX_RSA_BYTES];
    for (int padding : {RSA_PKCS1_PADDING, RSA_PKCS1_OAEP_PADDING}) {
        const int n = padding == RSA_PKCS1_PADDING ? dbcert_public_encrypt(node, 16, msg, out)
                                                   : dbcert_public_encrypt_oaep(node, 16, msg, out);
        // RSA output is as long as the modulus, 256 bytes here, for either padding.
        ASSERT_EQ(n, 256);
        // Decrypts with the matching private key and the same padding to prove the public-key
        // result.
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key(2), nullptr);
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, padding);
        size_t len = sizeof back;
        ASSERT_EQ(EVP_PKEY_decrypt(ctx, back, &len, out, static_cast<size_t>(n)), 1);
        EVP_PKEY_CTX_free(ctx);
        EXPECT_EQ(len, 16u);
        EXPECT_EQ(std::memcmp(back, msg, 16), 0);
    }
    // Signature recovery of a raw PKCS#1 block made with the private key.
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key(2), nullptr);
    EVP_PKEY_sign_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    size_t sigLen = sizeof out;
    ASSERT_EQ(EVP_PKEY_sign(ctx, out, &sigLen, msg, 16), 1);
    EVP_PKEY_CTX_free(ctx);
    EXPECT_EQ(dbcert_public_decrypt(node, static_cast<int>(sigLen), out, back), 16);
    EXPECT_EQ(std::memcmp(back, msg, 16), 0);
    // Flipping one bit breaks the padding, so both recovery forms must return -1.
    out[5] ^= 1;
    EXPECT_EQ(dbcert_public_decrypt(node, static_cast<int>(sigLen), out, back), -1);
    EXPECT_EQ(dbcert_public_decrypt_oaep(node, static_cast<int>(sigLen), out, back), -1);
    dbcert *empty = dbcert_new();
    // A node without a certificate has no key, so encryption returns -1.
    EXPECT_EQ(dbcert_public_encrypt(empty, 16, msg, out), -1);
    dbcert_free(empty);
    dbcert_free(node);
}

} // namespace

// An issuer is found by the three texts the library writes of its name and,
// failing those, by any text of the same name in RFC 4514 (or RFC 2253) form,
// compared as X.509 compares names: the same RDNs in the same order with the
// same attribute types, string values equal after folding letter case and
// blanks.
TEST(DbcertSearch, IssuerNamesMatchByTheirTextsOrByMeaning)
{
    CertTemplate tmpl;
    tmpl.subject = {{"O", "Example Org", V_ASN1_PRINTABLESTRING},
                    {"OU", "Unit", V_ASN1_PRINTABLESTRING},
                    {"CN", ".mid", V_ASN1_UTF8STRING},
                    {"dnQualifier", "x+y/zQ==", V_ASN1_PRINTABLESTRING}};
    tmpl.dnQualifierFromKey = false;
    ListGuard pool;
    // The built certificate is handed over with release(), and the pool list owns the node.
    dbcert *node = dbcert_add_x509(pool.list, build(tmpl, key(0), nullptr, nullptr).release());
    ASSERT_NE(node, nullptr);
    // The builder's default serial, the one each search must give with the name text.
    const uint64_t serial = 0x0102030405060708ull;
    // Two further texts of the issuer name; the first is freed with std::free and the second with
    // OPENSSL_free.
    char *forward = dbcert_name_text_forward(X509_get_issuer_name(node->x509));
    char *oneline = X509_NAME_oneline(X509_get_issuer_name(node->x509), nullptr, 0);
    // The name in reverse RDN order with ", " separators and the '+' escaped; it is 54 characters
    // long.
    const std::string usual = "dnQualifier=x\\+y/zQ==, CN=.mid, OU=Unit, O=Example Org";
    // The usual text with blanks after its first comma, to a length.
    auto padded = [&usual](size_t length) {
        std::string text = usual;
        return text.insert(text.find(',') + 1, std::string(length - usual.size(), ' '));
    };
    struct Case {
        std::string text;
        bool found;
    };
    const Case cases[] = {
        {dbcert_get_issuer(node), true},
        {oneline, true},
        {forward, true},
        {usual, true},
        {"dnqualifier=x\\+y/zQ==,cn=.mid,ou=Unit,o=Example Org", true},
        {"2.5.4.46=x\\2By\\2FzQ\\3D\\3D,OID.2.5.4.3=.mid,2.5.4.11=Unit,organizationName=Example Org", true},
        {"dnQualifier=#1308782B792F7A513D3D,CN=#0C042E6D6964,OU=Unit,O=Example Org", true},
        {"dnQualifier=\"x+y/zQ==\"; CN=.MID; OU=unit; O=  Example   ORG  ", true},
        {"O=Example Org, OU=Unit, CN=.mid, dnQualifier=x\\+y/zQ==", true}, // certificate order
        {padded(257), true},                            // blanks between RDNs are no part of the name
        {padded(4097), false},                          // longer than any text of a name of 256 characters: not read
        {"\n  " + usual + std::string(257, ' '), true}, // blanks around a name are layout
        {"dnQualifier=x\\+y/zQ==, CN=.other, OU=Unit, O=Example Org", false},
        {"CN=.mid, OU=Unit, O=Example Org", false},
        {"dnQualifier=x\\+y/zQ==, CN=.mid, O=Example Org, OU=Unit", false},
        {"dnQualifier=x\\+y/zQ==+CN=.mid, OU=Unit, O=Example Org", false},
        {"dnQualifier=#0C08782B792F7A513D3D00, CN=.mid, OU=Unit, O=Example Org", false},
        {"nosuchtype=x, CN=.mid, OU=Unit, O=Example Org", false},
        {"dnQualifier, CN=.mid", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dbcert_find_issuer_serial(pool.list, c.text.c_str(), serial, nullptr), c.found ? node : nullptr);
    }
    // The serial must match too: the same name with serial + 1 finds nothing.
    EXPECT_EQ(dbcert_find_issuer_serial(pool.list, usual.c_str(), serial + 1, nullptr), nullptr);
    std::free(forward);
    OPENSSL_free(oneline);
}

// A node without a certificate is found by the issuer text it keeps, within
// the blanks around it, when the name the text stands for has at most 256
// characters, as for a certificate's name: the name the text reads as,
// without its escapes, or a text that reads as no name.
TEST(DbcertSearch, ANodeWithoutACertificateIsFoundByItsTextOfANameOf256CharactersAtMost)
{
    // 100 copies of a\, make 300 characters of text that read as 200 characters of name.
    std::string commas;
    for (int i = 0; i < 100; ++i)
        commas += "a\\,";
    const struct {
        const char *name;
        std::string text;
        bool found;
    } cases[] = {
        {"256 characters", "CN=" + std::string(253, 'x'), true},
        {"257 characters", "CN=" + std::string(254, 'x'), false},
        {"300 characters", "CN=" + std::string(297, 'x'), false},
        {"256 characters in 356 with 100 escaped commas", "CN=" + commas + std::string(53, 'x'), true},
        {"257 characters in 357 with 100 escaped commas", "CN=" + commas + std::string(54, 'x'), false},
        {"no name, 256 characters", std::string(256, 'y'), true},
        {"no name, 257 characters", std::string(257, 'y'), false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        ListGuard pool;
        dbcert *node = dbcert_new();
        // The node is built by hand: an issuer text copied with strdup and serial 7, appended
        // without a certificate.
        node->issuer = strdup(t.text.c_str());
        node->serial = 7;
        dbcert_append(pool.list, node);
        EXPECT_EQ(dbcert_find_issuer_serial(pool.list, t.text.c_str(), 7, nullptr), t.found ? node : nullptr);
        // A blank before and a newline after the text must give the same result as the bare text.
        EXPECT_EQ(dbcert_find_issuer_serial(pool.list, (" " + t.text + "\n").c_str(), 7, nullptr),
                  t.found ? node : nullptr);
    }
}
