#include "link/command_frame.h"

#include <algorithm>

#include "platform/clock/clock.h"

namespace qrx {

namespace {

constexpr PayloadEntry kCommandObjectTable[] = {
    {0, 1},  {1, 0},  {2, 0},  {3, 1},  {4, 1},  {10, 12}, {31, 0},  {32, 0}, {33, 1},
    {34, 1}, {35, 0}, {36, 2}, {37, 0}, {59, 0}, {63, 0},  {66, 20}, {74, 1}, {84, 1},
};

constexpr PayloadEntry kRunEngineTable[] = {
    {0, 1},    {1, 0},   {2, 0},   {3, 1},    {4, 1},    {5, 2},   {6, 3},   {7, 2},    {8, 3},    {9, 2},   {10, 1},
    {11, 1},   {12, 1},  {13, 37}, {14, 5},   {15, 37},  {16, 37}, {17, 37}, {18, 1},   {19, 37},  {20, 37}, {21, 37},
    {22, 37},  {23, 3},  {24, 37}, {25, 10},  {26, 37},  {27, 37}, {28, 37}, {29, 37},  {30, 37},  {31, 0},  {32, 0},
    {33, 1},   {34, 1},  {35, 0},  {38, 0},   {39, 0},   {40, 1},  {41, 0},  {43, 1},   {46, 1},   {47, 0},  {48, 0},
    {49, 0},   {50, 0},  {51, 37}, {52, 37},  {53, 12},  {54, 12}, {55, 37}, {56, 37},  {57, 1},   {58, 12}, {59, 12},
    {61, 37},  {62, 0},  {63, 0},  {64, 2},   {65, 0},   {67, 0},  {68, 37}, {69, 56},  {70, 56},  {71, 56}, {72, 37},
    {73, 9},   {74, 1},  {75, 25}, {76, 43},  {77, 1},   {78, 8},  {80, 30}, {81, 152}, {82, 152}, {83, 1},  {84, 1},
    {85, 152}, {86, 1},  {87, 1},  {88, 152}, {89, 2},   {90, 5},  {91, 1},  {92, 1},   {93, 1},   {94, 1},  {95, 1},
    {96, 1},   {97, 0},  {98, 7},  {99, 17},  {100, 17}, {101, 0}, {102, 0}, {103, 1},  {111, 2},  {112, 2}, {116, 1},
    {117, 1},  {118, 1}, {120, 1}, {121, 1},  {122, 3},  {123, 3}, {126, 2}, {128, 7},  {131, 6},  {132, 9}, {133, 6},
    {134, 1},  {139, 0}, {145, 1},
};

constexpr PayloadEntry kHardwareTestTable[] = {
    {0, 1},   {1, 0},   {2, 0},   {3, 1},   {4, 1},   {5, 2},   {6, 3},   {7, 2},   {8, 3},   {9, 2},   {10, 1},
    {11, 1},  {38, 0},  {39, 0},  {40, 1},  {41, 0},  {42, 1},  {47, 0},  {48, 0},  {57, 1},  {58, 1},  {62, 0},
    {63, 0},  {74, 1},  {77, 1},  {84, 1},  {90, 5},  {91, 1},  {92, 1},  {93, 1},  {94, 1},  {95, 1},  {98, 7},
    {102, 1}, {103, 5}, {111, 2}, {112, 2}, {113, 3}, {115, 0}, {121, 1}, {122, 3}, {123, 3}, {126, 2},
};

constexpr PayloadEntry kDocumentTable[] = {{108, 1}, {109, 1}, {114, 2}, {145, 1}};
constexpr PayloadEntry kDownloadTable[] = {{110, 0}};
constexpr PayloadEntry kStepperTable[] = {{130, 1}, {131, 6}, {132, 9}, {133, 6},
                                          {134, 1}, {135, 1}, {136, 1}, {140, 8}};
constexpr PayloadEntry kStageTable[] = {{73, 3}};
constexpr PayloadEntry kDacMultiChannelTable[] = {{5, 8}, {11, 8}, {111, 2}, {112, 2}};
// One parameter word after each code that has one; the cell, purge, drop and cell-on-end codes
// with the count 0.
constexpr PayloadEntry kCellDialogTable[] = {{0, 1},  {1, 0},  {3, 1},  {4, 1},  {9, 1},  {31, 0}, {32, 0}, {33, 1},
                                             {34, 1}, {35, 0}, {37, 0}, {74, 1}, {91, 1}, {92, 1}, {93, 1}, {94, 1}};

// The iR compensation test: the settings it makes and its two step captures (code, count).
constexpr PayloadEntry kIrDialogTable[] = {{0, 1},  {1, 0},  {2, 0},  {3, 1},  {4, 1},  {6, 3},  {8, 3}, {35, 0},
                                           {38, 0}, {39, 0}, {44, 7}, {45, 7}, {46, 1}, {57, 1}, {62, 0}};

// The probe controls of the scanning-probe generations. Generation C with the piezo stage:
// settings, the move to the boundary (six stepper words), the piezo controller, the
// calibration memory, the stepper and the word after a stage reset; codes above 137 go alone.
constexpr PayloadEntry kProbeControlTable[] = {{0, 1},   {1, 0},   {2, 0},   {4, 1},   {79, 6},  {90, 5},
                                               {111, 2}, {112, 2}, {131, 6}, {133, 6}, {134, 1}, {137, 0}};
// Generation C without the piezo stage: the stepper's three payload codes only.
constexpr PayloadEntry kProbeControlSm00Table[] = {{131, 6}, {133, 6}, {134, 1}};
// Generation B: the stage instruction (73) and its repetition to the boundary (79, the repeat
// count first), the open-loop piezo words, the converter codes and the piezo controller.
constexpr PayloadEntry kProbeControlBTable[] = {{0, 1},  {1, 0},  {2, 0},   {3, 1},  {7, 2},  {42, 2},
                                                {43, 0}, {63, 1}, {64, 1},  {65, 1}, {67, 1}, {73, 3},
                                                {79, 4}, {90, 5}, {111, 2}, {112, 2}};
constexpr PayloadEntry kMotorTestTable[] = {{63, 1}, {64, 1}, {65, 1}, {67, 1}, {73, 3}, {90, 5}};
// The first generation with the inchworm motors: its codes mean other things than the later
// ones (70..72 move a motor, 73..75 tell its phase, 76..78 run a calibration). A code of this
// table goes out with its count even when that is 0; any other code alone. Its counts are not
// among the union below: the emulator reads them only while it serves this generation.
constexpr PayloadEntry kProbeControlATable[] = {
    {0, 1},  {1, 0},  {2, 0},  {3, 1},  {4, 1},  {6, 2},  {7, 2},   {8, 1},   {14, 0},  {15, 0}, {38, 0}, {39, 0},
    {49, 1}, {50, 1}, {51, 1}, {52, 1}, {55, 1}, {63, 2}, {70, 12}, {71, 12}, {72, 12}, {73, 1}, {74, 1}, {75, 1},
    {76, 5}, {77, 5}, {78, 5}, {84, 0}, {91, 1}, {92, 1}, {93, 1},  {94, 1},  {99, 0},  {102, 1}};

constexpr CommandSender kAllSenders[] = {
    CommandSender::CommandObject, CommandSender::RunEngine,       CommandSender::HardwareTest,
    CommandSender::Document,      CommandSender::Download,        CommandSender::Stepper,
    CommandSender::Stage,         CommandSender::DacMultiChannel, CommandSender::CellDialog,
    CommandSender::IrDialog,      CommandSender::ProbeControl,    CommandSender::ProbeControlSm00,
    CommandSender::ProbeControlB, CommandSender::MotorTest,
};

} // namespace

std::span<const PayloadEntry> PayloadTable(CommandSender sender)
{
    switch (sender) {
    case CommandSender::CommandObject: return kCommandObjectTable;
    case CommandSender::RunEngine: return kRunEngineTable;
    case CommandSender::HardwareTest: return kHardwareTestTable;
    case CommandSender::Document: return kDocumentTable;
    case CommandSender::Download: return kDownloadTable;
    case CommandSender::Stepper: return kStepperTable;
    case CommandSender::Stage: return kStageTable;
    case CommandSender::DacMultiChannel: return kDacMultiChannelTable;
    case CommandSender::CellDialog: return kCellDialogTable;
    case CommandSender::IrDialog: return kIrDialogTable;
    case CommandSender::ProbeControl: return kProbeControlTable;
    case CommandSender::ProbeControlSm00: return kProbeControlSm00Table;
    case CommandSender::ProbeControlB: return kProbeControlBTable;
    case CommandSender::MotorTest: return kMotorTestTable;
    case CommandSender::ProbeControlA: return kProbeControlATable;
    }
    return {};
}

int PayloadCount(CommandSender sender, uint16_t code)
{
    const auto table = PayloadTable(sender);
    const auto it = std::lower_bound(table.begin(), table.end(), code,
                                     [](const PayloadEntry& e, uint16_t c) { return e.code < c; });
    return (it != table.end() && it->code == code) ? it->count : kBareCode;
}

int LinkCheckRetries(CommandSender sender)
{
    return (sender == CommandSender::CommandObject || sender == CommandSender::RunEngine) ? kLinkCheckRetries : 0;
}

std::vector<uint16_t> PayloadCountsOfAnySender(uint16_t code)
{
    std::vector<uint16_t> counts;
    for (CommandSender s : kAllSenders) {
        const int n = PayloadCount(s, code);
        if (n != kBareCode && std::find(counts.begin(), counts.end(), n) == counts.end())
            counts.push_back(static_cast<uint16_t>(n));
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

std::vector<uint8_t> InstrCommandFrame::Bytes() const
{
    std::vector<uint8_t> out;
    out.reserve(4 + 2 * words.size());
    auto put = [&out](uint16_t w) {
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
    };
    put(code);
    if (hasCount) {
        put(static_cast<uint16_t>(words.size()));
        for (uint16_t w : words) put(w);
    }
    return out;
}

InstrCommandFrame InstrCommandFrame::Build(CommandSender sender, uint16_t code, std::span<const int64_t> values)
{
    InstrCommandFrame f;
    f.code = code;
    const int count = PayloadCount(sender, code);
    if (count == kBareCode) return f;
    f.hasCount = true;
    f.words.assign(static_cast<size_t>(count), 0);
    for (size_t i = 0; i < f.words.size() && i < values.size(); ++i) f.words[i] = WireWord(values[i]);
    return f;
}

InstrCommandFrame StageInstructionFrame(uint16_t code, const std::array<uint8_t, 6>& b)
{
    InstrCommandFrame f;
    f.code = code;
    if (code == CMD_STAGE_INSTRUCTION) {
        f.hasCount = true;
        f.words = {static_cast<uint16_t>(b[0] + 256 * b[1]), static_cast<uint16_t>(b[2] + 256 * b[3]),
                   static_cast<uint16_t>(b[4] + 256 * b[5])};
    }
    return f;
}

int LinkCheckForSender(CSerialLink& link, CommandSender sender, bool retry)
{
    int ok = link.Link();
    const int retries = retry ? LinkCheckRetries(sender) : 0;
    for (int k = 0; !ok && k < retries; ++k) {
        platform::SleepPumping(kLinkRetryWaitMs);
        ok = link.Link();
    }
    return ok;
}

int SendFrame(CSerialLink& link, CommandSender sender, const InstrCommandFrame& frame, bool retry)
{
    if (!LinkCheckForSender(link, sender, retry)) return 0;
    for (uint8_t b : frame.Bytes())
        if (!link.WriteByte(b)) return 0; // the write failure cleared g_bLinkOk
    return 1;
}

int SendCommand(CSerialLink& link, CommandSender sender, uint16_t code, std::span<const int64_t> values,
                bool retry)
{
    return SendFrame(link, sender, InstrCommandFrame::Build(sender, code, values), retry);
}

int SendStageInstruction(CSerialLink& link, uint16_t code, const std::array<uint8_t, 6>& bytes)
{
    return SendFrame(link, CommandSender::Stage, StageInstructionFrame(code, bytes));
}

} // namespace qrx
