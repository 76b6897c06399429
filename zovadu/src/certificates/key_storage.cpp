/*
 * Stores 16-byte keys in files named after UUID key ids, inside one process-wide directory that is
 * joined to the name by plain concatenation, so it needs its trailing separator. The current file
 * form is a KEY_STORAGE_FILE_SIZE record of four little-endian 32-bit words (cookie, version,
 * type, zero) followed at offset 16 by the key, either as is or encrypted as one AES-128 ECB block
 * under a process-wide wrapping key. An older raw form is a file holding just the 16 key bytes,
 * named by the whole id. key_storage_set_dir and key_storage_set_wrapping_key set the shared state
 * that every other call reads, so they come first, and key material is held in buffers wiped on
 * scope exit.
 */
#include <zovadu/key_storage.h>
#include <zovadu/dci_uuid.h>
#include <zovadu/cxx/replacing_write.h>
#include <zovadu/cxx/message_text.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Length of the prefix without its terminating NUL.
const size_t kPrefixLen = sizeof(DCI_UUID_URN_PREFIX) - 1;

/* A path as the messages quote it: between single quotes, escaped. */
std::string shown(const std::string &path)
{
    return zovadu::shownText(path, '\'', zovadu::kShownPathMax);
}

// Empty by default, so names resolve against the current directory; g_dir_valid turns false after
// a too-long directory and stays so until a valid one is set.
std::string g_dir;
bool g_dir_valid = true;
unsigned char g_wrapping_key[16];
bool g_wrapping_key_set = false;

/* Wipes a buffer when it goes out of scope. */
template <size_t N>
struct SecretBuffer {
    unsigned char bytes[N] = {};
    ~SecretBuffer() { OPENSSL_cleanse(bytes, N); }
};

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

/* One AES-128 block, no chaining, no padding. */
bool aes_block(bool encrypt, const unsigned char in[16], unsigned char out[16])
{
    // ECB with padding off turns exactly 16 bytes into 16; the len plus tail check makes any other
    // output a failure.
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return false;
    int len = 0;
    int tail = 0;
    // Output goes through a wiped buffer, so nothing is copied to out unless every step succeeded.
    SecretBuffer<16> result;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, g_wrapping_key, nullptr, encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 || EVP_CipherUpdate(ctx.get(), result.bytes, &len, in, 16) != 1
        || EVP_CipherFinal_ex(ctx.get(), result.bytes + len, &tail) != 1 || len + tail != 16)
        return false;
    std::memcpy(out, result.bytes, 16);
    return true;
}

/* The key id split into the names its files may have. Only "urn:uuid:"+UUID
 * or a bare UUID is accepted, so an id can never name a path elsewhere. */
struct KeyNames {
    std::string bare;  /* the UUID text: name of the 32-byte file */
    std::string whole; /* the whole id: name of the older raw file */
    bool prefixed = false;
};

// For "urn:uuid:" followed by a UUID, bare is the UUID and whole the full id; for a bare UUID both
// are the same text; anything else is refused.
bool key_names(const char *key_id, KeyNames *names)
{
    if (key_id == nullptr)
        return false;
    if (std::strncmp(key_id, DCI_UUID_URN_PREFIX, kPrefixLen) == 0 && dci_uuid_validate(key_id + kPrefixLen) == 0) {
        names->bare = key_id + kPrefixLen;
        names->prefixed = true;
    } else if (dci_uuid_validate(key_id) == 0) {
        names->bare = key_id;
        names->prefixed = false;
    } else {
        return false;
    }
    names->whole = key_id;
    return true;
}

bool make_path(const std::string &name, std::string *path)
{
    if (!g_dir_valid) {
        std::fputs("Error: the key directory is not usable (longer than 255 characters)\n", stderr);
        return false;
    }
    *path = g_dir + name;
    if (path->size() > KEY_STORAGE_MAX_PATH) {
        std::fprintf(stderr, "Error: key file path longer than %d characters\n", KEY_STORAGE_MAX_PATH);
        return false;
    }
    return true;
}

/* Opens a regular file for reading; NULL for anything else (a FIFO or a
 * device in the key directory must not block or feed the reader). */
FILE *open_regular(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    FILE *f = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr;
    if (f == nullptr)
        ::close(fd);
    return f;
}

bool readable(const std::string &path)
{
    FILE *f = open_regular(path);
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

/* Reads up to `size` bytes; returns the count read, or -1 when the file
 * cannot be opened. `longer` tells whether the file holds more. */
long read_file(const std::string &path, unsigned char *out, size_t size, bool *longer)
{
    FILE *f = open_regular(path);
    if (f == nullptr)
        return -1;
    const size_t n = std::fread(out, 1, size, f);
    // One extra byte is read only to tell whether the file goes on past size bytes.
    if (longer != nullptr)
        *longer = std::fgetc(f) != EOF;
    std::fclose(f);
    return static_cast<long>(n);
}

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void put_le32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t get_le32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
           | static_cast<uint32_t>(p[3]) << 24;
}

// Always writes the record form under the bare name and never the raw file; replace_word only
// fills the warning text.
int create_key_file(const char *function, const unsigned char key[16], const char *key_id, uint32_t type,
                    const char *replace_word)
{
    KeyNames names;
    if (key == nullptr || !key_names(key_id, &names)) {
        std::fprintf(stderr, "Error: %s: invalid key id\n", function);
        return -1;
    }
    std::string path;
    if (!make_path(names.bare, &path))
        return -1;
    if (type == KEY_STORAGE_TYPE_WRAPPED && !g_wrapping_key_set) {
        std::fprintf(stderr, "Error: %s: no wrapping key set, cannot create '%s'\n", function, shown(path).c_str());
        return -1;
    }

    SecretBuffer<KEY_STORAGE_FILE_SIZE> file;
    put_le32(file.bytes, KEY_STORAGE_COOKIE);
    put_le32(file.bytes + 4, KEY_STORAGE_VERSION);
    put_le32(file.bytes + 8, type);
    put_le32(file.bytes + 12, 0);
    if (type == KEY_STORAGE_TYPE_WRAPPED) {
        if (!aes_block(true, key, file.bytes + 16)) {
            std::fprintf(stderr, "Error: %s: cannot wrap the key for '%s'\n", function, shown(path).c_str());
            return -1;
        }
    } else {
        std::memcpy(file.bytes + 16, key, 16);
    }

    // An existing file is not refused: a warning goes to standard output and the file is replaced,
    // readable by its owner only.
    if (readable(path))
        std::printf("Warning, the key file '%s' already exists - %s\n", shown(path).c_str(), replace_word);
    if (zovadu::writeFileReplacing(path.c_str(), file.bytes, sizeof file.bytes, zovadu::FileAccess::OwnerOnly) != 0) {
        std::fprintf(stderr, "%s: failed to create file '%s'\n", function, shown(path).c_str());
        return -1;
    }
    return 0;
}

// Files longer than 16 bytes are accepted and only their first 16 bytes used.
int load_raw(unsigned char key[16], const std::string &path)
{
    SecretBuffer<16> raw;
    const long n = read_file(path, raw.bytes, sizeof raw.bytes, nullptr);
    if (n < 0) {
        std::fprintf(stderr, "key_storage_load_plaintext: failed to load file '%s'\n", shown(path).c_str());
        return -1;
    }
    if (n < 16) {
        std::fprintf(stderr, "Error: key file '%s' is too short (%ld of 16 bytes)\n", shown(path).c_str(), n);
        return -1;
    }
    std::memcpy(key, raw.bytes, 16);
    return 0;
}

} // namespace

extern "C" {

int key_storage_set_dir(const char *dir)
{
    // A NULL directory is taken as empty; a too-long one clears the directory and marks it
    // unusable.
    const std::string text = dir != nullptr ? dir : "";
    if (text.size() > KEY_STORAGE_MAX_PATH) {
        std::fprintf(stderr, "Error: key directory longer than %d characters\n", KEY_STORAGE_MAX_PATH);
        g_dir.clear();
        g_dir_valid = false;
        return -1;
    }
    g_dir = text;
    g_dir_valid = true;
    return 0;
}

void key_storage_set_wrapping_key(const unsigned char key[16])
{
    // The old key is wiped first, so NULL leaves no wrapping key set.
    OPENSSL_cleanse(g_wrapping_key, sizeof g_wrapping_key);
    g_wrapping_key_set = false;
    if (key != nullptr) {
        std::memcpy(g_wrapping_key, key, sizeof g_wrapping_key);
        g_wrapping_key_set = true;
    }
}

int key_storage_exists(const char *key_id)
{
    KeyNames names;
    if (!key_names(key_id, &names) || !g_dir_valid)
        return 0;
    // Checks the record name and then the raw name; paths over the limit are skipped without any
    // message.
    for (const std::string *name : {&names.bare, &names.whole}) {
        const std::string path = g_dir + *name;
        if (path.size() <= KEY_STORAGE_MAX_PATH && readable(path))
            return 1;
    }
    return 0;
}

int key_storage_load_plaintext(unsigned char key[16], const char *key_id)
{
    KeyNames names;
    std::string path;
    if (key == nullptr || !key_names(key_id, &names)) {
        std::fputs("Error: key_storage_load_plaintext: invalid key id\n", stderr);
        return -1;
    }
    // Plaintext loading reads only the raw form under the whole id.
    if (!make_path(names.whole, &path))
        return -1;
    return load_raw(key, path);
}

int key_storage_load(unsigned char key[16], const char *key_id)
{
    KeyNames names;
    if (key == nullptr || !key_names(key_id, &names)) {
        std::fputs("Error: key_storage_load: invalid key id\n", stderr);
        return -1;
    }
    std::string path;
    if (!make_path(names.bare, &path))
        return -1;

    SecretBuffer<KEY_STORAGE_FILE_SIZE> file;
    bool longer = false;
    // For a prefixed id a readable raw file under the whole id wins over the record file.
    if (names.prefixed) {
        const std::string raw_path = g_dir + names.whole;
        if (raw_path.size() <= KEY_STORAGE_MAX_PATH && readable(raw_path))
            return load_raw(key, raw_path);
    }
    const long n = read_file(path, file.bytes, sizeof file.bytes, &longer);
    if (n < 0)
        return -1;
    /* A bare id names both forms with the same file: 16 bytes is the raw form. */
    if (!names.prefixed && n == 16 && !longer)
        return load_raw(key, path);

    // The buffer starts zeroed, so bytes past a short read are zero here; the length check below
    // then rejects any file shorter than the record.
    const uint32_t cookie = get_le32(file.bytes);
    const uint32_t version = get_le32(file.bytes + 4);
    const uint32_t type = get_le32(file.bytes + 8);
    if (cookie != KEY_STORAGE_COOKIE) {
        std::fprintf(stderr, "Error: invalid key file cookie (%lx)\n", static_cast<unsigned long>(cookie));
        return -1;
    }
    if (version != KEY_STORAGE_VERSION) {
        std::fprintf(stderr, "Error: incompatible key file version (%lx)\n", static_cast<unsigned long>(version));
        return -1;
    }
    if (type != KEY_STORAGE_TYPE_PLAIN && type != KEY_STORAGE_TYPE_WRAPPED) {
        std::fprintf(stderr, "Error: unknown key file type (%lx)\n", static_cast<unsigned long>(type));
        return -1;
    }
    if (n < KEY_STORAGE_FILE_SIZE) {
        std::fprintf(stderr, "Error: key file '%s' is too short (%ld of %d bytes)\n", shown(path).c_str(), n,
                     KEY_STORAGE_FILE_SIZE);
        return -1;
    }
    if (type == KEY_STORAGE_TYPE_PLAIN) {
        std::memcpy(key, file.bytes + 16, 16);
        return 0;
    }
    // A wrapped record cannot be read until a wrapping key is set.
    if (!g_wrapping_key_set) {
        std::fprintf(stderr, "Error: no wrapping key set, cannot read '%s'\n", shown(path).c_str());
        return -1;
    }
    SecretBuffer<16> plain;
    if (!aes_block(false, file.bytes + 16, plain.bytes)) {
        std::fprintf(stderr, "Error: cannot unwrap the key of '%s'\n", shown(path).c_str());
        return -1;
    }
    std::memcpy(key, plain.bytes, 16);
    return 0;
}

int key_storage_create_encrypted(const unsigned char key[16], const char *key_id)
{
    // Wrapped records need key_storage_set_wrapping_key called first.
    return create_key_file("key_storage_create_encrypted", key, key_id, KEY_STORAGE_TYPE_WRAPPED, "overwrite");
}

int key_storage_create_plaintext(const unsigned char key[16], const char *key_id)
{
    return create_key_file("key_storage_create_plaintext", key, key_id, KEY_STORAGE_TYPE_PLAIN, "truncate");
}

} /* extern "C" */
