/*
 * Clock helpers: both "now" functions return the current time in seconds since the epoch, and both
 * offset functions give the local zone's offset from UTC in seconds.
 */
#include "dci_date.h"

#include <time.h>

extern "C" {

time_t dci_date_now(void)
{
    return time(nullptr);
}

time_t dci_date_now_utc(void)
{
    return time(nullptr);
}

int dci_date_tz_offset(void)
{
    tzset();
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    return static_cast<int>(timegm(&local) - now);
}

int dci_date_local_offset(void)
{
    return dci_date_tz_offset();
}

void *dci_date_echo(void *p)
{
    return p;
}

} /* extern "C" */
