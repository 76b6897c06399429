// Texts handed to readers under the address sanitizer.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

// A heap copy of `size` bytes followed by `zeros` zero bytes and nothing
// more, so that a read past them is caught.
inline std::unique_ptr<char[]> exactText(const void *bytes, size_t size, size_t zeros = 1)
{
    std::unique_ptr<char[]> copy(new char[size + zeros]);
    if (size > 0)
        std::memcpy(copy.get(), bytes, size);
    std::memset(copy.get() + size, 0, zeros);
    return copy;
}

inline std::unique_ptr<char[]> exactText(const std::string &bytes)
{
    return exactText(bytes.data(), bytes.size());
}
