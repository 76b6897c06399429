/*
 * Tests the key storage functions: making key files in plain and wrapped form, reading them back
 * (also through dci_load_key), the 32-byte file layout of a 16-byte header and the 16 key bytes,
 * the file mode, and the warnings and errors they print. Each test gets a fresh key folder under a
 * temporary directory, and the folder and wrapping key are set before it and reset after, since
 * both are global state of the library. Small helpers read a file whole, read a little-endian word
 * and build a header, so tests can check and forge files byte by byte. Most tests capture stdout
 * or stderr around a call and compare the message, and several check that refused ids, bad folders
 * and failed writes leave no file behind.
 */
#include <zovadu/dci.h>
#include <zovadu/key_storage.h>
#include "test_util.h"

#include "file_size_limit.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The wrapping key SetUp installs; the tests that change it flip one bit of a copy instead of
// editing this array.
const unsigned char kWrappingKey[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
// Handed to the openssl command as its key, so it must give the same bytes as kWrappingKey for the
// decryption test to pass; the stderr check in WrappedFilesNeedTheWrappingKey also makes sure this
// text never appears in a message.
const char kWrappingKeyHex[] = "00112233445566778899aabbccddeeff";
const unsigned char kKey[16] = {'c', 'o', 'n', 't', 'e', 'n', 't', '-', 'k', 'e', 'y', '-', '0', '0', '0', '1'};
// One key id in its bare and urn:uuid: forms; the tests show both reach the same file, which is
// named after the bare id.
const char kBare[] = "0f8d5b1e-7c2a-4d3b-9e6f-1a2b3c4d5e6f";
const char kUrn[] = "urn:uuid:0f8d5b1e-7c2a-4d3b-9e6f-1a2b3c4d5e6f";

// Gives an empty array when the file cannot be opened, so a missing file fails the size checks
// instead of stopping the test.
QByteArray readAll(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Reads four bytes at `at` as a little-endian word; the caller makes sure four bytes are there.
// The last byte is widened before the shift so a value of 0x80 or more is not shifted into the
// sign bit of an int. Example: bytes 05 20 05 30 give 0x30052005.
uint32_t le32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + at);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Builds a 16-byte file header for forged files: cookie, version and type as little-endian words
// at offsets 0, 4 and 8; the word at 12 stays zero because the array starts zeroed.
QByteArray header(uint32_t cookie, uint32_t version, uint32_t type)
{
    QByteArray b(16, '\0');
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<char>(cookie >> (8 * i));
        b[4 + i] = static_cast<char>(version >> (8 * i));
        b[8 + i] = static_cast<char>(type >> (8 * i));
    }
    return b;
}

class KeyStorage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash matters: path() appends a file name to m_dir directly.
        m_dir = m_tmp.path().toStdString() + "/keys/";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_dir)));
        ASSERT_EQ(key_storage_set_dir(m_dir.c_str()), 0);
        key_storage_set_wrapping_key(kWrappingKey);
    }
    // Resets the library's folder and wrapping key so a later test never writes into a deleted
    // temporary folder or finds this test's key.
    void TearDown() override
    {
        (void)key_storage_set_dir(nullptr);
        key_storage_set_wrapping_key(nullptr);
    }
    std::string path(const std::string &name) const { return m_dir + name; }
    // Hidden and system entries are listed too, so a leftover temporary file of the library shows
    // up in the comparisons.
    QStringList entries() const
    {
        return QDir(QString::fromStdString(m_dir))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    TempDir m_tmp;
    std::string m_dir;
};

TEST_F(KeyStorage, PlainAndWrappedFilesRoundTrip)
{
    const struct {
        int (*create)(const unsigned char *, const char *);
        uint32_t type;
    } forms[] = {{key_storage_create_plaintext, 0}, {key_storage_create_encrypted, 12}};
    for (const auto &form : forms) {
        ASSERT_EQ(form.create(kKey, kUrn), 0);
        const QByteArray file = readAll(path(kBare));
        // 16 header bytes and 16 key bytes.
        ASSERT_EQ(file.size(), 32);
        EXPECT_EQ(le32(file, 0), 0x30052005u);
        EXPECT_EQ(le32(file, 4), 1u);
        EXPECT_EQ(le32(file, 8), form.type);
        EXPECT_EQ(le32(file, 12), 0u);
        // The key bytes stand unchanged after the header only in the plain form.
        const bool plainKey = std::memcmp(file.constData() + 16, kKey, 16) == 0;
        EXPECT_EQ(plainKey, form.type == 0);

        struct stat st;
        ASSERT_EQ(::stat(path(kBare).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        EXPECT_EQ(key_storage_exists(kUrn), 1);
        unsigned char back[16] = {};
        ASSERT_EQ(key_storage_load(back, kUrn), 0);
        EXPECT_EQ(std::memcmp(back, kKey, 16), 0);
        // The buffer is cleared between the two loads so the check of dci_load_key cannot pass on
        // bytes left by key_storage_load.
        std::memset(back, 0, sizeof back);
        ASSERT_EQ(dci_load_key(back, kUrn), 0);
        EXPECT_EQ(std::memcmp(back, kKey, 16), 0);
        EXPECT_EQ(entries(), QStringList{kBare}); // no temporary file left behind
    }
}

TEST_F(KeyStorage, WrappedKeyDecryptsWithTheOpensslCommand)
{
    ASSERT_EQ(key_storage_create_encrypted(kKey, kUrn), 0);
    // The wrapped key is everything after the 16-byte header.
    const QByteArray wrapped = readAll(path(kBare)).mid(16);
    ASSERT_EQ(wrapped.size(), 16);
    const QString block = m_tmp.write("block.bin", wrapped);
    int status = 0;
    // Decrypting the 16 bytes as one AES-128-ECB block without padding must give the key, which
    // fixes the wrapping to exactly that cipher and mode.
    const std::string plain = commandOutput("openssl enc -d -aes-128-ecb -nopad -K " + std::string(kWrappingKeyHex)
                                                + " -in '" + block.toStdString() + "'",
                                            &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(plain, std::string(reinterpret_cast<const char *>(kKey), 16));
}

TEST_F(KeyStorage, WrappedFilesNeedTheWrappingKey)
{
    ASSERT_EQ(key_storage_create_encrypted(kKey, kUrn), 0);
    // The library's clean-up wipes the wrapping key.
    const bool wasInitialized = dci_is_initialized() == 1;
    dci_cleanup();
    // Restores the library's initialized state for the tests that follow; the wrapping key stays
    // wiped.
    if (wasInitialized)
        dci_init();
    unsigned char back[16] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(key_storage_load(back, kUrn), -1);
    const char other[] = "urn:uuid:11111111-2222-4333-8444-555555555555";
    EXPECT_EQ(key_storage_create_encrypted(kKey, other), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no wrapping key"), std::string::npos);
    EXPECT_EQ(err.find(kWrappingKeyHex), std::string::npos);
    EXPECT_EQ(key_storage_exists(other), 0);
    const unsigned char zero[16] = {};
    // A failed load leaves the output buffer as it was, here all zero.
    EXPECT_EQ(std::memcmp(back, zero, 16), 0);

    // A different wrapping key yields a different key, never the original.
    unsigned char otherKey[16];
    std::memcpy(otherKey, kWrappingKey, 16);
    otherKey[0] ^= 1;
    // The first key byte differs in its lowest bit; the load still returns 0 and gives other bytes
    // than the stored key.
    key_storage_set_wrapping_key(otherKey);
    ASSERT_EQ(key_storage_load(back, kUrn), 0);
    EXPECT_NE(std::memcmp(back, kKey, 16), 0);
}

TEST_F(KeyStorage, LegacyRawFilesAreRead)
{
    const QByteArray raw("RAW-KEY-16-BYTES");
    // A 16-byte file named after the full urn:uuid: id, without any header.
    m_tmp.write(QString("keys/") + kUrn, raw);
    ASSERT_EQ(key_storage_create_plaintext(kKey, kUrn), 0); // the raw file still wins
    unsigned char back[16];
    ASSERT_EQ(key_storage_load(back, kUrn), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(back), 16), raw);
    ASSERT_EQ(key_storage_load_plaintext(back, kUrn), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(back), 16), raw);

    // A bare id names both forms with one file: 16 bytes there is the raw form.
    m_tmp.write(QString("keys/") + kBare, raw);
    // This 16-byte file replaces the 32-byte one written above under the bare id.
    ASSERT_EQ(key_storage_load(back, kBare), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(back), 16), raw);
}

TEST_F(KeyStorage, BareIdNamesTheFileAfterItself)
{
    // A bare id is accepted for creating too, and the file takes that id as its name.
    ASSERT_EQ(key_storage_create_encrypted(kKey, kBare), 0);
    EXPECT_EQ(entries(), QStringList{kBare});
    unsigned char back[16];
    ASSERT_EQ(key_storage_load(back, kBare), 0);
    EXPECT_EQ(std::memcmp(back, kKey, 16), 0);
    ASSERT_EQ(key_storage_load(back, kUrn), 0);
    EXPECT_EQ(std::memcmp(back, kKey, 16), 0);
}

TEST_F(KeyStorage, BrokenFilesFailWithTheirMessage)
{
    // A valid plain header with only 4 key bytes: 20 bytes of a needed 32.
    QByteArray shortPlain = header(0x30052005u, 1, 0) + QByteArray("ABCD");
    const struct {
        QByteArray content;
        const char *message;
    } cases[] = {
        {QByteArray(), "Error: invalid key file cookie (0)\n"},
        {header(0x30052005u, 2, 0) + QByteArray(16, 'k'), "Error: incompatible key file version (2)\n"},
        {header(0x30052005u, 1, 5) + QByteArray(16, 'k'), "Error: unknown key file type (5)\n"},
        {header(0x12345678u, 1, 0) + QByteArray(16, 'k'), "Error: invalid key file cookie (12345678)\n"},
        {shortPlain, "is too short (20 of 32 bytes)"},
    };
    for (const auto &c : cases) {
        // Files are written under the bare name but loaded through the urn:uuid: id, which reaches
        // the same file.
        m_tmp.write(QString("keys/") + kBare, c.content);
        unsigned char back[16];
        // The 0x7e fill shows whether a failed load wrote any byte into the output.
        std::memset(back, 0x7e, sizeof back);
        testing::internal::CaptureStderr();
        EXPECT_EQ(key_storage_load(back, kUrn), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        for (unsigned char b : back)
            ASSERT_EQ(b, 0x7e); // output untouched
    }
    // A short raw file fails too instead of giving a partly filled key.
    m_tmp.write(QString("keys/") + kUrn, QByteArray("only-ten-b"));
    unsigned char back[16];
    testing::internal::CaptureStderr();
    EXPECT_EQ(key_storage_load_plaintext(back, kUrn), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too short"), std::string::npos);

    // Nothing there: a silent failure.
    const char missing[] = "urn:uuid:99999999-2222-4333-8444-555555555555";
    testing::internal::CaptureStderr();
    EXPECT_EQ(key_storage_load(back, missing), -1);
    // key_storage_load is silent on a missing file, while key_storage_load_plaintext below reports
    // it under its own function name.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(key_storage_exists(missing), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(key_storage_load_plaintext(back, missing), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("key_storage_load_plaintext"), std::string::npos);
}

TEST_F(KeyStorage, SecondCreateWarnsAndReplaces)
{
    const struct {
        int (*create)(const unsigned char *, const char *);
        const char *word;
    } forms[] = {{key_storage_create_plaintext, "truncate"}, {key_storage_create_encrypted, "overwrite"}};
    for (const auto &form : forms) {
        ASSERT_EQ(form.create(kKey, kUrn), 0);
        unsigned char second[16];
        std::memcpy(second, kKey, 16);
        // A key differing only in its last byte shows the second create really replaced the file.
        second[15] = 'X';
        testing::internal::CaptureStdout();
        ASSERT_EQ(form.create(second, kUrn), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Warning, the key file '" + path(kBare) + "' already exists - " + form.word + "\n");
        unsigned char back[16];
        ASSERT_EQ(key_storage_load(back, kUrn), 0);
        EXPECT_EQ(std::memcmp(back, second, 16), 0);
    }
}

TEST_F(KeyStorage, FailedWriteLeavesNoFile)
{
    // The final name is taken by a folder: the rename fails and the
    // temporary file is removed again.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path(kBare))));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(key_storage_create_plaintext(kKey, kUrn), -1);
    // The stdout text is only drained here; its content is not checked.
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("key_storage_create_plaintext: failed to create file '"
                                                          + path(kBare) + "'"),
              std::string::npos);
    // The folder stays and no temporary file is left beside it.
    EXPECT_EQ(entries(), QStringList{kBare});
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path(kBare))).isDir());

    // A folder that does not exist.
    ASSERT_EQ(key_storage_set_dir((m_dir + "missing/").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(key_storage_create_encrypted(kKey, kUrn), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("key_storage_create_encrypted: failed"), std::string::npos);

    // A short write: the file size limit stops the 32 bytes at 20.
    ASSERT_EQ(key_storage_set_dir(m_dir.c_str()), 0);
    const char other[] = "urn:uuid:11111111-2222-4333-8444-555555555555";
    int rc = 0;
    {
        // The limit is scoped so it is lifted before the checks below touch files.
        FileSizeLimit limit(20);
        ASSERT_TRUE(limit.active());
        rc = key_storage_create_plaintext(kKey, other); // its message goes to the console
    }
    EXPECT_EQ(rc, -1);
    // Only the folder made at the start of this test remains.
    EXPECT_EQ(entries(), QStringList{kBare}); // no partial key file, no temporary file
    EXPECT_EQ(key_storage_exists(other), 0);
}

// A key folder whose name holds a line break, an escape sequence, a
// right-to-left override and a quote: every message that names a key file
// shows those characters escaped, never raw on the console.
TEST_F(KeyStorage, MessagesShowPathsEscaped)
{
    const std::string dir = m_tmp.path().toStdString() + "/k\n\x1B[31m\xE2\x80\xAE'x/";
    const std::string shown = m_tmp.path().toStdString() + "/k\\n\\u001B[31m\\u202E\\'x/" + kBare;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    ASSERT_EQ(key_storage_set_dir(dir.c_str()), 0);
    const std::string file = dir + kBare;
    // True only when the whole byte array was written.
    auto writeFile = [&file](const QByteArray &bytes) {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    unsigned char back[16];
    struct Case {
        const char *name;
        std::function<void()> act;
        bool toStdout;
        std::string message;
    };
    // The cases run in order and each relies on what the one before left: the first finds the file
    // made just before the loop, the third clears the wrapping key that the fourth then lacks, and
    // the fifth removes the file the third made.
    const Case cases[] = {
        {"a second create", [] { ASSERT_EQ(key_storage_create_plaintext(kKey, kUrn), 0); }, true,
         "Warning, the key file '" + shown + "' already exists - truncate\n"},
        {"a short file",
         [&] {
             ASSERT_TRUE(writeFile(header(0x30052005u, 1, 0) + QByteArray(4, 'k')));
             EXPECT_EQ(key_storage_load(back, kUrn), -1);
         },
         false, "Error: key file '" + shown + "' is too short (20 of 32 bytes)\n"},
        {"no wrapping key to read",
         [&] {
             ASSERT_EQ(key_storage_create_encrypted(kKey, kUrn), 0);
             key_storage_set_wrapping_key(nullptr);
             EXPECT_EQ(key_storage_load(back, kUrn), -1);
         },
         false, "Error: no wrapping key set, cannot read '" + shown + "'\n"},
        {"no wrapping key to create", [] { EXPECT_EQ(key_storage_create_encrypted(kKey, kUrn), -1); }, false,
         "Error: key_storage_create_encrypted: no wrapping key set, cannot create '" + shown + "'\n"},
        {"a folder in the file's place",
         [&] {
             ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
             ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file)));
             EXPECT_EQ(key_storage_create_plaintext(kKey, kUrn), -1);
         },
         false, "key_storage_create_plaintext: failed to create file '" + shown + "'\n"},
    };
    ASSERT_EQ(key_storage_create_plaintext(kKey, kUrn), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        c.act();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // Only the second create's warning goes to stdout; every other message is compared from
        // stderr.
        EXPECT_EQ(c.toStdout ? out : err, c.message);
    }
}

TEST_F(KeyStorage, HostileKeyIdsNeverNameAFile)
{
    const std::string longTail(300, 'a');
    // Ids that climb out of the folder, absolute paths, empty or shortened uuids, one with a long
    // tail and an upper-case prefix; each must be refused by every function.
    const std::string hostile[] = {
        "../outside",
        "urn:uuid:../../outside",
        "urn:uuid:0f8d5b1e-7c2a-4d3b-9e6f-1a2b3c4d5e6f/../../outside",
        "0f8d5b1e-7c2a-4d3b-9e6f-1a2b3c4d5e6f/../outside",
        "/tmp/outside",
        "urn:uuid:",
        "",
        "urn:uuid:0f8d5b1e-7c2a-4d3b-9e6f-1a2b3c4d5e6",
        "urn:uuid:0f8d5b1e-7c2a-4d3b-9e6f-1a2b3c4d5e6f" + longTail,
        "URN:UUID:0f8d5b1e-7c2a-4d3b-9e6f-1a2b3c4d5e6f",
    };
    const QString parent = m_tmp.path();
    // The folder above the key folder is listed before and after, since an id with "../" would
    // land there.
    const QStringList before = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const std::string &id : hostile) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(key_storage_create_encrypted(kKey, id.c_str()), -1) << id;
        EXPECT_EQ(key_storage_create_plaintext(kKey, id.c_str()), -1) << id;
        unsigned char back[16];
        EXPECT_EQ(key_storage_load(back, id.c_str()), -1) << id;
        EXPECT_EQ(key_storage_load_plaintext(back, id.c_str()), -1) << id;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(key_storage_exists(id.c_str()), 0) << id;
    }
    EXPECT_EQ(key_storage_create_plaintext(kKey, nullptr), -1);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFileInfo::exists("/tmp/outside"));
}

TEST_F(KeyStorage, DirectoryLengthIsBounded)
{
    // Folders below the test's own whose key file paths are as long as the
    // bound and a character longer, whatever the temporary folder's length.
    const size_t keyName = std::strlen(kBare);
    // Room is needed for at least one 'd' in the folders built below; otherwise the test cannot
    // build them and stops here.
    ASSERT_LT(m_dir.size() + keyName + 2, size_t(KEY_STORAGE_MAX_PATH))
        << "the temporary folder's path is too long for a key file at all: " << m_dir;
    // Gives a folder below m_dir whose key file path is exactly keyPathLength long: m_dir, the 'd'
    // run, the slash and the bare id add up to it. Example: with m_dir of 40 characters and a
    // bound of 255, the run holds 178 'd's.
    const auto folderFor = [&](size_t keyPathLength) {
        return m_dir + std::string(keyPathLength - keyName - m_dir.size() - 1, 'd') + "/";
    };
    const std::string atBound = folderFor(KEY_STORAGE_MAX_PATH);
    const std::string beyond = folderFor(KEY_STORAGE_MAX_PATH + 1);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(atBound)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(beyond)));

    // A long directory followed by a shorter one: only the shorter is in force.
    ASSERT_EQ(dci_set_key_dir(beyond.c_str()), 0);
    ASSERT_EQ(key_storage_set_dir(m_dir.c_str()), 0);
    ASSERT_EQ(key_storage_create_plaintext(kKey, kUrn), 0);
    // The two long folders and the key file written into m_dir.
    EXPECT_EQ(entries().size(), 3); // the two long folders and the key
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path(kBare))));

    // A key file path of 255 characters is taken; one of 256 is refused.
    ASSERT_EQ(key_storage_set_dir(atBound.c_str()), 0);
    EXPECT_EQ(key_storage_create_plaintext(kKey, kUrn), 0);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(atBound + kBare)));
    testing::internal::CaptureStderr();
    // Setting the folder succeeds; only the key file path inside it passes the bound, so the
    // create fails.
    ASSERT_EQ(key_storage_set_dir(beyond.c_str()), 0);
    EXPECT_EQ(key_storage_create_plaintext(kKey, kUrn), -1);
    // A directory beyond 255 characters is refused and blocks every use.
    EXPECT_EQ(key_storage_set_dir(std::string(256, 'x').c_str()), -1);
    EXPECT_EQ(key_storage_create_plaintext(kKey, kUrn), -1);
    unsigned char back[16];
    EXPECT_EQ(key_storage_load(back, kUrn), -1);
    EXPECT_EQ(key_storage_exists(kUrn), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(key_storage_set_dir(m_dir.c_str()), 0);
    // The key file written earlier into m_dir is found again once a valid folder is set.
    EXPECT_EQ(key_storage_exists(kUrn), 1);
}

} // namespace
