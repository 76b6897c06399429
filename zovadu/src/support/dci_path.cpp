/*
 * Path helpers: joining a folder and a file name with one slash into a caller's or a new heap
 * buffer, finding a file extension, and comparing two texts starting from their last characters.
 */
#include "dci_path.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

char *dci_get_absolute_path(char *buffer, int size, const char *folder, const char *name)
{
    if (folder == nullptr || name == nullptr)
        return nullptr;
    const size_t folder_len = std::strlen(folder);
    const size_t name_len = std::strlen(name);
    // Capping each length at INT_MAX / 4 keeps folder_len + name_len + 16 within int for the heap
    // size below.
    if (folder_len > INT_MAX / 4 || name_len > INT_MAX / 4)
        return nullptr;
    bool allocated = false;
    if (buffer == nullptr) {
        size = static_cast<int>(folder_len + name_len + 16);
        buffer = static_cast<char *>(std::malloc(static_cast<size_t>(size)));
        if (buffer == nullptr)
            return nullptr;
        allocated = true;
    }
    const long joined = static_cast<long>(folder_len + 1 + name_len);
    // Three bytes must stay spare beyond the joined length: folder "a" and name "b" join to 3
    // characters and need a size of at least 6.
    if (joined > static_cast<long>(size) - 3) {
        std::fprintf(stderr, "Error::dci_get_absolute_path resulting_pathlen (%d) > maxchar (%d)\n",
                     static_cast<int>(joined), size - 3);
        if (allocated)
            std::free(buffer);
        return nullptr;
    }
    size_t len = folder_len;
    std::memcpy(buffer, folder, len);
    if (len > 0) {
        // The folder's trailing slashes collapse into one, so "dir//" and "x" give "dir/x". An
        // empty folder gets no slash, leaving the bare name.
        while (len > 0 && buffer[len - 1] == '/')
            --len;
        buffer[len++] = '/';
    }
    std::memcpy(buffer + len, name, name_len);
    len += name_len;
    buffer[len] = '\0';
    for (size_t i = 0; i < len; ++i) {
        if (buffer[i] == '\\')
            buffer[i] = '/';
    }
    return buffer;
}

const char *dci_get_extension(const char *path)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    // The scan runs back from the last character, so a '/' found first means the last path part
    // has no dot. Index 0 is checked after the loop, so ".profile" gives "profile".
    for (const char *p = path + std::strlen(path) - 1; p > path; --p) {
        if (*p == '/')
            return nullptr;
        if (*p == '.')
            return p + 1;
    }
    return *path == '.' ? path + 1 : nullptr;
}

int dci_ends_with(const char *a, const char *b)
{
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    // Texts of different lengths never compare equal: "ab" against "b" gives 1.
    if (la != lb)
        return static_cast<int>(static_cast<long>(la) - static_cast<long>(lb));
    for (size_t i = la; i > 0; --i) {
        const signed char ca = static_cast<signed char>(a[i - 1]);
        const signed char cb = static_cast<signed char>(b[i - 1]);
        if (ca != cb)
            return ca - cb;
    }
    return 0;
}

} /* extern "C" */
