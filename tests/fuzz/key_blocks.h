// What the KDM code must make of the key blocks a key-cipher function hands
// it, worked out here from the two block layouts of the format alone (the
// length and structure id choose one; the fields follow in their order): a
// key entry is filled when a block carries its key id, with that block's
// fields, and by no other block. The KDM targets decrypt with handBack,
// which hands the cipher bytes back as the block and keeps them, and then
// compare the key entries with the blocks kept (decryptAndCheck).
#pragma once

#include <zovadu/dbkdm.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace keyblocks {

using KeyId = std::array<unsigned char, 16>;

// The fields of a key block; the key type is four zeros in an Interop one.
struct Block {
    std::array<unsigned char, 20> signer{};
    std::array<unsigned char, 16> cpl{};
    std::array<unsigned char, 4> keyType{};
    KeyId keyId{};
    std::array<unsigned char, 25> notBefore{};
    std::array<unsigned char, 25> notAfter{};
    std::array<unsigned char, 16> key{};
};

const unsigned char kSmpteStructureId[16] = {0xf1, 0xdc, 0x12, 0x44, 0x60, 0x16, 0x9a, 0x0e,
                                             0x85, 0xbc, 0x30, 0x06, 0x42, 0xf8, 0x66, 0xab};
const unsigned char kInteropStructureId[16] = {0x01, 0x01, 0x00, 0x00, 0x97, 0x83, 0xaf, 0x89,
                                               0xbc, 0x5a, 0xe7, 0xe9, 0x12, 0x3a, 0xbe, 0x52};
constexpr size_t kSmpteLength = 138;
constexpr size_t kInteropLength = 134;

template <size_t N>
void take(const unsigned char *&p, std::array<unsigned char, N> &field)
{
    std::memcpy(field.data(), p, N);
    p += N;
}

// The block `bytes` hold; false when their length and structure id are not
// those of one layout.
inline bool readBlock(const std::vector<unsigned char> &bytes, Block &block)
{
    const bool smpte = bytes.size() == kSmpteLength && std::memcmp(bytes.data(), kSmpteStructureId, 16) == 0;
    const bool interop = bytes.size() == kInteropLength && std::memcmp(bytes.data(), kInteropStructureId, 16) == 0;
    if (!smpte && !interop)
        return false;
    const unsigned char *p = bytes.data() + 16;
    take(p, block.signer);
    take(p, block.cpl);
    if (smpte)
        take(p, block.keyType);
    take(p, block.keyId);
    take(p, block.notBefore);
    take(p, block.notAfter);
    take(p, block.key);
    return true;
}

inline std::string hex(const unsigned char *bytes, size_t size)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

[[noreturn]] inline void fail(const std::string &fault)
{
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
}

// The key entries of a KDM by the key id each lists, in their order.
inline std::map<KeyId, std::vector<int>> listedKeyIds(const dbkdm *kdm)
{
    std::map<KeyId, std::vector<int>> listed;
    for (int i = 0; i < dbkdm_get_key_count(kdm); ++i) {
        KeyId id;
        if (dbkdm_get_key_id(kdm, i, id.data()) != 16)
            fail("key entry #" + std::to_string(i) + " gives no key id");
        listed[id].push_back(i);
    }
    return listed;
}

// Key entry `index` holds the fields of `block`.
inline void checkFilled(const dbkdm *kdm, int index, const Block &block, const std::string &by)
{
    const std::string entry = "key entry #" + std::to_string(index) + " (key id " + hex(block.keyId.data(), 16) + ")";
    if (dbkdm_key_is_decrypted(kdm, index) == 0)
        fail(entry + " is not filled by " + by + ", which carries its key id");
    Block held;
    int32_t type = 0;
    char notBefore[DBKDM_DATE_LEN];
    char notAfter[DBKDM_DATE_LEN];
    const bool read = dbkdm_get_block_signer_thumbprint(kdm, index, held.signer.data()) == 20
                      && dbkdm_get_block_cpl_id(kdm, index, held.cpl.data()) == 16
                      && dbkdm_get_block_key_type(kdm, index, &type) == 4
                      && dbkdm_get_block_key_id(kdm, index, held.keyId.data()) == 16
                      && dbkdm_get_block_not_before(kdm, index, notBefore) == DBKDM_DATE_LEN
                      && dbkdm_get_block_not_after(kdm, index, notAfter) == DBKDM_DATE_LEN
                      && dbkdm_get_content_key(kdm, index, held.key.data()) == 16;
    if (!read)
        fail(entry + " is filled, but a field of its block cannot be read");
    std::memcpy(held.keyType.data(), &type, 4);
    std::memcpy(held.notBefore.data(), notBefore, DBKDM_DATE_LEN);
    std::memcpy(held.notAfter.data(), notAfter, DBKDM_DATE_LEN);
    const struct {
        const char *name;
        bool same;
    } fields[] = {{"signer thumbprint", held.signer == block.signer},
                  {"CPL id", held.cpl == block.cpl},
                  {"key type", held.keyType == block.keyType},
                  {"key id", held.keyId == block.keyId},
                  {"not-valid-before text", held.notBefore == block.notBefore},
                  {"not-valid-after text", held.notAfter == block.notAfter},
                  {"content key", held.key == block.key}};
    for (const auto &field : fields)
        if (!field.same)
            fail(entry + " holds a " + field.name + " other than that of " + by);
}

// The blocks handed to the KDM code, by encrypted-key entry.
class HandedBlocks
{
public:
    // A key-cipher function: the cipher bytes, as many as the output
    // takes, are the plain bytes of entry `index`; `value` is the
    // HandedBlocks that keeps them.
    static int handBack(dbetm *, int index, void *value, const unsigned char *in, int length, unsigned char *out)
    {
        const int n = std::min(length, DBETM_CIPHER_BUFFER);
        if (n <= 0)
            return -1;
        std::memcpy(out, in, static_cast<size_t>(n));
        static_cast<HandedBlocks *>(value)->m_plain[index].assign(in, in + n);
        return n;
    }

    // The block of entry `index`; false when it was handed none.
    bool block(int index, Block &block) const
    {
        const auto plain = m_plain.find(index);
        return plain != m_plain.end() && readBlock(plain->second, block);
    }

    // The blocks of the entries, in their order.
    std::map<int, Block> blocks() const
    {
        std::map<int, Block> blocks;
        for (const auto &[index, bytes] : m_plain) {
            Block read;
            if (readBlock(bytes, read))
                blocks[index] = read;
        }
        return blocks;
    }

private:
    std::map<int, std::vector<unsigned char>> m_plain;
};

// Decrypts the blocks of `kdm` all at once (dbkdm_decrypt_keys), then one by
// one (dbkdm_decrypt_key), and stops the target where a key entry is filled
// otherwise than its key id and the blocks say. All at once, the entries of
// a key id hold the last block that carries it, and the count is that of
// the entries so filled; one by one, a block fills the entries of its key
// id and gives the last of them, and a block that is none or whose key id
// the KDM does not list gives -1.
inline void decryptAndCheck(dbkdm *kdm, HandedBlocks &handed)
{
    const int filled = dbkdm_decrypt_keys(kdm, HandedBlocks::handBack, &handed);
    const std::map<KeyId, std::vector<int>> listed = listedKeyIds(kdm);
    const std::map<int, Block> blocks = handed.blocks();
    std::map<KeyId, int> lastBlock;
    for (const auto &[index, block] : blocks)
        lastBlock[block.keyId] = index;
    int expected = 0;
    for (const auto &[id, entries] : listed) {
        const auto hit = lastBlock.find(id);
        for (const int entry : entries) {
            if (hit != lastBlock.end())
                checkFilled(kdm, entry, blocks.at(hit->second), "block #" + std::to_string(hit->second));
            else if (dbkdm_key_is_decrypted(kdm, entry) != 0)
                fail("key entry #" + std::to_string(entry) + " (key id " + hex(id.data(), 16)
                     + ") is filled, but no block carries its key id");
        }
        if (hit != lastBlock.end())
            expected += int(entries.size());
    }
    if (filled != expected)
        fail("dbkdm_decrypt_keys gives " + std::to_string(filled) + " entries filled, the blocks "
             + std::to_string(expected));

    for (int b = 0; b < dbkdm_get_cipher_count(kdm); ++b) {
        const int last = dbkdm_decrypt_key(kdm, b, HandedBlocks::handBack, &handed);
        Block block;
        const auto entries = handed.block(b, block) ? listed.find(block.keyId) : listed.end();
        const int expectedLast = entries == listed.end() ? -1 : entries->second.back();
        if (last != expectedLast)
            fail("dbkdm_decrypt_key of block #" + std::to_string(b) + " gives " + std::to_string(last) + ", not "
                 + std::to_string(expectedLast));
        if (entries != listed.end())
            for (const int entry : entries->second)
                checkFilled(kdm, entry, block, "block #" + std::to_string(b));
    }
}

} // namespace keyblocks
