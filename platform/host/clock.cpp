// Local time with real hundredths.
#include <time.h>

#include "platform/clock.h"
#include "platform/host/os.h"

// Seconds and nanoseconds come from a single clock reading, so the hundredths belong to the second
// they are returned with.
static struct tm Now(long& nanoseconds) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local = {};
    HostLocalTime(ts.tv_sec, local);
    nanoseconds = ts.tv_nsec;
    return local;
}

void GetTime(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths) {
    long ns;
    struct tm t = Now(ns);
    hour = (uint8_t)t.tm_hour;
    minute = (uint8_t)t.tm_min;
    // A leap second can give 60, which is held at 59.
    second = (uint8_t)(t.tm_sec > 59 ? 59 : t.tm_sec);
    // Ten million nanoseconds make one hundredth: 999999999 gives 99.
    hundredths = (uint8_t)(ns / 10000000);
}

void GetDate(uint16_t& year, uint8_t& month, uint8_t& day, uint8_t& weekday) {
    long ns;
    struct tm t = Now(ns);
    year = (uint16_t)(t.tm_year + 1900);
    month = (uint8_t)(t.tm_mon + 1);
    day = (uint8_t)t.tm_mday;
    weekday = (uint8_t)t.tm_wday;
}
