#include <cstdlib>
#include <string>

#include "emulator/cell_options.h"
#include "emulator/emulator.h"
#include "emulator/probe_stage.h"

namespace qrx::emulator {

const InstrumentModel* ResolveModel(const std::string& text)
{
    if (const InstrumentModel* m = FindModelByName(text)) return m;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && end && *end == '\0') return FindModelByNumber(static_cast<int>(n));
    return nullptr;
}

std::string KnownModelNames()
{
    std::string names;
    for (const auto& m : kInstrumentModels) {
        if (!names.empty()) names += ", ";
        names += m.name;
    }
    return names;
}

std::string EmulatorHelpText()
{
    std::string models;
    for (const auto& m : kInstrumentModels) {
        if (!models.empty()) models += ", ";
        models += std::string(m.name) + " (" + std::to_string(m.number) + ")";
    }
    return "Usage: qrx-emulator [options]\n"
           "Emulates the electrochemical workstation on a pseudo-terminal. Prints the device\n"
           "path on stdout; point the program's COM1 at it with QRX_COM1=<path>.\n"
           "\n"
           "Options:\n"
           "  --link PATH          also make a symbolic link PATH to the pseudo-terminal\n"
           "  --baud N             line speed of the instrument: 19200 or 115200 (default 115200);\n"
           "                       bytes sent at another speed are dropped as noise\n"
           "  --model NAME         the model whose link check it answers (default Sm00, the model\n"
           "                       a new document talks to); one of\n"
           "                       " +
           models +
           "\n"
           "  --time-scale X       emulated milliseconds per real millisecond (default 1; 10 runs\n"
           "                       experiments ten times faster)\n"
           "  --log FILE           log the wire in both directions ('<' received, '>' sent,\n"
           "                       '#' frames and events) with emulated time in seconds\n"
           "  --cell-ru OHM        uncompensated resistance of the cell model (default 100)\n"
           "  --cell-r OHM         resistor parallel to the capacitor (default 100000)\n"
           "  --cell-c FARAD       capacitor (default 1e-6)\n"
           "  --ir-onset PERCENT   iR compensation level from which the potentiostat rings\n"
           "                       (default: never)\n"
           "  --ir-onset-cap PERCENT  the same with the stabilizing capacitor in (default: never)\n"
           "Faults:\n"
           "  --silent-after N     answer the first N received bytes, then nothing\n"
           "  --hangup-after N     hang up the line after receiving N bytes (0: at once)\n"
           "  --garbage N          send N garbage bytes ahead of every link-check answer\n"
           "  --delay MS           send every answer MS emulated milliseconds late\n"
           "  --refuse-checks N    leave the first N link checks unanswered\n"
           "  --refuse-checks-after CODE:N  once the first frame of command CODE has arrived,\n"
           "                       leave the next N link checks unanswered (11 make one\n"
           "                       command of a run find no instrument)\n"
           "  --stream-silent-after N   send N bytes in all, then nothing (silence inside a\n"
           "                       data stream)\n"
           "  --stream-hangup-after N   hang up once N bytes in all have been sent\n"
           "  --stream-garbage-after N  send random bytes in place of everything after N bytes\n"
           "  --rest-potential V   the cell's potential at rest, read on ADC channel 9 while the\n"
           "                       cell is off\n"
           "  --no-reference       the reference (or counter) electrode is not connected: the\n"
           "                       connection check (code 12) reads the potential channel's limit\n"
           "  --multiplexer WHICH  present (codes 108 and 109 answer 1, the default), absent\n"
           "                       (they answer 0) or silent (no answer)\n"
           "Calibration memory and converters:\n"
           "  --cal-image FILE     load the calibration memory from FILE (bytes from address 0;\n"
           "                       what the file does not cover stays erased, 255)\n"
           "  --cal-erased         start with the calibration memory erased (without either,\n"
           "                       the memory holds the factory ADC calibration)\n"
           "  --cal-write-fault N  break every calibration write at step N: 1..4 a wrong echo\n"
           "                       of handshake byte N, 5 no ready byte, 6 no completion byte\n"
           "  --adc-offset V       zero offset of every ADC range in volts (default 0)\n"
           "  --adc-gain G         gain of every ADC range (default 1)\n"
           "Probe stage (stepper and piezo stages, their controllers, the substrate):\n"
           "  --stage FILE         attach the probe stage described by the profile FILE: start\n"
           "                       positions, limits, piezo ranges, closed-loop controller and\n"
           "                       sensors, substrate (plane, tilt, disks, bands), probe, faults;\n"
           "                       code 7 then reads the probe (channels 0, 11, 9, 3)\n"
           "  --stage-set LINE     one more profile line, applied after FILE (repeatable), for\n"
           "                       example --stage-set 'surface = 100 conductor'; keys: stepper,\n"
           "                       limits, homed, stepper_controller, range[_x|_y|_z], controller,\n"
           "                       sensor_x|y|z, calibration, surface, tilt, disk, band, probe,\n"
           "                       i_inf, potential, noise, fault_answer33,\n"
           "                       fault_transient_position, fault_guard_echo, fault_no_ready,\n"
           "                       fault_no_completion, fault_flat_sensor, fault_sensor_drift,\n"
           "                       fault_stage_silent, fault_stage_cut, fault_silent_boundary,\n"
           "                       generation, stepper_type,\n"
           "                       stage_length, contact (the README describes them)\n"
           "  --probe-gen A|B|C    the probe-control generation it serves (attaches the stage):\n"
           "                       A the three inchworm motors; C the stepper controller with the\n"
           "                       move to the boundary (79); B the chain of motorized stages behind\n"
           "                       code 73 and its repetition (79); for B and C the piezo range\n"
           "                       becomes 86 um, and model Sm00 has no closed-loop controller\n"
           "  --stepper-type N     stepper drive type 0, 1 or 2: the period of the position answer\n"
           "                       before a waveform table is loaded, 16000 nm (0) or 10000 nm (1, 2);\n"
           "                       type 2's words come doubled (default 0)\n"
           "  --stage-length MM    generation B's stages: 25 (travel 28000 um, default) or 50\n"
           "                       (55000 um)\n" +
           CellHelpText() + AcHelpText() + "  --help               show this text\n";
}

bool ParseEmulatorOptions(const std::vector<std::string>& args, EmulatorOptions& o, bool& help, std::string& error)
{
    help = false;
    auto number = [&error](const std::string& opt, const std::string& v, double lo, double hi, double& out) {
        char* end = nullptr;
        out = std::strtod(v.c_str(), &end);
        if (v.empty() || !end || *end != '\0' || !(out >= lo && out <= hi)) {
            error = "Bad value \"" + v + "\" for " + opt + ".";
            return false;
        }
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The probe-control options take their value after '=' or as the next argument.
        if (a.rfind("--probe-gen", 0) == 0 || a.rfind("--stepper-type", 0) == 0 || a.rfind("--stage-length", 0) == 0) {
            const size_t eq = a.find('=');
            const std::string name = a.substr(0, eq);
            if (name != "--probe-gen" && name != "--stepper-type" && name != "--stage-length") {
                error = "Unknown option \"" + a + "\".";
                return false;
            }
            std::string v;
            if (eq != std::string::npos) v = a.substr(eq + 1);
            else if (i + 1 < args.size()) v = args[++i];
            if (name == "--probe-gen") {
                if (v != "A" && v != "B" && v != "C") {
                    error = "--probe-gen takes A, B or C.";
                    return false;
                }
                o.probeGeneration = v[0];
            } else if (name == "--stepper-type") {
                if (v != "0" && v != "1" && v != "2") {
                    error = "--stepper-type takes 0, 1 or 2.";
                    return false;
                }
                o.stepperType = v[0] - '0';
            } else {
                if (v != "25" && v != "50") {
                    error = "--stage-length takes 25 or 50.";
                    return false;
                }
                o.stageLengthMm = std::atoi(v.c_str());
            }
            continue;
        }
        if (a == "--help" || a == "-h") {
            help = true;
            continue;
        }
        if (a == "--cal-erased") {
            o.calErased = true;
            continue;
        }
        if (a == "--no-reference") {
            o.referenceDisconnected = true;
            continue;
        }
        if (a == "--multiplexer") {
            const std::string v = i + 1 < args.size() ? args[++i] : std::string();
            if (v == "present") o.multiplexer = MuxPresence::Present;
            else if (v == "absent") o.multiplexer = MuxPresence::Absent;
            else if (v == "silent") o.multiplexer = MuxPresence::Silent;
            else {
                error = "--multiplexer takes present, absent or silent";
                return false;
            }
            continue;
        }
        bool acKnown = false, acUsed = false;
        const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
        if (!ParseAcOption(a, next, o.ac, acKnown, acUsed, error)) return false;
        if (acKnown) {
            if (acUsed) ++i;
            continue;
        }
        if (!ParseCellOption(a, next, o.cell, acKnown, acUsed, error)) return false;
        if (acKnown) {
            if (acUsed) ++i;
            continue;
        }
        static const char* const kValued[] = {"--link",
                                              "--baud",
                                              "--model",
                                              "--time-scale",
                                              "--log",
                                              "--cell-ru",
                                              "--cell-r",
                                              "--cell-c",
                                              "--ir-onset",
                                              "--ir-onset-cap",
                                              "--silent-after",
                                              "--hangup-after",
                                              "--garbage",
                                              "--delay",
                                              "--refuse-checks",
                                              "--refuse-checks-after",
                                              "--cal-image",
                                              "--cal-write-fault",
                                              "--adc-offset",
                                              "--adc-gain",
                                              "--stream-silent-after",
                                              "--stream-hangup-after",
                                              "--stream-garbage-after",
                                              "--rest-potential",
                                              "--stage",
                                              "--stage-set"};
        bool known = false;
        for (const char* k : kValued) known = known || a == k;
        if (!known) {
            error = "Unknown option \"" + a + "\".";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "Option " + a + " needs a value.";
            return false;
        }
        const std::string& v = args[++i];
        double x = 0;
        if (a == "--link") {
            o.linkPath = v;
        } else if (a == "--baud") {
            if (v != "19200" && v != "115200") {
                error = "The baud rate must be 19200 or 115200.";
                return false;
            }
            o.baud = std::atoi(v.c_str());
        } else if (a == "--model") {
            if (!ResolveModel(v)) {
                error = "Unknown instrument model \"" + v + "\". Known models: " + KnownModelNames() + ".";
                return false;
            }
            o.model = v;
        } else if (a == "--time-scale") {
            if (!number(a, v, 1e-3, 1e6, x)) return false;
            o.timeScale = x;
        } else if (a == "--log") {
            o.logPath = v;
        } else if (a == "--cell-ru") {
            if (!number(a, v, 0, 1e12, x)) return false;
            o.cell.ru = x;
        } else if (a == "--cell-r") {
            if (!number(a, v, 1e-3, 1e15, x)) return false;
            o.cell.r = x;
        } else if (a == "--cell-c") {
            if (!number(a, v, 1e-15, 1, x)) return false;
            o.cell.c = x;
        } else if (a == "--ir-onset") {
            if (!number(a, v, 0, 1e9, x)) return false;
            o.irOnset = x;
        } else if (a == "--ir-onset-cap") {
            if (!number(a, v, 0, 1e9, x)) return false;
            o.irOnsetCap = x;
        } else if (a == "--silent-after") {
            if (!number(a, v, 0, 1e15, x)) return false;
            o.silentAfter = static_cast<long>(x);
        } else if (a == "--hangup-after") {
            if (!number(a, v, 0, 1e15, x)) return false;
            o.hangupAfter = static_cast<long>(x);
        } else if (a == "--garbage") {
            if (!number(a, v, 0, 1000, x)) return false;
            o.garbage = static_cast<int>(x);
        } else if (a == "--delay") {
            if (!number(a, v, 0, 1e7, x)) return false;
            o.answerDelayMs = x;
        } else if (a == "--cal-image") {
            o.calImagePath = v;
        } else if (a == "--cal-write-fault") {
            if (!number(a, v, 1, 6, x)) return false;
            o.calWriteFault = static_cast<int>(x);
        } else if (a == "--adc-offset") {
            if (!number(a, v, -10, 10, x)) return false;
            o.adcOffsetVolts = x;
        } else if (a == "--adc-gain") {
            if (!number(a, v, 0.1, 10, x)) return false;
            o.adcGain = x;
        } else if (a == "--stream-silent-after") {
            if (!number(a, v, 0, 1e15, x)) return false;
            o.streamSilentAfter = static_cast<long>(x);
        } else if (a == "--stream-hangup-after") {
            if (!number(a, v, 0, 1e15, x)) return false;
            o.streamHangupAfter = static_cast<long>(x);
        } else if (a == "--stream-garbage-after") {
            if (!number(a, v, 0, 1e15, x)) return false;
            o.streamGarbageAfter = static_cast<long>(x);
        } else if (a == "--rest-potential") {
            if (!number(a, v, -10, 10, x)) return false;
            o.hasRestPotential = true;
            o.restPotential = x;
        } else if (a == "--stage") {
            o.stagePath = v;
        } else if (a == "--stage-set") {
            ProbeProfile scratch;
            std::string why;
            if (!ApplyProbeProfileLine(scratch, v, why)) {
                error = "Bad stage setting \"" + v + "\": " + why;
                return false;
            }
            o.stageSettings.push_back(v);
        } else if (a == "--refuse-checks") {
            if (!number(a, v, 0, 1e9, x)) return false;
            o.refuseChecks = static_cast<int>(x);
        } else if (a == "--refuse-checks-after") {
            const size_t colon = v.find(':');
            double code = 0;
            if (colon == std::string::npos) {
                error = "Option " + a + " takes CODE:N, as 1:11.";
                return false;
            }
            if (!number(a, v.substr(0, colon), 0, 65535, code) || !number(a, v.substr(colon + 1), 0, 1e9, x))
                return false;
            o.refuseAfterCode = static_cast<int>(code);
            o.refuseAfterCount = static_cast<int>(x);
        } else {
            error = "Unknown option \"" + a + "\".";
            return false;
        }
    }
    // A plain resistor as the cell ("--cell r:R") is what the DC runs see as well.
    if (o.ac.cell.spec.rfind("r:", 0) == 0) {
        const double ohm = std::strtod(o.ac.cell.spec.c_str() + 2, nullptr);
        if (ohm > 0.0) {
            o.cell.resistorOnly = true;
            o.cell.ru = ohm;
        }
    }
    return true;
}

} // namespace qrx::emulator
