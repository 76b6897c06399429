// zovadu: pieces shared by the certificate, key and request sources (internal).
#pragma once

#include <zovadu/dbcert.h>

#include <openssl/evp.h>

#include <cstddef>
#include <string>

namespace zovadu {

// Takes a node out of its list (it then links to itself).
void unlinkNode(dbcert *node);
// Appends a self-linked node to a list (nothing for a NULL list).
void appendNode(dbcert_list *list, dbcert *node);

// dbcert_serial_text as a string: the certificate's serial number in decimal,
// also one longer than 64 bits; empty when the node holds no certificate.
// Throws std::bad_alloc.
std::string serialText(const dbcert *cert);

// The whole RFC 2253 text of the issuer or subject of a node's certificate,
// as documents are written with it: the text the node keeps when that is
// whole, else the text of the certificate's name (a kept text may be cut);
// for a node without a certificate, the kept text. False when there is
// none. Throws std::bad_alloc.
enum class NameOf { Issuer, Subject };
bool wholeNameText(const dbcert *node, NameOf which, std::string &out);

enum class RsaOperation { Recover, Sign, Encrypt, Decrypt };

// One raw RSA primitive with the given padding; output room is the modulus
// size (keys above kMaxRsaBytes are refused). Returns the bytes written or -1.
int rawRsa(EVP_PKEY *pkey, RsaOperation op, int padding, const unsigned char *in, int length, unsigned char *out);

// What a folder scan passes over besides names that start with ".".
enum class FolderGuard { None, SkipOthersWritable };
// dbcert_add_directory (-1 without a list); with FolderGuard::SkipOthersWritable,
// files and folders that others may write are passed over.
int addDirectory(dbcert_list *list, const char *folder, FolderGuard guard);

// Certificate formats of the readers.
enum CertFormat { kCertPem = 1, kCertBase64 = 2, kCertDer = 4, kCertAny = 7 };

// Reads one certificate from the start of the bytes in the allowed formats
// (PEM, then base64 DER, then DER); `consumed` receives the bytes it took and
// `used` the format that worked. NULL when none does.
X509 *readCertificate(const unsigned char *data, size_t size, int allowed, size_t *consumed, int *used);

// Reads certificates one after another from a buffer, each as readCertificate
// does. Lines that may open a PEM block are searched for once over the whole
// buffer, and a PEM search that found no certificate is not run again over
// the same lines, so a buffer of many DER or base64 certificates is read in
// time linear in its size.
class CertificateScanner
{
public:
    CertificateScanner(const unsigned char *data, size_t size);
    // The next certificate, from the current position on, which then moves
    // past it; `used` receives its format. NULL (position unchanged) when
    // none can be read there.
    X509 *next(int allowed, int *used);
    size_t position() const { return m_pos; }

private:
    size_t pemLineFrom(size_t pos);

    const unsigned char *m_data;
    size_t m_size;
    size_t m_pos = 0;
    // The first line after m_lineFrom that starts like a PEM block (m_size
    // when there is none).
    size_t m_lineFrom = 0;
    size_t m_line = 0;
    bool m_lineKnown = false;
    // A PEM search that failed read the lines up to here.
    size_t m_pemSearchedTo = 0;
};

} // namespace zovadu
