// LUT files come from users and other tools: the CSV reader must take any
// bytes, and whatever it accepts must be a curve of 4096 points on the
// 12-bit scale. The first byte chooses the bit depth.
#include "filters/csv_lut.h"
#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const CsvLut &lut)
{
    if (lut.status != CsvLutStatus::Ok) {
        if (!lut.points.isEmpty())
            std::abort();
        return;
    }
    if (!isAllowedLutSize(lut.entryCount) || lut.points.size() != kLutPoints)
        std::abort();
    for (double v : lut.points) {
        if (!(v >= 0.0 && v <= kLutMaxValue))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int bitDepth = (data[0] & 1) ? 16 : 12;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const CsvLut parsed = parseCsvLut(text, bitDepth);
    check(parsed);

    // The same bytes through the file reader give the same answer.
    const FilePtr file = memoryFile(data + 1, size - 1);
    if (!file)
        return 0;
    const CsvLut read = readCsvLut(QStringLiteral("/proc/self/fd/%1").arg(fileno(file.get())), bitDepth);
    if (read.status != parsed.status || read.entryCount != parsed.entryCount || read.points != parsed.points)
        std::abort();
    return 0;
}
