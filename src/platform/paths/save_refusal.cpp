#include <cstring>
#include <string>
#include <string_view>

#include "platform/paths/paths.h"

namespace qrx::platform {

std::string SaveRefusalReason(int error)
{
    if (error == 0) return {};
    char buffer[256] = {};
    // The GNU strerror_r gives back its text, in `buffer` or a static string of its own.
    return ::strerror_r(error, buffer, sizeof buffer);
}

std::string SaveRefusalText(std::string_view message, std::string_view path, int error)
{
    std::string text(message);
    if (!path.empty()) text.append("\nFile: ").append(path);
    const std::string reason = SaveRefusalReason(error);
    if (!reason.empty()) text.append("\n").append(reason);
    return text;
}

} // namespace qrx::platform
