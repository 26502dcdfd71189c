#include "platform/clock/local_time.h"

#include <ctime>
#include <utility>

namespace qrx::platform {

namespace {

std::function<LocalDateTime()>& Source()
{
    static std::function<LocalDateTime()> source;
    return source;
}

LocalDateTime MachineLocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    LocalDateTime t;
    if (!localtime_r(&now, &tm)) return t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

} // namespace

LocalDateTime LocalNow()
{
    const auto& source = Source();
    return source ? source() : MachineLocalNow();
}

void SetLocalTimeSource(std::function<LocalDateTime()> source) { Source() = std::move(source); }

ScopedLocalTime::ScopedLocalTime(const LocalDateTime& fixed) : previous_(Source())
{
    Source() = [fixed] { return fixed; };
}

ScopedLocalTime::~ScopedLocalTime() { Source() = std::move(previous_); }

} // namespace qrx::platform
