/*
 * Wraps the platform queries with fallbacks, and maps bit-rate codes to a name and a megabit rate
 * through a preset table whose column depends on the video format's height. It also holds small
 * helpers: a 64-bit seek, NTSC rate names, hex formatting into static buffers, a timed wait on a
 * condition, and freeing through a pointer.
 */
#include "app/system_utils.h"

#include "app/platform/system_info.h"
#include "profiles/video_format.h"

#include <QMutex>
#include <QWaitCondition>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// Each code has a standard-definition column and a high-definition column; codes 0 to 2 read the
// same in both.
struct BitRatePreset {
    const char *sdName;
    int sdMbps;
    const char *hdName;
    int hdMbps;
};

const BitRatePreset kPresets[] = {
    {"Uncompressed 8 bits", 8, "Uncompressed 8 bits", 8},
    {"Uncompressed 10 bits", 10, "Uncompressed 10 bits", 10},
    {"Uncompressed 12 bits", 12, "Uncompressed 12 bits", 12},
    {"15 Mbits/s", 15, "100 Mbits/s", 100},
    {"30 Mbits/s", 30, "160 Mbits/s", 160},
    {"50 Mbits/s", 50, "220 Mbits/s", 220},
    {"100 Mbits/s", 100, "300 Mbits/s", 300},
    {"10 Mbits/s", 10, "250 Mbits/s", 250},
    {"60 Mbits/s", 60, "125 Mbits/s", 125},
    {"Unknown", 8, "40 Mbits/s", 40},
    {"Unknown", 8, "50 Mbits/s", 50},
    {"Unknown", 8, "60 Mbits/s", 60},
    {"Unknown", 8, "75 Mbits/s", 75},
};
const unsigned int kPresetCount = sizeof kPresets / sizeof kPresets[0];

const char *const kUnknownName = "Unknown";
const int kUnknownMbps = 8;

// The preset entry of a code for a row: true with name and rate, false for a
// code outside the table.
bool preset(unsigned int code, int videoFormatIndex, const char *&name, int &mbps)
{
    if (code >= kPresetCount)
        return false;
    const BitRatePreset &p = kPresets[code];
    // Codes 0 to 2 always take the high-definition column; above that, a format under 720 lines
    // picks standard definition. For example, code 3 gives "15 Mbits/s" and 15 for a 576-line
    // format, but "100 Mbits/s" and 100 for 1080 lines.
    const bool sd = code > 2 && videoFormat(videoFormatIndex).height < 720;
    name = sd ? p.sdName : p.hdName;
    mbps = sd ? p.sdMbps : p.hdMbps;
    return true;
}

void formatHex(char *buffer, size_t size, quint64 value)
{
    // Splitting the value into two 32-bit halves keeps %lx valid where long is 32 bits. The low
    // half is zero-padded to eight digits only when there is a high half, so 0x100000002 prints as
    // 100000002.
    const unsigned long high = static_cast<unsigned long>(value >> 32);
    const unsigned long low = static_cast<unsigned long>(value & 0xFFFFFFFFu);
    if (high)
        std::snprintf(buffer, size, "%lx%08lx", high, low);
    else
        std::snprintf(buffer, size, "%lx", low);
}

} // namespace

int getCpuCount()
{
    const int count = platformCpuCount();
    // A count that platformCpuCount cannot read becomes 1.
    return count > 0 ? count : 1;
}

bool getPrimaryMacAddress(unsigned char mac[6])
{
    return platformPrimaryMacAddress(mac);
}

QString bitRateName(unsigned int code, int videoFormatIndex)
{
    const char *name = kUnknownName;
    int mbps = kUnknownMbps;
    // A code outside the table keeps the defaults, "Unknown" and 8.
    preset(code, videoFormatIndex, name, mbps);
    return QString::fromLatin1(name);
}

int bitRateMbps(unsigned int code, int videoFormatIndex)
{
    const char *name = kUnknownName;
    int mbps = kUnknownMbps;
    preset(code, videoFormatIndex, name, mbps);
    return mbps;
}

bool seekFile64(int fd, qint64 position)
{
    return ::lseek(fd, off_t(position), SEEK_SET) != off_t(-1);
}

QString toNtscRate(const QString &rate)
{
    if (rate == QLatin1String("24.00"))
        return QStringLiteral("23.98");
    if (rate == QLatin1String("30.00"))
        return QStringLiteral("29.97");
    if (rate == QLatin1String("60.00"))
        return QStringLiteral("59.94");
    return rate;
}

const char *formatHex64(quint64 value)
{
    // Each call overwrites the same static buffer, so the returned text lasts only until the next
    // call of this function.
    static char buffer[64];
    formatHex(buffer, sizeof buffer, value);
    return buffer;
}

const char *formatHex64Alt(quint64 value)
{
    static char buffer[64];
    formatHex(buffer, sizeof buffer, value);
    return buffer;
}

bool timedWait(QWaitCondition &condition, unsigned long timeoutMs, QMutex *mutex)
{
    QMutex own;
    QMutex *m = mutex ? mutex : &own;
    m->lock();
    const bool woken = condition.wait(m, timeoutMs);
    m->unlock();
    return woken;
}

int freeAndNull(void **buffer)
{
    if (buffer && *buffer) {
        std::free(*buffer);
        *buffer = nullptr;
    }
    return 0;
}

void noOp(const QString &)
{
}

void noOpSpare()
{
}

int returnZero()
{
    return 0;
}
