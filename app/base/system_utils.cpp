/*
 * Small helpers: the processor count and hardware address from the platform layer, an absolute
 * 64-bit seek, frame-rate renaming, hexadecimal formatting, a timed wait and freeing a buffer. The
 * two hex formatters share formatHex but each has its own static buffer, so a result of one
 * survives a call of the other.
 */
#include "app/base/system_utils.h"

#include "app/platform/system_info.h"

#include <QMutex>
#include <QWaitCondition>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

void formatHex(char *buffer, size_t size, quint64 value)
{
    // Split into 32-bit halves so that %lx serves where unsigned long holds only 32 bits. When the
    // high half is nonzero, the low half is padded to eight digits: 0x10000000A gives "1" then
    // "0000000a".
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
    // A zero or negative count from the platform becomes 1.
    return count > 0 ? count : 1;
}

bool getPrimaryMacAddress(unsigned char mac[6])
{
    return platformPrimaryMacAddress(mac);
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
    // With a null `mutex`, a local one is locked for this wait only, so only a wake that comes
    // during the wait is seen.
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

void noOp(const QString &) {}

void noOpSpare() {}

int returnZero()
{
    return 0;
}
