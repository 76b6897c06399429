/* zovadu: base64 text layout shared by the document writers (C++ only). */
#ifndef ZOVADU_DCI_BASE64_PRIVATE_H
#define ZOVADU_DCI_BASE64_PRIVATE_H

#include <cstddef>
#include <string>

namespace dci_base64_detail {

// True when the text is base64 as XML signatures carry it: white space
// anywhere, otherwise only characters of the alphabet in whole groups of four,
// with "=" padding only at the end of the last group and nothing after it.
bool isWellFormed(const char *text);

// True when both texts are well formed (as isWellFormed) and decode to the
// same bytes, however their white space falls.
bool sameBytes(const char *a, const char *b);

// Appends base64 text broken into lines: a text longer than `firstLine`
// characters gets a newline after its first `firstLine` characters and then
// after every further `lineLength` characters while more than that remain;
// no newline follows the last line.
inline void appendWrapped(std::string &out, const std::string &text, size_t firstLine, size_t lineLength)
{
    size_t pos = 0;
    if (text.size() > firstLine) {
        out.append(text, 0, firstLine);
        out += '\n';
        pos = firstLine;
        while (text.size() - pos > lineLength) {
            out.append(text, pos, lineLength);
            out += '\n';
            pos += lineLength;
        }
    }
    out.append(text, pos, std::string::npos);
}

} // namespace dci_base64_detail

#endif
