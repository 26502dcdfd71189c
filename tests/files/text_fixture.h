// Texts of the text import tests: a file's bytes, and CR LF line ends for a text written
// with "\n", as the listing writes them.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qrx::test {

inline std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace qrx::test
