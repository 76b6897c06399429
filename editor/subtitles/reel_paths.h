// Tests on the normalized element paths of the reel parser. Normalized paths
// are lower case already: plain searches suffice.
#pragma once

#include <string>

inline bool has(const std::string &path, const char *part)
{
    return path.find(part) != std::string::npos;
}

inline bool ends(const std::string &path, const char *suffix)
{
    const size_t length = std::char_traits<char>::length(suffix);
    return path.size() >= length && path.compare(path.size() - length, length, suffix) == 0;
}

// A ruby or font aspect outside 0.25 .. 4 falls back to 1.
inline void keepAspectInRange(double &aspect)
{
    if (aspect < 0.25 || aspect > 4.0)
        aspect = 1.0;
}
