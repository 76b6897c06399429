/*
 * One test checks the small helpers: rate strings, hex formatting, freeing through a pointer, and
 * a timed wait on a condition nobody signals.
 */
#include "app/base/system_utils.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QWaitCondition>

#include <cstdlib>
#include <cstring>

TEST(SystemUtils, SmallConversions)
{
    EXPECT_EQ(toNtscRate("24.00"), "23.98");
    EXPECT_EQ(toNtscRate("30.00"), "29.97");
    EXPECT_EQ(toNtscRate("60.00"), "59.94");
    EXPECT_EQ(toNtscRate("25.00"), "25.00");
    EXPECT_EQ(toNtscRate("24"), "24");

    EXPECT_STREQ(formatHex64(0), "0");
    EXPECT_STREQ(formatHex64(quint64(1) << 32), "100000000");
    EXPECT_STREQ(formatHex64((quint64(1) << 32) - 1), "ffffffff");
    // Both results are checked after both calls, so the two formatters must not write into the
    // same buffer.
    const char *a = formatHex64(0xabcULL);
    const char *b = formatHex64Alt(0x123456789abcdef0ULL);
    EXPECT_STREQ(a, "abc");
    EXPECT_STREQ(b, "123456789abcdef0");

    void *buffer = std::malloc(16);
    EXPECT_EQ(freeAndNull(&buffer), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(freeAndNull(&buffer), 0);

    EXPECT_GE(getCpuCount(), 1);
    EXPECT_EQ(returnZero(), 0);

    QWaitCondition never;
    EXPECT_FALSE(timedWait(never, 10, nullptr));
    QMutex mutex;
    // With a mutex passed in, the wait must return with it free, which tryLock checks.
    EXPECT_FALSE(timedWait(never, 10, &mutex));
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
}
