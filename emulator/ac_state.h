// What the AC and impedance commands leave in the instrument: the sine-table memory with the
// amplitude code of the set it holds, the option module, the generator words, the front end's
// AC switches and the AC faults. Part of InstrumentState (`ac`).
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/ac_cell.h"

namespace qrx::emulator {

inline constexpr uint16_t kNoTableSetCode = 0xFFFF; // command 67 in a fresh instrument
inline constexpr uint8_t kTableAnswerByte = 0x06;   // the byte after every table (not examined)

struct TableUpload {
    uint16_t address = 0;
    uint16_t count = 0;
    uint16_t amplitudeCode = 0;
};

struct AcState {
    // The sine-table memory: 65536 words, offset-binary DAC codes (32768: 0 V).
    std::vector<uint16_t> tables = std::vector<uint16_t>(65536, 32768);
    uint16_t heldCode = kNoTableSetCode; // amplitude code of the set held (command 67)
    std::vector<TableUpload> uploads;    // completed uploads since the start
    int uploadsCut = 0;                  // uploads given up: the sender fell silent
    // Emulated milliseconds of silence after which an upload in progress is given up (two
    // seconds of real time at the emulator's time scale).
    double uploadGapMs = 2000.0;
    // The option module (range module of hardware option 22): in after 64, out after 65.
    bool optionModuleIn = false;
    uint16_t optionWord1 = 0, optionWord2 = 0;
    // The hardware sine generator (command 98): its seven words; amplitude code 0 is off.
    std::array<uint16_t, 7> generator{};
    // Front-end switch 1 (command 91): open (0) cuts the cell current while a range changes.
    bool switch1Open = false;
    // Fault: the galvanostat drives no current on this current range (a range relay that does
    // not close); -1: every range works.
    int deadGalvanostatRange = -1;
    // The galvanostat's potential path lags and scales the response of the quarter sums of
    // command 58 (the tables of 1 kHz - 10 kHz and 100 Hz - 1 kHz) by frequency and current
    // range, as a real front end does; the host's corrections remove it. Off: an ideal path.
    bool galvanostatFrontEndLag = true;
    // An AC measurement has set the front end up (the converter reads the AC paths).
    bool acFrontEnd = false;
    // The cell.
    AcCell cell;
    double restPotential = 0.0; // open-circuit potential of the cell (V)
    // Line speed of the answers (bytes leave at baud / 10 per second of emulated time) and
    // whether an upload takes the time its bytes need on the line before its answer byte.
    int baud = 115200;
    bool throttleUploads = false;
    // Faults: answers `answerLengthError` bytes shorter (negative: longer, padded with 0);
    // a DC level on the current converter output (V); the converter overloaded (every
    // current reading at full scale); command 67 frozen at 0xFFFF.
    int answerLengthError = 0;
    double dcOffsetVolts = 0.0;
    bool overload = false;
    bool frozenCode = false;
    // A text dump of the table memory, rewritten after every completed upload.
    std::string tableDumpPath;
    int measurements = 0; // AC answers completed
    // Fault: the instrument keeps taking commands but answers no AC measurement once this
    // many have been started (-1: off); answersStarted counts them.
    int answerLimit = -1;
    int answersStarted = 0;
    // The spectrum of the table period played last, kept while neither the table memory nor
    // the period nor the potential range changes (its transform is the costly part).
    struct Spectrum {
        uint32_t address = 0, period = 0;
        size_t uploads = static_cast<size_t>(-1);
        double stepVolts = 0;
        std::vector<std::complex<double>> harmonics; // index k: harmonic k (1-based), V peak
    } spectrum;
    // The second channel of a sampled record (code 99, data mode 2) taken with the run-setup
    // word at 1: the instrument sends it once code 43 has set that word back to 0.
    std::vector<uint8_t> heldRecord;
};

} // namespace qrx::emulator
