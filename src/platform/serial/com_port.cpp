#include "platform/serial/com_port.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <tuple>

namespace qrx::platform {

namespace {

constexpr const char* kFamilies[] = {"ttyUSB", "ttyACM", "ttyS"};

// Family rank and unit number of a device name such as "ttyUSB3"; false for other names.
bool ParseDeviceName(const std::string& name, int& family, unsigned long& unit)
{
    for (int i = 0; i < static_cast<int>(std::size(kFamilies)); ++i) {
        const std::string prefix = kFamilies[i];
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        family = i;
        unit = std::stoul(digits);
        return true;
    }
    return false;
}

} // namespace

std::vector<std::string> SerialDeviceCandidates(const std::string& dev_dir)
{
    struct Entry {
        int family;
        unsigned long unit;
        std::string name;
    };
    std::vector<Entry> entries;
    if (DIR* dir = ::opendir(dev_dir.c_str())) {
        while (const dirent* ent = ::readdir(dir)) {
            Entry e{0, 0, ent->d_name};
            if (ParseDeviceName(e.name, e.family, e.unit)) entries.push_back(std::move(e));
        }
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.family, a.unit) < std::tie(b.family, b.unit); });
    std::vector<std::string> paths;
    const std::string base = dev_dir.empty() || dev_dir.back() == '/' ? dev_dir : dev_dir + "/";
    for (const Entry& e : entries) paths.push_back(base + e.name);
    return paths;
}

std::string ComPortDevicePath(int port, const ComPortLookup& lookup, const std::string& dev_dir)
{
    if (port < kFirstComPort || port > kLastComPort) return {};
    // The environment, set for one start, wins over the profile's lasting entry.
    const std::string variable = "QRX_COM" + std::to_string(port);
    if (const char* value = std::getenv(variable.c_str()); value && *value) return value;
    if (lookup) {
        std::string path = lookup(port);
        if (!path.empty()) return path;
    }
    const std::vector<std::string> candidates = SerialDeviceCandidates(dev_dir);
    if (static_cast<size_t>(port) <= candidates.size()) return candidates[port - 1];
    return {};
}

} // namespace qrx::platform
