#include <zovadu/dbkey.h>
#include <zovadu/dci.h>

#include "cert_builder.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace certtest;

namespace {

constexpr int kKey = 3;

std::string tool(const std::string &args)
{
    int status = 0;
    const std::string out = shell("openssl " + args + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << args;
    return out;
}

// The key made once by the library for every test that needs a generated one.
dbkey *generatedKey()
{
    struct Holder {
        dbkey *key = dbkey_new();
        Holder() { EXPECT_EQ(dbkey_generate(key), 0); }
        ~Holder() { dbkey_free(key); }
    };
    static Holder holder;
    return holder.key;
}

// The public half of the shared key as a "PUBLIC KEY" file.
std::string publicKeyFile()
{
    const std::string path = workDir() + "/k_pub.pem";
    tool("pkey -in '" + keyPath(kKey) + "' -pubout -out '" + path + "'");
    return path;
}

std::string thumbprintOf(const std::string &path, const char *pass = nullptr, int *format = nullptr)
{
    dbkey *k = dbkey_load_path(nullptr, path.c_str(), pass);
    if (k == nullptr)
        return "(none)";
    if (format != nullptr)
        *format = dbkey_get_format(k);
    const std::string t = dbkey_get_thumbprint(k);
    dbkey_free(k);
    return t;
}

TEST(DbkeyFormats, ToolMadeFilesLoadWithTheirFormatNumber)
{
    dci_init();
    const std::string src = keyPath(kKey);
    const std::string d = workDir() + "/k_";
    tool("pkey -in '" + src + "' -out '" + d + "pkcs8.pem'");
    tool("pkcs8 -topk8 -nocrypt -in '" + src + "' -outform DER -out '" + d + "pkcs8.der'");
    tool("rsa -in '" + src + "' -RSAPublicKey_out -out '" + d + "rsapub.pem'");
    tool("rsa -in '" + src + "' -RSAPublicKey_out -outform DER -out '" + d + "rsapub.der'");
    tool("pkey -in '" + src + "' -pubout -out '" + d + "pub.pem'");
    tool("rsa -in '" + src + "' -traditional -outform DER -out '" + d + "pkcs1.der'");
    tool("base64 -in '" + d + "pkcs1.der' -out '" + d + "pkcs1.b64'");
    tool("rsa -in '" + src + "' -des3 -passout pass:secret -out '" + d + "des3.pem'");
    tool("req -new -x509 -key '" + src + "' -subj /CN=SM.p12 -days 2 -out '" + d + "cert.pem'");
    tool("pkcs12 -export -in '" + d + "cert.pem' -inkey '" + src + "' -passout pass: -out '" + d + "empty.p12'");
    tool("pkcs12 -export -legacy -in '" + d + "cert.pem' -inkey '" + src + "' -passout pass: -out '" + d
         + "legacy.p12'");
    tool("pkcs12 -export -in '" + d + "cert.pem' -inkey '" + src + "' -passout pass:pw -out '" + d + "pw.p12'");
    tool("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" + d + "ec.pem'");
    writeFile("k_certkey.pem", readFile(d + "cert.pem") + readFile(src));

    const std::string expected = thumbprintOf(src);
    ASSERT_NE(expected, "(none)");
    struct Case {
        const char *file;
        const char *pass;
        int format; // -1: refused
    } cases[] = {
        {"pkcs8.pem", nullptr, DBKEY_FORMAT_PEM},
        {"pkcs8.der", nullptr, DBKEY_FORMAT_PKCS8_DER},
        {"rsapub.pem", nullptr, DBKEY_FORMAT_PEM},
        {"rsapub.der", nullptr, DBKEY_FORMAT_DER},
        {"pub.pem", nullptr, DBKEY_FORMAT_PEM},
        {"pkcs1.der", nullptr, DBKEY_FORMAT_DER},
        {"pkcs1.b64", nullptr, DBKEY_FORMAT_BASE64_DER},
        {"des3.pem", "secret", DBKEY_FORMAT_PEM},
        {"des3.pem", nullptr, -1},
        {"des3.pem", "wrong", -1},
        {"empty.p12", nullptr, DBKEY_FORMAT_PKCS12},
        {"legacy.p12", nullptr, DBKEY_FORMAT_PKCS12},
        {"pw.p12", "pw", DBKEY_FORMAT_PKCS12},
        {"pw.p12", nullptr, -1},
        {"certkey.pem", nullptr, DBKEY_FORMAT_PEM},
        {"ec.pem", nullptr, -1},
        {"cert.pem", nullptr, -1},
    };
    for (const Case &c : cases) {
        int format = -1;
        const std::string t = thumbprintOf(d + c.file, c.pass, &format);
        if (c.format < 0) {
            EXPECT_EQ(t, "(none)") << c.file;
        } else {
            EXPECT_EQ(t, expected) << c.file;
            EXPECT_EQ(format, c.format) << c.file;
        }
    }
    int format = -1;
    EXPECT_EQ(thumbprintOf(src, nullptr, &format), expected);
    EXPECT_EQ(format, DBKEY_FORMAT_PEM);

    // A key at a file position: the position ends right after it, and is
    // restored when nothing is found.
    const std::string twice = writeFile("k_twice.der", readFile(d + "pkcs1.der") + readFile(d + "rsapub.der"));
    FILE *f = std::fopen(twice.c_str(), "rb");
    dbkey *k = dbkey_load_file(nullptr, f, nullptr);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(std::ftell(f), static_cast<long>(readFile(d + "pkcs1.der").size()));
    ASSERT_EQ(dbkey_load_file(k, f, nullptr), k);
    EXPECT_EQ(dbkey_get_pkey(k) != nullptr, true);
    EXPECT_EQ(std::string(dbkey_get_thumbprint(k)), expected);
    const long end = std::ftell(f);
    EXPECT_EQ(dbkey_load_file(k, f, nullptr), nullptr);
    EXPECT_EQ(std::ftell(f), end);
    std::fclose(f);
    dbkey_free(k);

    const std::string pem = readFile(src);
    int consumed = 0;
    k = dbkey_load_text(nullptr, pem.c_str(), nullptr, &consumed);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(consumed, static_cast<int>(pem.size()));
    dbkey_free(k);
}

TEST(DbkeyGenerate, GeneratedKeyPassesTheToolAndIsWrittenPrivately)
{
    dbkey *key = generatedKey();
    ASSERT_NE(dbkey_get_pkey(key), nullptr);
    EXPECT_EQ(dbkey_get_format(key), DBKEY_FORMAT_GENERATED);
    EXPECT_EQ(EVP_PKEY_get_bits(dbkey_get_pkey(key)), 2048);
    const std::string path = workDir() + "/generated.pem";
    ASSERT_EQ(dbkey_save_path(key, path.c_str(), nullptr), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(readFile(path).find("-----BEGIN RSA PRIVATE KEY-----"), std::string::npos);
    EXPECT_NE(tool("rsa -check -noout -in '" + path + "'").find("RSA key ok"), std::string::npos);
    EXPECT_EQ(thumbprintOf(path), dbkey_get_thumbprint(key));

    // Encrypted PEM and the other forms read back.
    char *pem = nullptr;
    int len = 0;
    ASSERT_EQ(dbkey_export_pem(key, &pem, &len, "pass"), 0);
    const std::string enc(pem, static_cast<size_t>(len));
    std::free(pem);
    EXPECT_NE(enc.find("DES-EDE3-CBC"), std::string::npos);
    dbkey *back = dbkey_load_text(nullptr, enc.c_str(), "pass", nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(dbkey_get_thumbprint(back), dbkey_get_thumbprint(key));
    dbkey_free(back);
    for (int form : {DBKEY_SAVE_DER, DBKEY_SAVE_PKCS8_PEM, DBKEY_SAVE_PEM}) {
        const std::string p = workDir() + "/form" + std::to_string(form);
        FILE *f = std::fopen(p.c_str(), "wb");
        ASSERT_EQ(dbkey_save(key, f, nullptr, form), 0);
        std::fclose(f);
        EXPECT_EQ(thumbprintOf(p), dbkey_get_thumbprint(key)) << form;
    }
    unsigned char *der = nullptr;
    ASSERT_EQ(dbkey_get_der(key, &der, &len), 0);
    EXPECT_EQ(
        thumbprintOf(writeFile("getder.der", std::string(reinterpret_cast<char *>(der), static_cast<size_t>(len)))),
        dbkey_get_thumbprint(key));
    std::free(der);

    // A public key alone, or a full disk, is never reported as written.
    dbkey *pub = dbkey_from_pkey(nullptr, dbkey_get_pkey(key));
    ASSERT_NE(pub, nullptr);
    dbkey *onlyPublic = dbkey_load_path(nullptr, publicKeyFile().c_str(), nullptr);
    ASSERT_NE(onlyPublic, nullptr);
    FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dbkey_save(onlyPublic, full, nullptr, DBKEY_SAVE_PEM), -1);
    EXPECT_EQ(dbkey_save(key, full, nullptr, DBKEY_SAVE_PEM), -1);
    EXPECT_EQ(dbkey_save(key, full, nullptr, DBKEY_SAVE_DER), -1);
    testing::internal::GetCapturedStderr();
    std::fclose(full);
    EXPECT_EQ(dbkey_save_path(onlyPublic, (workDir() + "/pubsave.pem").c_str(), nullptr), -1);
    EXPECT_EQ(dbkey_get_der(onlyPublic, &der, &len), -1);
    dbkey_free(onlyPublic);
    dbkey_free(pub);
}

TEST(DbkeyRaw, PrimitivesAgreeWithPkeyutl)
{
    const std::string keyFile = keyPath(kKey);
    dbkey *key = dbkey_load_path(nullptr, keyFile.c_str(), nullptr);
    ASSERT_NE(key, nullptr);
    // A SHA-1 DigestInfo of 35 bytes.
    std::string digestInfo("\x30\x21\x30\x09\x06\x05\x2b\x0e\x03\x02\x1a\x05\x00\x04\x14", 15);
    digestInfo += std::string(20, '\x5a');
    unsigned char sig[DBKEY_MAX_RSA_BYTES];
    ASSERT_EQ(dbkey_private_encrypt(key, reinterpret_cast<const unsigned char *>(digestInfo.data()), 35, sig), 256);
    const std::string in = writeFile("digestinfo.bin", digestInfo);
    EXPECT_EQ(tool("pkeyutl -sign -inkey '" + keyFile + "' -pkeyopt rsa_padding_mode:pkcs1 -in '" + in + "'"),
              std::string(reinterpret_cast<char *>(sig), 256));
    unsigned char back[DBKEY_MAX_RSA_BYTES];
    EXPECT_EQ(dbkey_public_decrypt(key, sig, 256, back), 35);
    EXPECT_EQ(std::memcmp(back, digestInfo.data(), 35), 0);
    EXPECT_EQ(dbkey_private_encrypt_oaep(key, back, 35, sig), -1);
    EXPECT_EQ(dbkey_public_decrypt_oaep(key, sig, 256, back), -1);

    const std::string secret = writeFile("secret.bin", "0123456789abcdef");
    for (const char *mode : {"pkcs1", "oaep"}) {
        const std::string ct = tool("pkeyutl -encrypt -inkey '" + keyFile + "' -pkeyopt rsa_padding_mode:" + mode
                                    + " -in '" + secret + "'");
        ASSERT_EQ(ct.size(), 256u);
        std::string bad = ct;
        bad[0] = static_cast<char>(bad[0] ^ 0x40);
        const bool oaep = std::strcmp(mode, "oaep") == 0;
        auto decrypt = oaep ? dbkey_private_decrypt_oaep : dbkey_private_decrypt;
        EXPECT_EQ(decrypt(key, reinterpret_cast<const unsigned char *>(ct.data()), 256, back), 16) << mode;
        EXPECT_EQ(std::memcmp(back, "0123456789abcdef", 16), 0);
        EXPECT_EQ(decrypt(key, reinterpret_cast<const unsigned char *>(bad.data()), 256, back), -1) << mode;
        // And the other way: our encryption opens with the tool.
        auto encrypt = oaep ? dbkey_public_encrypt_oaep : dbkey_public_encrypt;
        ASSERT_EQ(encrypt(key, reinterpret_cast<const unsigned char *>("0123456789abcdef"), 16, sig), 256);
        const std::string ours = writeFile("ours.bin", std::string(reinterpret_cast<char *>(sig), 256));
        EXPECT_EQ(
            tool("pkeyutl -decrypt -inkey '" + keyFile + "' -pkeyopt rsa_padding_mode:" + mode + " -in '" + ours + "'"),
            "0123456789abcdef");
    }
    dbkey *pub = dbkey_load_path(nullptr, publicKeyFile().c_str(), nullptr);
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(dbkey_private_encrypt(pub, back, 35, sig), -1);
    dbkey_free(pub);
    dbkey_free(key);
}

TEST(DbkeyBundle, KeyWithItsCertificateAndChain)
{
    CertTemplate rootTmpl;
    rootTmpl.subject = smpteSubject(".root");
    rootTmpl.extensions = caExtensions(2, true);
    CertPtr root = build(rootTmpl, key(0), nullptr, nullptr);
    CertTemplate midTmpl;
    midTmpl.subject = smpteSubject(".mid");
    midTmpl.extensions = caExtensions(1, false);
    CertPtr mid = build(midTmpl, key(1), root.get(), key(0));
    CertTemplate leafTmpl;
    leafTmpl.subject = smpteSubject("SM.leaf");
    leafTmpl.extensions = leafExtensions();
    CertPtr leaf = build(leafTmpl, key(kKey), mid.get(), key(1));
    const std::string path =
        writeFile("bundle.pem", readFile(keyPath(kKey)) + toPem(mid.get()) + toPem(leaf.get()) + toPem(root.get()));
    dbcert_list *mine = dbcert_list_new(nullptr);
    dbcert_list *rest = dbcert_list_new(nullptr);
    dbkey *k = nullptr;
    EXPECT_EQ(dbcert_import_bundle(path.c_str(), &k, mine, rest, nullptr), 4);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(dbcert_count(mine), 1);
    EXPECT_STREQ(dbcert_get_cn(dbcert_next(mine, nullptr)), "SM.leaf");
    EXPECT_EQ(dbcert_count(rest), 2);
    dbkey_free(k);
    dbcert_list_clear(mine);
    dbcert_list_clear(rest);

    const std::string chain = writeFile("chain.pem", toPem(mid.get()) + toPem(root.get()));
    const std::string leafFile = writeFile("leaf.pem", toPem(leaf.get()));
    tool("pkcs12 -export -in '" + leafFile + "' -inkey '" + keyPath(kKey) + "' -certfile '" + chain
         + "' -passout pass: -out '" + workDir() + "/bundle.p12'");
    EXPECT_EQ(dbcert_import_bundle((workDir() + "/bundle.p12").c_str(), &k, mine, rest, nullptr), 4);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(dbkey_get_format(k), DBKEY_FORMAT_PKCS12);
    EXPECT_STREQ(dbcert_get_cn(dbcert_next(mine, nullptr)), "SM.leaf");
    EXPECT_EQ(dbcert_count(rest), 2);
    dbkey_free(k);
    // Without a key pointer the key is not counted; a missing file gives -1.
    dbcert_list_clear(mine);
    EXPECT_EQ(dbcert_import_bundle(path.c_str(), nullptr, mine, nullptr, nullptr), 1);
    EXPECT_EQ(dbcert_import_bundle((workDir() + "/none").c_str(), &k, mine, rest, nullptr), -1);
    dbcert_list_free(mine);
    dbcert_list_free(rest);
}

} // namespace
