// The local calendar date and time, as the program stamps runs and files with it. Tests fix
// it with ScopedLocalTime so that stamped output is reproducible.
#pragma once

#include <functional>

namespace qrx::platform {

struct LocalDateTime {
    int year = 0;   // four digits
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59 (60 in a leap second)

    bool operator==(const LocalDateTime&) const = default;
};

// The local date and time now: the machine's, unless a source was installed.
LocalDateTime LocalNow();

// Installs a source of the local date and time (an empty function restores the machine's).
void SetLocalTimeSource(std::function<LocalDateTime()> source);

// Fixes LocalNow() at `fixed` for the lifetime of the guard, then puts the previous source back.
class ScopedLocalTime {
public:
    explicit ScopedLocalTime(const LocalDateTime& fixed);
    ~ScopedLocalTime();
    ScopedLocalTime(const ScopedLocalTime&) = delete;
    ScopedLocalTime& operator=(const ScopedLocalTime&) = delete;

private:
    std::function<LocalDateTime()> previous_;
};

} // namespace qrx::platform
