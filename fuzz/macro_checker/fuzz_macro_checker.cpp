// The macro checker over arbitrary text. The file system is answered by a probe that
// touches nothing, so folder and file lines are checked without creating files. Whatever
// the text, the three passes end with accept or one message, and every line splits and
// reads its number without leaving the text.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "macro/macro_checker.h"
#include "macro/macro_line.h"

namespace {

class NoFileSystem final : public qrx::MacroFileProbe {
public:
    bool FolderWritable(const std::string& folder) override { return Answer(folder); }
    bool Exists(const std::string& path) override { return Answer(path + "?"); }
    bool CanCreate(const std::string& path) override { return Answer(path + "!"); }

private:
    static bool Answer(const std::string& s) { return std::hash<std::string>{}(s) % 2 == 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    NoFileSystem probe;
    qrx::CMacroChecker checker(&probe);
    const int ok = checker.CheckMacro(text);
    if (ok != 0 && ok != 1) std::abort();

    // Every line on its own, as the interpreter would take it.
    size_t start = 0;
    while (start <= text.size()) {
        qrx::ParsedMacroLine line;
        qrx::SplitMacroLine(std::string_view(text).substr(start), line);
        if (line.line.size() > text.size() - start) std::abort();
        const float value = qrx::ReadMacroNumber(qrx::ReduceInterpreterParameter(line.parameter));
        if (value != value) std::abort(); // never NaN
        const size_t lf = text.find('\n', start);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return 0;
}
