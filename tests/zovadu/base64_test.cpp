/*
 * Tests the library's base64 encoder and its two decoders. The strict decoder takes a capacity and
 * returns -1 on malformed input or too small a buffer. The lenient decoder takes no capacity,
 * returns 0 in every case here, and stops quietly at the first character it cannot use. encode
 * turns the encoder's heap string into a std::string. strictDecode decodes into a sentinel-filled
 * buffer, so a test sees both the bytes written and whether a terminating zero followed them.
 */
#include <zovadu/dci_base64.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Frees the encoder's heap string. A null result fails the calling test and yields "", so later
// comparisons fail instead of crashing.
std::string encode(const std::string &bytes)
{
    char *text = dci_base64_encode(reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
    EXPECT_NE(text, nullptr);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// One strict decode: return code, reported count, and the written bytes followed by the byte just
// past them.
struct Strict {
    int rc;
    int count;
    std::string bytes;
};

Strict strictDecode(const char *text, int capacity)
{
    unsigned char buf[64];
    // 0xAA marks every byte the decoder leaves untouched; 64 bytes cover the longest case text
    // here.
    std::memset(buf, 0xAA, sizeof buf);
    // A start value of -7 shows whether the decoder wrote the count; the failing cases expect 0,
    // so it writes the count even when it fails.
    int count = -7;
    Strict s;
    s.rc = dci_base64_decode(buf, &count, text, capacity);
    s.count = count;
    // A negative count copies no bytes instead of a huge size_t length.
    s.bytes.assign(reinterpret_cast<char *>(buf), size_t(count > 0 ? count : 0));
    // What lies right after the decoded bytes tells whether a zero was written.
    if (count >= 0 && count < int(sizeof buf))
        s.bytes.push_back(char(buf[count]));
    return s;
}

} // namespace

TEST(Base64, EncodesStandardAlphabetWithPadding)
{
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("A"), "QQ==");
    EXPECT_EQ(encode("AB"), "QUI=");
    EXPECT_EQ(encode("ABC"), "QUJD");
    // These three bytes make the two characters beyond letters and digits, '+' and '/', appear in
    // the output.
    EXPECT_EQ(encode(std::string("\xfb\xff\xfe", 3)), "+//+");
    const std::string longInput(3000, 'x');
    const std::string text = encode(longInput);
    // 3000 bytes form 1000 groups of three, each written as four characters, so the text is 4000
    // characters long and has no line breaks.
    EXPECT_EQ(text.size(), 4000u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(Base64, RoundTripsEveryLength)
{
    std::string bytes;
    // Lengths 0 to 299 hit every remainder modulo 3 many times, and i * 37 spreads the byte values
    // across the whole range.
    for (int i = 0; i < 300; ++i) {
        const std::string text = encode(bytes);
        unsigned char out[400];
        int count = 0;
        // 400 bytes leave room beyond the longest 299-byte result, so capacity never causes a
        // failure in this loop.
        ASSERT_EQ(dci_base64_decode(out, &count, text.c_str(), int(sizeof out)), 0) << i;
        ASSERT_EQ(count, i);
        EXPECT_EQ(std::memcmp(out, bytes.data(), size_t(i)), 0);
        bytes.push_back(char(i * 37));
    }
}

TEST(Base64, StrictDecoderCases)
{
    const struct {
        const char *text;
        int capacity;
        int rc;
        int count;
    } cases[] = {
        {"QQ", 10, 0, 1},                                // pads may be missing
        {"QUI", 10, 0, 2},    {"Q", 10, -1, 0},          // a lone character
        {"=QUJD", 10, -1, 0},                            // pad at the start of a group
        {"QUJD=", 10, -1, 0},                            // one "=" too many after a full group
        {"QUJD!", 10, -1, 0}, {"QQ==garbage", 10, 0, 1}, // ends after a padded group
        {"QU!D", 10, 0, 1},   {"QUJD", 3, 0, 3},         // exact capacity
        {"QUJD", 2, -1, 0},                              // one byte short
        {"", 0, 0, 0},        {"QQ==", 0, -1, 0},        {" \t\n\r\v\f", 10, 0, 0},
        {"QU\nJD", 10, 0, 3}, {"-_-_", 10, -1, 0}, // URL-safe characters are outside the alphabet
    };
    // "QU!D" decodes to one byte with rc 0, so a bad character inside a group keeps the bytes its
    // first characters complete; "QUJD!" after a full group fails instead.
    for (const auto &c : cases) {
        const Strict s = strictDecode(c.text, c.capacity);
        EXPECT_EQ(s.rc, c.rc) << c.text;
        EXPECT_EQ(s.count, c.count) << c.text;
    }
    // With room to spare, a zero is written right after the three bytes, over the 0xAA sentinel.
    EXPECT_EQ(strictDecode("QUJD", 10).bytes, std::string("ABC\0", 4));
    // Exact capacity: no terminating zero after the three bytes.
    EXPECT_EQ(strictDecode("QUJD", 3).bytes, std::string("ABC\xAA", 4));
}

TEST(Base64, LenientDecoderStopsQuietly)
{
    const struct {
        const char *text;
        int count;
        const char *prefix;
    } cases[] = {
        {"QUJD", 3, "ABC"}, {"QU!D", 1, "A"}, {"QUJD=QUJD", 3, "ABC"}, {"QU JD\nQUJD", 6, "ABCABC"},
        {"   ", 0, ""},     {"", 0, ""},      {"QQ==", 1, "A"},
    };
    // "QU JD\nQUJD" gives 6, so whitespace is skipped; "QUJD=QUJD" gives 3, so a "=" after a full
    // group ends the decode.
    for (const auto &c : cases) {
        unsigned char out[32];
        std::memset(out, 0xAA, sizeof out);
        int count = -1;
        EXPECT_EQ(dci_base64_decode_all(out, &count, c.text), 0);
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(std::memcmp(out, c.prefix, std::strlen(c.prefix)), 0) << c.text;
    }
    // out[3] is the byte just past a three-byte result, where the lenient decoder writes its
    // terminating zero.
    unsigned char out[8];
    int count = 0;
    dci_base64_decode_all(out, &count, "QUJD");
    EXPECT_EQ(out[3], 0);
}
