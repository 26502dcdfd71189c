/*
 * Turns the AC group of command-line options into an AcOptions and then into settings of the
 * emulated instrument. ParseAcOption handles one option per call and gathers the results in the
 * same AcOptions, where a repeated option replaces its earlier value. ApplyAcOptions belongs after
 * the last of these calls, since it configures the cell from the whole set at once and copies the
 * rest into the instrument's state. Problems in the text of a value show up while parsing, while a
 * cell that cannot be built shows up only when the options are applied.
 */
#include "emulator/ac_options.h"

#include <cmath>
#include <cstdlib>

#include "emulator/instrument.h"

namespace qrx::emulator {

namespace {

// Accepts `v` only if strtod consumes all of it, so "12x" fails. The separate empty test is needed
// because an empty string also leaves `end` at the terminator and would pass as 0. The range test
// is written as a negation so that NaN, for which both comparisons are false, is refused. `out` is
// overwritten even on failure.
bool Number(const std::string& name, const std::string& v, double lo, double hi, double& out, std::string& error)
{
    char* end = nullptr;
    out = std::strtod(v.c_str(), &end);
    if (v.empty() || !end || *end != '\0' || !(out >= lo && out <= hi)) {
        error = "Bad value \"" + v + "\" for " + name + ".";
        return false;
    }
    return true;
}

} // namespace

// An unknown name also returns true, with `known` false, so the caller has to look at `known`
// before taking true as "handled".
bool ParseAcOption(const std::string& name, const std::string* value, AcOptions& o, bool& known, bool& usedValue,
                   std::string& error)
{
    known = true;
    usedValue = false;
    // The assignment yields true, so each of these switches is set and reported as success in one
    // statement, with `usedValue` still false.
    if (name == "--throttle-uploads") return o.throttleUploads = true;
    if (name == "--overload") return o.overload = true;
    if (name == "--frozen-code") return o.frozenCode = true;
    if (name == "--ideal-galvanostat") return o.idealGalvanostat = true;
    // Has to match the chain of branches below: a name missing here is reported as unknown before
    // its branch is reached, and one listed without a branch would swallow its value and do
    // nothing.
    static const char* const kValued[] = {"--cell",       "--cell-imp",        "--cell-leak",           "--cell-noise",
                                          "--noise-seed", "--hardware-option", "--answer-length-error", "--dc-offset",
                                          "--table-dump", "--rct-drift"};
    bool valued = false;
    for (const char* k : kValued) valued = valued || name == k;
    if (!valued) {
        known = false;
        return true;
    }
    if (!value) {
        error = "Option " + name + " needs a value.";
        return false;
    }
    // Set before the value is checked, so it is true even when the value turns out to be bad.
    usedValue = true;
    const std::string& v = *value;
    double x = 0;
    if (name == "--cell") {
        // The check comes first, so a bad specification leaves the earlier one in place.
        if (!ParseCellSpec(v, error)) return false;
        o.cell.spec = v;
    } else if (name == "--cell-imp") {
        o.cell.impFile = v;
    } else if (name == "--cell-leak") {
        if (!Number(name, v, 0, 1e15, x, error)) return false;
        o.cell.leakOhm = x;
    } else if (name == "--cell-noise") {
        if (!Number(name, v, 0, 1, x, error)) return false;
        o.cell.noiseVolts = x;
    } else if (name == "--noise-seed") {
        // The upper limit is the largest 32-bit value, which keeps the cast below in range.
        if (!Number(name, v, 0, 4294967295.0, x, error)) return false;
        o.cell.noiseSeed = static_cast<uint32_t>(x);
    } else if (name == "--hardware-option") {
        // Number takes fractions, so whole numbers are checked here: 22 passes, 22.5 gets the same
        // error text as a value out of range.
        if (!Number(name, v, 0, 254, x, error) || x != std::floor(x)) {
            error = "Bad value \"" + v + "\" for " + name + ".";
            return false;
        }
        o.hardwareOption = static_cast<int>(x);
    } else if (name == "--answer-length-error") {
        if (!Number(name, v, -1000, 1000, x, error)) return false;
        o.answerLengthError = static_cast<int>(x);
    } else if (name == "--dc-offset") {
        if (!Number(name, v, -20, 20, x, error)) return false;
        o.dcOffsetVolts = x;
    } else if (name == "--rct-drift") {
        // PERHOUR,DECADESPERVOLT
        const auto comma = v.find(',');
        char* end = nullptr;
        const double perHour = std::strtod(v.c_str(), &end);
        // Without a comma the first number must fill the whole value and perVolt stays 0. With
        // one, the number must stop exactly at it: "0.5,1" has its comma at index 3, where strtod
        // stops, and "1" is left for the second half.
        const bool firstOk = end && (comma == std::string::npos ? *end == '\0' : end == v.c_str() + comma);
        double perVolt = 0.0;
        bool secondOk = true;
        if (comma != std::string::npos) {
            const std::string rest = v.substr(comma + 1);
            char* end2 = nullptr;
            perVolt = std::strtod(rest.c_str(), &end2);
            secondOk = !rest.empty() && end2 && *end2 == '\0';
        }
        // The finite tests catch NaN, which would slip through the two magnitude comparisons. Both
        // halves are checked before either is stored.
        if (v.empty() || !firstOk || !secondOk || !std::isfinite(perHour) || !std::isfinite(perVolt) ||
            std::fabs(perHour) > 1e6 || std::fabs(perVolt) > 10) {
            error = "Bad value \"" + v + "\" for " + name + " (use PERHOUR,DECADESPERVOLT, for example 0.5,1).";
            return false;
        }
        o.cell.rctPerHour = perHour;
        o.cell.rctDecadesPerVolt = perVolt;
    } else if (name == "--table-dump") {
        o.tableDumpPath = v;
    }
    return true;
}

// The defaults quoted in this text are typed by hand and have to follow the initial values in
// AcOptions and the cell options.
std::string AcHelpText()
{
    return "AC and impedance cell (the cell that AC measurements see; DC runs keep the cell above):\n"
           "  --cell r:R           a resistor of R ohm (DC runs see the same resistor)\n"
           "  --cell rc:R,C        R ohm in series with C farad\n"
           "  --cell randles:RU,RCT,CDL  RU ohm in series with RCT ohm parallel to CDL farad\n"
           "                       (without --cell or --cell-imp: the DC cell's Ru + R||C)\n"
           "  --cell-imp FILE      any \".imp\" circuit file of the impedance simulator\n"
           "  --cell-leak OHM      DC resistance of the cell (default none: no DC current)\n"
           "  --cell-noise V       rms noise on every converter reading (default 0)\n"
           "  --rct-drift H,V      the Randles cell's Rct times (1 + H x hours) x 10^(V x E) at the DC\n"
           "                       potential E (default 0,0: a fixed Rct)\n"
           "  --noise-seed N       seed of that noise (default 1)\n"
           "  --hardware-option N  the byte answered to the hardware-option query (3: the\n"
           "                       current booster, 2 A/V at sensitivity 0, 0.2 A/V at code 0 of\n"
           "                       the AC front end; 22: range module); default: none fitted\n"
           "  --throttle-uploads   a sine-table upload is answered only after its bytes would\n"
           "                       have crossed the line at the baud rate\n"
           "  --table-dump FILE    write the table memory (address and word per line) after\n"
           "                       every completed table upload\n"
           "AC faults:\n"
           "  --answer-length-error N  every AC answer N bytes short (negative: N bytes long)\n"
           "  --dc-offset V        a DC level of V volts on the current converter output\n"
           "  --overload           the current converter overloaded: every reading at full scale\n"
           "  --frozen-code        the table-set query always answers 65535 (no set held)\n"
           "  --ideal-galvanostat  the galvanostat's potential path without its lag above 100 Hz\n";
}

bool ApplyAcOptions(const AcOptions& o, const CellParams& dcCell, int baud, double timeScale, Instrument& ins,
                    std::string& error)
{
    InstrumentState& st = ins.State();
    // Done first so that a cell that fails to configure returns before the other settings are
    // touched.
    if (!st.ac.cell.Configure(o.cell, dcCell, error)) return false;
    // The default of -1 leaves the instrument's own value alone; the cast is lossless for the
    // parsed range 0 to 254.
    if (o.hardwareOption >= 0) st.hardwareOption = static_cast<uint8_t>(o.hardwareOption);
    st.ac.baud = baud;
    // Two real seconds expressed in emulated milliseconds: a time scale of 10 gives 20000.
    st.ac.uploadGapMs = 2000.0 * timeScale;
    st.ac.throttleUploads = o.throttleUploads;
    st.ac.answerLengthError = o.answerLengthError;
    st.ac.dcOffsetVolts = o.dcOffsetVolts;
    st.ac.overload = o.overload;
    st.ac.frozenCode = o.frozenCode;
    // Inverted, because the option names the ideal path while the state holds whether the lag is
    // present.
    st.ac.galvanostatFrontEndLag = !o.idealGalvanostat;
    st.ac.tableDumpPath = o.tableDumpPath;
    return true;
}

} // namespace qrx::emulator
