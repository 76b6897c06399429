// Diagnostic print-out of certificate nodes on standard output.
#include <zovadu/dbcert.h>

#include <zovadu/dci_base64.h>

#include <openssl/bn.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Hexadecimal in groups of two bytes, separated alternately by a space and a
// dash, with a leading space.
std::string groupedHex(const unsigned char *bytes, int count)
{
    // Six bytes 00 to 05 give "0001 0203-0405": the first group has no separator before it.
    std::string out;
    char pair[3];
    for (int i = 0; i < count; ++i) {
        const int group = i / 2;
        if (i % 2 == 0 && group > 0)
            out += group % 2 == 1 ? " " : "-";
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        out += pair;
    }
    return out;
}

// Empty when the encoder returns null; the encoder's buffer is released with free.
std::string base64(const unsigned char *bytes, int count)
{
    char *text = dci_base64_encode(bytes, count);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

// The prefix, when given, starts every printed line, so a caller can indent or tag the block.
void line(const char *prefix, const std::string &text)
{
    if (prefix != nullptr)
        std::fputs(prefix, stdout);
    std::fputs(text.c_str(), stdout);
}

// A first snprintf measures the result, the second formats into a string one byte longer for the
// NUL, which is then dropped. Patterns with one %s ignore b; a negative size gives an empty
// string.
std::string format(const char *pattern, const std::string &a, const std::string &b)
{
    const int n = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str());
    std::string out(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(&out[0], out.size(), pattern, a.c_str(), b.c_str());
    out.resize(out.size() - 1);
    return out;
}

// The serial line: the stored 64-bit value, or the certificate's true value
// when it does not fit.
std::string serialLine(const dbcert *node)
{
    char buf[64];
    // DBCERT_SERIAL_UNKNOWN marks a serial the stored 64-bit field does not hold; the number is
    // then taken from the certificate.
    if (node->serial == DBCERT_SERIAL_UNKNOWN && node->x509 != nullptr) {
        BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(node->x509), nullptr);
        char *dec = bn != nullptr ? BN_bn2dec(bn) : nullptr;
        char *hex = bn != nullptr ? BN_bn2hex(bn) : nullptr;
        std::string out;
        if (dec != nullptr && hex != nullptr) {
            std::string h = hex;
            if (!h.empty() && h[0] == '-')
                h = "-0x" + h.substr(1);
            else
                h = "0x" + h;
            // BN_bn2hex pads to whole bytes; drop one leading zero digit.
            const size_t digits = h.find('x') + 1;
            // "0A1B" becomes "0x0A1B" and then "0xA1B"; "-00" becomes "-0x0", since at least one
            // digit must stay.
            if (h.size() > digits + 1 && h[digits] == '0')
                h.erase(digits, 1);
            out = "Serial:      '" + std::string(dec) + "' [" + h + "]\n";
        }
        OPENSSL_free(dec);
        OPENSSL_free(hex);
        BN_free(bn);
        // If a big-number conversion failed, the stored value is printed below instead.
        if (!out.empty())
            return out;
    }
    std::snprintf(buf, sizeof buf, "Serial:      '%llu' [0x%llX]\n", static_cast<unsigned long long>(node->serial),
                  static_cast<unsigned long long>(node->serial));
    return buf;
}

} // namespace

extern "C" {

void dbcert_print(const dbcert *node, const char *prefix)
{
    if (node == nullptr)
        return;
    // The hex columns always show DBCERT_KEY_ID_LEN bytes, while the base64 columns show only
    // id_length bytes clamped to 0..DBCERT_ID_BYTES.
    const int idLen = node->id_length < 0 ? 0 : (node->id_length > DBCERT_ID_BYTES ? DBCERT_ID_BYTES : node->id_length);
    line(prefix, format("Issuer:      '%s'\n", node->issuer ? node->issuer : "(unknown)", ""));
    line(prefix, format("Subject:     '%s'\n", node->subject ? node->subject : "(unknown)", ""));
    line(prefix, serialLine(node));
    line(prefix, format("thumbprint:  '%s' ['%s']\n", groupedHex(node->thumbprint, DBCERT_THUMBPRINT_LEN),
                        base64(node->thumbprint, DBCERT_THUMBPRINT_LEN)));
    line(prefix, format("fingerprint: '%s'           ['%s']\n", groupedHex(node->fingerprint, DBCERT_FINGERPRINT_LEN),
                        base64(node->fingerprint, DBCERT_FINGERPRINT_LEN)));
    line(prefix, format("cert ID:     '%s' ['%s']\n", groupedHex(node->cert_id, DBCERT_KEY_ID_LEN),
                        base64(node->cert_id, idLen)));
    line(prefix, format("key ID:      '%s' ['%s']\n", groupedHex(node->key_id, DBCERT_KEY_ID_LEN),
                        base64(node->key_id, idLen)));
    std::fflush(stdout);
}

void dbcert_print_list(const dbcert_list *list, const char *prefix)
{
    if (list == nullptr)
        return;
    // Prints every node from head to tail.
    for (dbcert *n = dbcert_next(list, nullptr); n != nullptr; n = dbcert_next(list, n))
        dbcert_print(n, prefix);
}

} /* extern "C" */
