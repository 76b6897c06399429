// Small helpers shared by the security library's tests.
#pragma once

#include "exact_text.h"
#include "scoped_time_zone.h"

#include <cstdio>
#include <string>
#include <string_view>

// Runs a shell command and returns its standard output (binary-safe).
inline std::string commandOutput(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int rc = pclose(pipe);
    if (status != nullptr)
        *status = rc;
    return out;
}

enum class ByteOrder { Little, Big };

// The UTF-16 form of code points in that byte order; no byte-order mark is added.
inline std::string utf16(std::u32string_view text, ByteOrder order = ByteOrder::Little)
{
    const bool bigEndian = order == ByteOrder::Big;
    std::string out;
    auto unit = [&out, bigEndian](char32_t u) {
        out += static_cast<char>(bigEndian ? u >> 8 : u & 0xFF);
        out += static_cast<char>(bigEndian ? u & 0xFF : u >> 8);
    };
    for (const char32_t cp : text) {
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// The UTF-16 form of an ASCII text in that byte order, led by the byte-order mark.
inline std::string utf16Document(const std::string &ascii, ByteOrder order = ByteOrder::Little)
{
    std::u32string text = U"\uFEFF";
    for (const char c : ascii)
        text += static_cast<unsigned char>(c);
    return utf16(text, order);
}
