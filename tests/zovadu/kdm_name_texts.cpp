/*
 * Rewrites the certificate names a KDM text carries and renders X509 names in several text forms
 * for the tests to compare. kdmsNaming writes one KDM per flavour, strips its signature with
 * undeclared, and overwrites the signer, key-entry and recipient names. It then declares the
 * namespaces on the root and signs both documents in one xmlsec1 run. The other helpers render a
 * name through the library, through OpenSSL's one-line form, or in a reversed lower-case form.
 */
#include "kdm_name_texts.h"

#include "kdm_chain.h"

#include <zovadu/dbcert.h>
#include <zovadu/dbkdm.h>
#include <zovadu/dci_xml_write.h>
#include <zovadu/dci_xmlsig.h>

#include <openssl/objects.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include <gtest/gtest.h>

namespace kdmtest {

std::string quotedName(const std::string &text)
{
    // Text longer than 128 characters is cut to its first 128 followed by "..."; a 200-character
    // name shows 128 of them.
    return "\"" + (text.size() > 128 ? text.substr(0, 128) + "..." : text) + "\"";
}

std::string xmlText(const std::string &text)
{
    return dci_xml_escape(text.c_str());
}

std::string certificateOrder(const X509_NAME *name)
{
    // Uses the library's forward-order text, which take frees.
    return take(dbcert_name_text_forward(name));
}

std::string oneLine(const X509_NAME *name)
{
    // With a null buffer OpenSSL allocates the text, which is freed here after copying.
    char *text = X509_NAME_oneline(name, nullptr, 0);
    const std::string out = text != nullptr ? text : "";
    OPENSSL_free(text);
    return out;
}

std::string lowerCaseForm(const X509_NAME *name, const std::string &separator)
{
    std::string out;
    for (int i = X509_NAME_entry_count(name) - 1; i >= 0; --i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        std::string type = OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)));
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
        const ASN1_STRING *value = X509_NAME_ENTRY_get_data(entry);
        std::string escaped;
        for (int j = 0; j < ASN1_STRING_length(value); ++j) {
            const char c = static_cast<char>(ASN1_STRING_get0_data(value)[j]);
            if (std::string(",+\"\\<>;").find(c) != std::string::npos)
                escaped += '\\';
            escaped += c;
        }
        out += (out.empty() ? "" : separator) + type + "=" + escaped;
    }
    return out;
}

void nameInKeyEntries(std::string &text, const std::string &issuer, unsigned long long serial)
{
    // The KeyInfo declares ds on itself, since undeclared removed the declarations from the text.
    const std::string keyInfo = "<ds:KeyInfo xmlns:ds=\"" DCI_XMLSIG_NAMESPACE
                                "\"><ds:X509Data><ds:X509IssuerSerial><ds:X509IssuerName>"
                                + xmlText(issuer) + "</ds:X509IssuerName><ds:X509SerialNumber>" + std::to_string(serial)
                                + "</ds:X509SerialNumber></ds:X509IssuerSerial></ds:X509Data></ds:KeyInfo>";
    // A KeyInfo goes before every CipherData, and each next search starts past the inserted block
    // so the same tag is not matched twice.
    for (size_t at = text.find("<enc:CipherData>"); at != std::string::npos;
         at = text.find("<enc:CipherData>", at + keyInfo.size() + 1))
        text.insert(at, keyInfo);
}

void nameRecipient(std::string &text, const std::string &issuer, const std::string &subject)
{
    const size_t recipient = text.find("<Recipient>");
    for (const auto &[element, name] : {std::pair<std::string, std::string>{"ds:X509IssuerName", issuer},
                                        std::pair<std::string, std::string>{"X509SubjectName", subject}}) {
        // The +2 covers the < and >; the first element of each name after <Recipient> gets its
        // content replaced with the escaped name.
        const size_t start = text.find("<" + element + ">", recipient) + element.size() + 2;
        text.replace(start, text.find("</" + element + ">", start) - start, xmlText(name));
    }
}

void nameSigner(std::string &text, const std::string &issuer)
{
    // 19 is the length of "<ds:X509IssuerName>"; the first issuer name after the Signer start tag
    // is replaced.
    const size_t start = text.find("<ds:X509IssuerName>", text.find("<Signer")) + 19;
    text.replace(start, text.find("</ds:X509IssuerName>", start) - start, xmlText(issuer));
}

} // namespace kdmtest

namespace kdmtest {

std::vector<std::string> kdmsNaming(const Party &signer, dbcert_list *pool, const dbcert *recipient,
                                    const PartyTexts &texts, const XmlsecSigner &by)
{
    std::vector<std::string> documents;
    // Flavour 2 comes first, then flavour 1, and the results come back in that order.
    for (const int flavour : {2, 1}) {
        dbkdm *kdm = filledKdm(flavour, 2);
        // The given recipient and pool replace the ones filledKdm set.
        EXPECT_EQ(dbkdm_set_recipient(kdm, recipient), 0);
        dbkdm_set_issuer_list(kdm, pool);
        std::string text = undeclared(take(dbkdm_write(kdm, signer.cert, nullptr, signer.key, flavour)));
        EXPECT_FALSE(text.empty()) << dbkdm_get_error(kdm);
        dbkdm_free(kdm);
        if (!texts.signer.empty())
            nameSigner(text, texts.signer);
        if (!texts.keyEntries.empty())
            nameInKeyEntries(text, texts.keyEntries, dbcert_get_serial(recipient));
        // When only one recipient name is given, the other falls back to the certificate's own
        // name.
        if (!texts.recipientIssuer.empty() || !texts.recipientSubject.empty())
            nameRecipient(text, texts.recipientIssuer.empty() ? dbcert_get_issuer(recipient) : texts.recipientIssuer,
                          texts.recipientSubject.empty() ? dbcert_get_subject(recipient) : texts.recipientSubject);
        documents.push_back(rootDeclared(text, flavour));
    }
    return xmlsecSignedAll(documents, by);
}

std::vector<certtest::NameEntry> reqDefaultSubject(const std::string &cn)
{
    // The O value is typed T61String, while C and CN are PrintableString.
    return {{"C", "FR", V_ASN1_PRINTABLESTRING},
            {"O", "Soci\xE9t\xE9", V_ASN1_T61STRING},
            {"CN", cn, V_ASN1_PRINTABLESTRING}};
}

} // namespace kdmtest
