// The AC and impedance side of the instrument: the sine-table memory (23, 67), the option
// module (64, 65), the generator words (98), and the measurements that answer with quarter
// sums, peaks and records (52 to 56, 58, 59, 99, 100), each run as an activity that answers
// after its measuring time and sends its answer at the line's speed.
//
// The front end as these measurements see it:
//   cell potential        e = E_dc + (code - 32768) x E1 step of the potential range
//   current path (ch. 1)  (i / S + current bias) x 10^(current stages), S the resistor's A/V
//   potential path        (-e + offset) x 10^(stages): on channel 1 while the potential
//                         measurement (48) is open or in galvanostat mode, with the current
//                         bias as offset and the current stages; on channel 2 with the E2
//                         offset (mode 1) and the potential-channel stages (123)
// Every reading goes through its ADC's range, offset and gain (AdcCodeOf) and is clipped at
// the converter's full scale there.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/ac_measure.h"
#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

void WriteTableDump(const AcState& ac)
{
    if (ac.tableDumpPath.empty()) return;
    std::FILE* f = std::fopen(ac.tableDumpPath.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "# held amplitude code %u\n", ac.heldCode);
    std::vector<bool> written(ac.tables.size(), false);
    for (size_t k = 0; k < ac.uploads.size(); ++k) {
        const TableUpload& u = ac.uploads[k];
        std::fprintf(f, "# upload %zu: address %u, %u words, amplitude code %u\n", k + 1, u.address, u.count,
                     u.amplitudeCode);
        for (uint32_t j = 0; j < u.count && u.address + j < written.size(); ++j) written[u.address + j] = true;
    }
    for (size_t a = 0; a < written.size(); ++a)
        if (written[a]) std::fprintf(f, "%zu %u\n", a, ac.tables[a]);
    std::fclose(f);
}

// An answer that leaves after its measuring time, at the line's speed.
class AnswerActivity final : public Activity {
public:
    // `measuredAt`: the potential a measurement's readings were taken at, noted in the record
    // of the run this answer is (a table upload measures nothing).
    AnswerActivity(double due_ms, std::vector<uint8_t> bytes, int baud, std::string done,
                   std::optional<double> measuredAt = std::nullopt)
        : due_(due_ms), bytes_(std::move(bytes)), bytesPerMs_(std::max(baud, 300) / 10.0 / 1000.0),
          done_(std::move(done)), measuredAt_(measuredAt)
    {}
    bool Tick(Instrument& ins, double now_ms) override
    {
        if (measuredAt_) {
            ins.NoteAppliedBiasReading(*measuredAt_);
            measuredAt_.reset();
        }
        if (now_ms < due_) return true;
        const double allowed = std::floor((now_ms - due_) * bytesPerMs_) + 1.0;
        const size_t upTo =
            allowed >= static_cast<double>(bytes_.size()) ? bytes_.size() : static_cast<size_t>(allowed);
        if (upTo > sent_) {
            ins.Send(std::vector<uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(sent_),
                                          bytes_.begin() + static_cast<std::ptrdiff_t>(upTo)));
            sent_ = upTo;
        }
        if (sent_ < bytes_.size()) return true;
        ++ins.State().ac.measurements;
        if (!done_.empty()) ins.Note(done_);
        return false;
    }

private:
    double due_;
    std::vector<uint8_t> bytes_;
    double bytesPerMs_;
    std::string done_;
    std::optional<double> measuredAt_;
    size_t sent_ = 0;
};

// Starts the answer of a measurement of `seconds`, with the wrong-length fault applied.
void Answer(Instrument& ins, double seconds, std::vector<uint8_t> bytes, const std::string& what, double measuredAt)
{
    AcState& ac = ins.State().ac;
    if (ac.answerLimit >= 0 && ac.answersStarted >= ac.answerLimit) {
        ins.Note(what + "; left unanswered (answer limit)");
        return;
    }
    ++ac.answersStarted;
    if (ac.answerLengthError > 0)
        bytes.resize(bytes.size() > static_cast<size_t>(ac.answerLengthError) ? bytes.size() - ac.answerLengthError
                                                                              : 0);
    else if (ac.answerLengthError < 0) bytes.resize(bytes.size() + static_cast<size_t>(-ac.answerLengthError), 0);
    char buf[80];
    std::snprintf(buf, sizeof buf, "; measuring %.6g s, answer %zu bytes", seconds, bytes.size());
    ins.Note(what + buf);
    const double due = ins.NowMs() + std::max(seconds, 0.0) * 1000.0;
    ins.StartActivity(std::make_unique<AnswerActivity>(due, std::move(bytes), ac.baud,
                                                       "answer of " + what.substr(0, what.find(':')) + " sent",
                                                       measuredAt));
}

// The table upload: `count` raw words to the table memory from `address`, then one byte.
void StartUpload(Instrument& ins, const ReceivedFrame& f)
{
    if (!f.hasCount || f.words.size() < 3) {
        ins.Note("command 23 without its three words: ignored");
        return;
    }
    const TableUpload upload{W(f, 1), W(f, 0), W(f, 2)};
    AcState& ac = ins.State().ac;
    ac.acFrontEnd = true;
    char buf[120];
    std::snprintf(buf, sizeof buf, "table upload: %u words to address %u, amplitude code %u", upload.count,
                  upload.address, upload.amplitudeCode);
    ins.Note(buf);
    auto finish = [&ins, upload]() {
        AcState& a = ins.State().ac;
        a.heldCode = upload.amplitudeCode;
        a.uploads.push_back(upload);
        WriteTableDump(a);
        if (a.throttleUploads) {
            // The words took their time on the line: 10 bits a byte.
            const double ms = (4.0 + 2.0 * upload.count) * 10.0 * 1000.0 / std::max(a.baud, 300);
            ins.StartActivity(std::make_unique<AnswerActivity>(ins.NowMs() + ms, std::vector<uint8_t>{kTableAnswerByte},
                                                               a.baud, "table upload answered"));
        } else {
            ins.Send(kTableAnswerByte);
        }
    };
    if (upload.count == 0) {
        finish();
        return;
    }
    struct Progress {
        uint32_t word = 0;
        int low = -1;
        int dropped = 0;
        double lastMs = 0;
    };
    auto progress = std::make_shared<Progress>();
    progress->lastMs = ins.NowMs();
    ins.SetRawConsumer([&ins, upload, progress, finish](uint8_t b) {
        // A sender that fell silent in the middle of a table has given it up: the byte after
        // the silence starts an exchange again, and the held code stays as it was.
        AcState& a = ins.State().ac;
        if (ins.NowMs() - progress->lastMs > a.uploadGapMs) {
            ++a.uploadsCut;
            ins.Note("table upload given up after " + std::to_string(progress->word) +
                     " words: the sender fell silent");
            ins.Refeed(b);
            return true;
        }
        progress->lastMs = ins.NowMs();
        if (progress->low < 0) {
            progress->low = b;
            return false;
        }
        const auto word = static_cast<uint16_t>(progress->low | (b << 8));
        progress->low = -1;
        const uint32_t at = static_cast<uint32_t>(upload.address) + progress->word;
        auto& mem = ins.State().ac.tables;
        if (at < mem.size()) mem[at] = word;
        else ++progress->dropped;
        if (++progress->word < upload.count) return false;
        if (progress->dropped > 0)
            ins.Note(std::to_string(progress->dropped) + " table words beyond the memory's end dropped");
        finish();
        return true;
    });
}

// Chains `code` to the handler registered before: `mine` sees the frame first and returns
// true when it handled it.
void Chain(CommandRegistry& r, uint16_t code, std::function<bool(Instrument&, const ReceivedFrame&)> mine)
{
    const CommandHandler* found = r.Find(code);
    CommandHandler previous = found ? *found : CommandHandler();
    r.Register(code, [previous, mine = std::move(mine)](Instrument& i, const ReceivedFrame& f) {
        if (mine(i, f)) return;
        if (previous) previous(i, f);
    });
}

// The probe stage sends 63, 64 and 65 with one word (piezo DAC words); those frames belong to
// the handler registered before this one (or after it, which then forwards the rest here).
bool IsPiezoForm(const ReceivedFrame& f) { return f.hasCount && f.words.size() == 1; }

void Measure(Instrument& ins, const ReceivedFrame& f)
{
    if (!f.hasCount) {
        ins.Note("measurement code " + std::to_string(f.code) + " without its words: ignored");
        return;
    }
    ins.State().ac.acFrontEnd = true;
    AcMeasurement m = RunAcMeasurement(ins, f);
    if (!m.ok) {
        ins.Note("command " + std::to_string(f.code) + ": " + m.error + "; no answer");
        return;
    }
    Answer(ins, m.seconds, std::move(m.bytes), m.description, ins.AppliedVolts());
}

} // namespace

void RegisterAcHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_LOAD_SINE_TABLE, [](Instrument& i, F f) { StartUpload(i, f); });
    r.Register(67, [](Instrument& i, F) {
        AcState& ac = i.State().ac;
        ac.acFrontEnd = true;
        const uint16_t code = ac.frozenCode ? kNoTableSetCode : ac.heldCode;
        i.Send(static_cast<uint8_t>(code & 0xFF));
        i.Send(static_cast<uint8_t>(code >> 8));
    });
    Chain(r, CMD_OPTION_MODULE_ON, [](Instrument& i, F f) {
        if (IsPiezoForm(f)) return false;
        AcState& ac = i.State().ac;
        ac.optionModuleIn = true;
        ac.optionWord1 = W(f, 0);
        ac.optionWord2 = W(f, 1);
        return true;
    });
    Chain(r, CMD_OPTION_MODULE_OFF, [](Instrument& i, F f) {
        if (IsPiezoForm(f)) return false;
        i.State().ac.optionModuleIn = false;
        return true;
    });
    // 63 with one word is the probe stage's; without words it is answered by the core handler.
    Chain(r, CMD_SET_SINE_WAVE, [](Instrument& i, F f) {
        for (size_t k = 0; k < 7; ++k) i.State().ac.generator[k] = W(f, k);
        return false;
    });
    Chain(r, CMD_SET_CELL_CONFIG, [](Instrument& i, F f) {
        // The resistor code and the three x10 stages of the current converter.
        InstrumentState& st = i.State();
        const uint16_t w = W(f, 0);
        st.sensitivity = static_cast<uint16_t>(w & 0x0F);
        st.gainStages = {static_cast<uint16_t>((w >> 4) & 1), static_cast<uint16_t>((w >> 5) & 1),
                         static_cast<uint16_t>((w >> 6) & 1)};
        st.ac.acFrontEnd = true;
        return false;
    });
    Chain(r, CMD_SET_SWITCH_1, [](Instrument& i, F f) {
        i.State().ac.switch1Open = W(f, 0) == 0;
        return false;
    });
    Chain(r, CMD_CELL_OFF, [](Instrument& i, F) {
        i.State().ac.acFrontEnd = false;
        return false;
    });
    Chain(r, CMD_READ_ADC_SUM, [](Instrument& i, F f) {
        double code = 0;
        if (!i.State().ac.acFrontEnd || !AcAdcReading(i, W(f, 0), code)) return false;
        if (!std::isfinite(code)) code = 0;
        i.SendUInt(static_cast<uint64_t>(std::clamp(std::round(code * W(f, 1)), 0.0, 4294967295.0)), 4);
        return true;
    });
    for (uint16_t code : {52, 53, 54, 55, 56, 58, 59, 99, 100})
        r.Register(code, [](Instrument& i, F f) { Measure(i, f); });
}

} // namespace qrx::emulator
