// The text import of the program's own listing layout: the date line, the technique title,
// the header section (until the first blank line), the parameter section (until the first
// line without a known label) and the data rows (until "Summary" or the end of the file).
//
// Labels of the header section count only at the start of their line, so a header text or
// note that mentions "Baseline" or "File:" stays text. A parameter line is decided by the
// longest label it holds, its value read from the fixed column behind that label.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/data_file_rec.h"
#include "files/text/list_data.h"
#include "files/text/text_import_rules.h"
#include "platform/ui/ui_host.h"
#include "techniques/ftacv_scan.h"
#include "techniques/technique_id.h"

namespace qrx {

using namespace textimport;

namespace {

constexpr const char* kMonths[12] = {"Jan.", "Feb.", "Mar.",  "Apr.", "May",  "June",
                                     "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};

struct TitleRow {
    const char* title;
    int32_t id;
    int polarographic;
    int stripping;
};

// The titles a listing starts with, and the variant flag each one sets. The listing's own
// names of a few techniques are read as well as the long names.
constexpr TitleRow kTitles[] = {
    {"Cyclic Voltammetry", 0, 0, 0},
    {"Cyclic Stripping Voltammetry", 0, 0, 1},
    {"Linear Sweep Voltammetry", 1, 0, 0},
    {"Linear Sweep Stripping Voltammetry", 1, 0, 1},
    {"Staircase Voltammetry", 2, 0, 0},
    {"Sampled Current Polarography", 2, 1, 0},
    {"Staircase Stripping Voltammetry", 2, 0, 1},
    {"Tafel Plot", 3, 0, 0},
    {"Chronoamperometry", 4, 0, 0},
    {"Chronocoulometry", 5, 0, 0},
    {"Differential Pulse Voltammetry", 6, 0, 0},
    {"Differential Pulse Polarography", 6, 1, 0},
    {"Differential Pulse Stripping Voltammetry", 6, 0, 1},
    {"Normal Pulse Voltammetry", 7, 0, 0},
    {"Normal Pulse Polarography", 7, 1, 0},
    {"Normal Pulse Stripping Voltammetry", 7, 0, 1},
    {"Square Wave Voltammetry", 8, 0, 0},
    {"Square Wave Stripping Voltammetry", 8, 0, 1},
    {"A.C. Voltammetry", 9, 0, 0},
    {"A.C. Polarography", 9, 1, 0},
    {"A.C. Stripping Voltammetry", 9, 0, 1},
    {"2nd Harmonic A.C. Voltammetry", 10, 0, 0},
    {"2nd Harmonic A.C. Polarography", 10, 1, 0},
    {"2nd Harmonic A.C. Stripping Voltammetry", 10, 0, 1},
    {"Amperometric i-t Curve", 11, 0, 0},
    {"Bulk Electrolysis with Coulometry", 12, 0, 0},
    {"Hydrodynamic Modulation Voltammetry", 13, 0, 0},
    {"A.C. Impedance", 14, 0, 0},
    {"Chronopotentiometry", 15, 0, 0},
    {"Potentiometric Stripping Analysis", 16, 0, 0},
    {"Impedance - Time", 17, 0, 0},
    {"Differential Pulse Amperometry", 18, 0, 0},
    {"Triple Pulse Amperometry", 19, 0, 0},
    {"Double Differential Pulse Amperometry", 20, 0, 0},
    {"Chronopotentiometry with Current Ramp", 21, 0, 0},
    {"Differential Normal Pulse Voltammetry", 22, 0, 0},
    {"Differential Normal Pulse Polarography", 22, 1, 0},
    {"Differential Normal Pulse Stripping Voltammetry", 22, 0, 1},
    {"Scanning Electrochemical Microscope", 23, 0, 0},
    {"Probe Approach Curve", 24, 0, 0},
    {"Probe Scan Curve", 25, 0, 0},
    {"Open Circuit Potential - Time", 26, 0, 0},
    {"Sweep-Step Functions", 27, 0, 0},
    {"Impedance - Potential", 28, 0, 0},
    {"Multi-Potential Steps", 29, 0, 0},
    {"Quartz Crystal Microbalance", 30, 0, 0},
    {"Special Step Functions", 31, 0, 0},
    {"Multi-Current Steps", 32, 0, 0},
    {"Integrated Pulse Amperometric Detection", 33, 0, 0},
    {"Surface Patterned Conditioning", 34, 0, 0},
    {"Square Wave Generator", 35, 0, 0},
    {"CP with Sonic", 36, 0, 0},
    {"Electrochemical Noise Measurement", 37, 0, 0},
    {"Sample Scheme", 38, 0, 0},
    {"Surface Interrogation SECM", 39, 0, 0},
    {"Linear Variable Differential Transformer", 40, 0, 0},
    {"LVDT", 40, 0, 0},
    {"FT A.C. Voltammetry", 41, 0, 0},
    {"Fourier Transform AC Voltammetry", 41, 0, 0},
    {"Z Probe Constant Current Control", 42, 0, 0},
    {"Galvanostatic Charge-Discharge", 43, 0, 0},
    {"AC Amperometry", 44, 0, 0},
};

constexpr const char* kProcessingNames[18] = {
    "Smoothing",       "1st Derivative",      "2nd Derivative",       "3rd Derivative",         "4th Derivative",
    "5th Derivative",  "Integration",         "Semi-Integral",        "Semi-Derivative",        "Interpolation",
    "Baseline",        "Data Point Removing", "Data Point Modifying", "Background Subtraction", "Signal Averaging",
    "Fourier Spectra", "X Math Operation",    "Y Math Operation",
};

// What a parameter line sets.
enum class To {
    Par,       // m_par[index]
    StepE,     // m_stepE[index]
    StepT,     // m_stepT[index]
    Rate,      // m_sweepAux[index]
    SweepFrom, // m_sweepFrom[index]
    SweepTo,   // m_sweepTo[index]
    Segment,   // segment count; the segment index of the step techniques
    InitE,     // initial potential; sweep-step functions: start of the segment's sweep
    FinalE,    // final potential; sweep-step functions: end of the segment's sweep
    ScanRate,  // scan rate; sweep-step functions: rate of the segment's sweep
    SegStepE,  // step potential of the segment
    SegStepT,  // step time of the segment
    SecondE,   // 2nd E, which means a second channel
    CenterE,   // centre potential, listed only about the open circuit potential
    Precond,   // a preconditioning step, listed only with the preconditioning on
    Sens2,     // second sensitivity, which means a second channel
    HighHold,  // time list entry 3 and the high-potential hold time
    LowHold,   // time list entry 4 and the low-potential hold time
    QcmInit,   // QCM offset: reference frequency minus the value
    Polarity,  // initial polarity := index
    SwitchBy,  // current switching mode := index
    ScanDir,   // scan direction := index
    LongMove,  // long-move axis := index
    AutoSens,  // automatic sensitivity
    ImpMode,   // impedance method := index
    // The listing names a deposition only for stripping data: the deposition potential, which
    // means a deposition at that potential, and the deposition time.
    DepositionE,
    DepositionTime,
};

struct ParamRow {
    const char* label;
    int column; // start of the 10-character value window (unused by the fixed-value rows)
    To to;
    int index = 0;
};

// In table order: between labels of equal length the earlier row decides.
const ParamRow kParams[] = {
    {"Segment =", 10, To::Segment},
    {"Init E", 13, To::InitE},
    {"Final E", 14, To::FinalE},
    {"Scan Rate", 18, To::ScanRate},
    {"High E (V)", 13, To::Par, 4},
    {"High E Limit", 19, To::Par, 4},
    {"Low E (V)", 12, To::Par, 5},
    {"Low E Limit", 18, To::Par, 5},
    {"2nd E", 12, To::SecondE},
    {"Probe E", 14, To::Par, 68},
    {"Probe E On", 17, To::Par, 69},
    {"Subt. E", 14, To::Par, 70},
    {"Subt. E On", 17, To::Par, 71},
    {"Center E", 15, To::CenterE, 6},
    {"E1 (V)", 9, To::StepE, 0},
    {"t1 (s)", 9, To::StepT, 0},
    {"E2 (V)", 9, To::StepE, 1},
    {"t2 (s)", 9, To::StepT, 1},
    {"E3 (V)", 9, To::StepE, 2},
    {"t3 (s)", 9, To::StepT, 2},
    {"Init P/N = N", 0, To::Polarity, 0},
    {"Init P/N = P", 0, To::Polarity, 1},
    {"Incr E", 13, To::Par, 8},
    {"Step E", 13, To::SegStepE},
    {"Step Time", 16, To::SegStepT},
    {"Sweep Smpl Int", 21, To::Par, 12},
    {"Step Smpl Int", 20, To::Par, 27},
    {"E4 (V)", 9, To::StepE, 3},
    {"E5 (V)", 9, To::StepE, 4},
    {"E6 (V)", 9, To::StepE, 5},
    {"T1 (s)", 9, To::StepT, 0},
    {"T2 (s)", 9, To::StepT, 1},
    {"T3 (s)", 9, To::StepT, 2},
    {"T4 (s)", 9, To::StepT, 3},
    {"T5 (s)", 9, To::StepT, 4},
    {"T6 (s)", 9, To::StepT, 5},
    {"Smpl Width 1 (s)", 19, To::Rate, 0},
    {"Smpl Width 2 (s)", 19, To::Rate, 1},
    {"Smpl Width 3 (s)", 19, To::Rate, 2},
    {"Smpl Width 4 (s)", 19, To::Rate, 3},
    {"Smpl Width 5 (s)", 19, To::Rate, 4},
    {"Smpl Width 6 (s)", 19, To::Rate, 5},
    {"Cycle =", 8, To::Par, 10},
    {"Step =", 7, To::Par, 10},
    {"Sample Interval", 22, To::Par, 12},
    {"Data Storage", 28, To::Par, 12},
    {"RDE Rate", 17, To::Par, 56},
    {"Precond E1", 17, To::Precond, 62},
    {"Precond E2", 17, To::Precond, 63},
    {"Precond E3", 17, To::Precond, 64},
    {"Precond T1", 19, To::Precond, 65},
    {"Precond T2", 19, To::Precond, 66},
    {"Precond T3", 19, To::Precond, 67},
    {"Hold Time at Ef", 24, To::Par, 34},
    {"Quiet Time", 19, To::Par, 23},
    {"Sample Width", 21, To::Par, 26},
    {"Pulse Width", 20, To::Par, 24},
    {"1st Pulse Width", 24, To::Par, 24},
    {"2nd Pulse Width", 24, To::Par, 25},
    {"Pulse Period", 21, To::Par, 28},
    {"Amplitude", 16, To::Par, 29},
    {"Modul Amplitude", 24, To::Par, 29},
    {"Frequency", 17, To::Par, 30},
    {"Modul Frequency", 23, To::Par, 30},
    {"Clean E", 14, To::StepE, 0},
    {"Clean T", 16, To::StepT, 0},
    {"Clean E1", 15, To::StepE, 0},
    {"Clean T1", 15, To::StepT, 0},
    {"Clean E2", 15, To::StepE, 3},
    {"Clean T2", 15, To::StepT, 3},
    // The pulse potentials and times sit where the listing takes them from; the cleaning
    // step 2 keeps entry 4.
    {"Pulse E1", 15, To::StepE, 1},
    {"Pulse E2", 15, To::StepE, 2},
    {"Pulse E3", 15, To::StepE, 4},
    {"Pulse E4", 15, To::StepE, 5},
    {"Pulse T1", 15, To::StepT, 1},
    {"Pulse T2", 15, To::StepT, 2},
    {"Pulse T3", 15, To::StepT, 4},
    {"Pulse T4", 15, To::StepT, 5},
    {"Run Time", 17, To::Par, 27},
    {"Step Period", 20, To::Par, 28},
    {"Sample Period", 22, To::Par, 28},
    {"End Current Ratio", 24, To::Par, 32},
    {"End Current Level", 24, To::Par, 85},
    {"Preelectrolysis E", 24, To::Par, 33},
    {"Preelectrolysis Time", 27, To::Par, 34},
    {"Cathodic Current", 23, To::Par, 57},
    {"Anodic Current", 21, To::Par, 58},
    {"Current (A)", 14, To::Par, 57},
    // The current ramp's ends: the initial current is the cathodic one, the final the anodic.
    {"Initial Current", 22, To::Par, 57},
    {"Final Current", 20, To::Par, 58},
    {"High E Hold Time (s) = ", 23, To::HighHold},
    {"Low E Hold Time (s) = ", 22, To::LowHold},
    {"Cathodic Time (s) = ", 20, To::StepT, 0},
    {"Anodic Time (s) = ", 18, To::StepT, 1},
    {"Current Switching Polarity = Potential", 0, To::SwitchBy, 0},
    {"Current Switching Polarity = Time", 0, To::SwitchBy, 1},
    {"Deposition E", 19, To::DepositionE},
    {"Deposition Time", 24, To::DepositionTime},
    {"High Frequency", 22, To::Par, 37},
    {"Low Frequency", 21, To::Par, 36},
    {"Meas Time", 18, To::Par, 39},
    {"Cycles (1-10Hz)", 18, To::Par, 45},
    {"Cycles (.1-1Hz)", 18, To::Par, 46},
    {"Cycles (.01-.1Hz)", 20, To::Par, 47},
    {"Cycles (.001-.01Hz)", 22, To::Par, 48},
    {"Cycles (.0001-.001Hz)", 24, To::Par, 49},
    {"Cycles (.00001-.0001Hz)", 26, To::Par, 50},
    {"Sensitivity", 20, To::Par, 15},
    {"Sens 2", 15, To::Sens2},
    {"QCM Init Freq", 21, To::QcmInit},
    {"Max Incr", 16, To::Par, 81},
    {"X Distance", 18, To::Par, 79},
    {"Y Distance", 18, To::Par, 80},
    {"Incr. Dist", 19, To::Par, 77},
    {"Incr. Time", 17, To::Par, 78},
    {"Scan Direction = X", 0, To::ScanDir, 0},
    {"Scan Direction = Y", 0, To::ScanDir, 1},
    {"Scan Direction = Z", 0, To::ScanDir, 2},
    {"Withdraw Dist", 21, To::Par, 84},
    {"Long Move = X", 0, To::LongMove, 0},
    {"Long Move = Y", 0, To::LongMove, 1},
    // Further lines the listing writes, so that the lines after them are read too.
    {"Open Circuit E (V) = ", 21, To::Par, 6},
    {"Phase (deg) = ", 14, To::Par, 31},
    {"Deposition Charge (C) = ", 24, To::Par, 98},
    {"Total Data Points = ", 20, To::Par, 87},
    {"Data Points per Sine = ", 23, To::Par, 27},
    {"Auto Sens", 0, To::AutoSens},
    {"Comp R (ohm) = ", 15, To::Par, 54},
    {"UC R (ohm) = ", 13, To::Par, 55},
    {"Imp FT", 0, To::ImpMode, 0},
    {"Imp SF", 0, To::ImpMode, 1},
    {"Imp GS", 0, To::ImpMode, 2},
    {"E7 (V) = ", 9, To::SweepFrom, 0},
    {"E8 (V) = ", 9, To::SweepFrom, 1},
    {"E9 (V) = ", 9, To::SweepFrom, 2},
    {"E10 (V) = ", 10, To::SweepFrom, 3},
    {"E11 (V) = ", 10, To::SweepFrom, 4},
    {"E12 (V) = ", 10, To::SweepFrom, 5},
    {"T7 (s) = ", 9, To::SweepTo, 0},
    {"T8 (s) = ", 9, To::SweepTo, 1},
    {"T9 (s) = ", 9, To::SweepTo, 2},
    {"T10 (s) = ", 10, To::SweepTo, 3},
    {"T11 (s) = ", 10, To::SweepTo, 4},
    {"T12 (s) = ", 10, To::SweepTo, 5},
    {"i1 (V) = ", 9, To::StepE, 0},
    {"i2 (V) = ", 9, To::StepE, 1},
    {"i3 (V) = ", 9, To::StepE, 2},
    {"i4 (V) = ", 9, To::StepE, 3},
    {"i5 (V) = ", 9, To::StepE, 4},
    {"i6 (V) = ", 9, To::StepE, 5},
};

// The row of the longest label in `line`; nullptr when it holds none.
const ParamRow* FindParamRow(std::string_view line)
{
    const ParamRow* best = nullptr;
    size_t bestLength = 0;
    for (const ParamRow& row : kParams) {
        const size_t length = std::strlen(row.label);
        if (length > bestLength && line.find(row.label) != std::string_view::npos) {
            best = &row;
            bestLength = length;
        }
    }
    return best;
}

bool StartsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// A list entry `k` of an N-entry list, nothing when k is outside it.
template <size_t N>
void SetEntry(std::array<float, N>& list, int k, float value)
{
    if (k >= 0 && k < int(N)) list[size_t(k)] = value;
}

void ApplyHeaderLine(CDataFileRec& rec, std::string_view raw)
{
    const std::string_view line = WithoutCr(raw);
    if (StartsWith(line, "File:")) return; // the record keeps the path it was read from
    if (StartsWith(line, "Data Source:")) {
        struct Source {
            const char* text;
            int experiment, dummy, simulation, fit;
        };
        static constexpr Source kSources[] = {
            {"Data Source:  Experiment", 1, 0, 0, 0}, {"Data Source:  Int Dummy", 1, 1, 0, 0},
            {"Data Source:  Simulation", 0, 0, 1, 0}, {"Data Source:  Exp_Fit", 1, 0, 0, 1},
            {"Data Source:  Sim_Fit", 0, 0, 1, 1},
        };
        for (const Source& s : kSources) {
            if (line.find(s.text) == std::string_view::npos) continue;
            if (s.experiment) rec.m_opt[kOptExperiment] = 1;
            if (s.dummy) rec.m_opt[kOptDummyCell] = 1;
            if (s.simulation) rec.m_opt[kOptSimulation] = 1;
            if (s.fit) rec.m_opt[kOptFit] = 1;
            return;
        }
        return;
    }
    if (StartsWith(line, "Instrument Model:")) {
        const std::string model(line.substr(std::min<size_t>(22, line.size()), 6));
        rec.m_hdr[kHdrModel] = WindowInt(model, 0, 6);
        rec.m_hdr[kHdrModelSuffix] = 0;
        for (int k = 0; k < 6; ++k)
            if (model.find(char('A' + k)) != std::string::npos) rec.m_hdr[kHdrModelSuffix] = k + 1;
        return;
    }
    if (StartsWith(line, "Data Proc:  ")) {
        const std::string_view name = line.substr(12);
        for (int k = 0; k < 18; ++k) {
            if (name.find(kProcessingNames[k]) == std::string_view::npos) continue;
            rec.m_opt[size_t(kOptProcessing + k)] = 1;
            return;
        }
        return;
    }
    // The listing's own line for data measured with four electrodes: the line alone, so that a
    // header or note text that names it says nothing of the data.
    if (line == "4-electrode") {
        rec.m_opt[kOptFourElectrode] = 1;
        return;
    }
    if (StartsWith(line, "Ref. Electrode: ")) {
        rec.m_opt[kOptRefElectrode] = 1;
        rec.m_strRefElectrode = CharsFrom(line, 16, 30);
        return;
    }
    if (StartsWith(line, "Header:")) {
        rec.m_strHeader = CharsFrom(line, 8, 200);
        return;
    }
    if (StartsWith(line, "Note:")) rec.m_strNote = CharsFrom(line, 6, 200);
}

void ApplyParamLine(CDataFileRec& rec, const ParamRow& row, std::string_view line)
{
    const int32_t t = rec.m_hdr[kHdrTechnique];
    const bool sweepStep = t == TECH_SSF;
    int& s = rec.m_textImport.segmentIndex;
    auto value = [&] { return ListedWindowFloat(line, size_t(row.column)); };
    switch (row.to) {
    case To::Par:
        rec.m_par[size_t(row.index)] = value();
        if (row.index == kParSensitivity) rec.m_textImport.chargeRange = line.find("(C/V)") != std::string_view::npos;
        break;
    case To::StepE: SetEntry(rec.m_stepE, row.index, value()); break;
    case To::StepT: SetEntry(rec.m_stepT, row.index, value()); break;
    case To::Rate: SetEntry(rec.m_sweepAux, row.index, value()); break;
    case To::SweepFrom: SetEntry(rec.m_sweepFrom, row.index, value()); break;
    case To::SweepTo: SetEntry(rec.m_sweepTo, row.index, value()); break;
    case To::Segment:
        if (IsOneOf(t, {TECH_SSF, 29, 31})) {
            // Segments 1 to 12; another number leaves no segment to fill.
            const int k = WindowInt(line, 10, 2);
            s = k >= 1 && k <= 12 ? k - 1 : -1;
        } else {
            rec.m_par[kParSegments] = value();
        }
        break;
    case To::InitE:
        if (sweepStep) SetEntry(rec.m_sweepFrom, s < 0 ? -1 : s / 2, value());
        else rec.m_par[kParInitE] = value();
        break;
    case To::FinalE:
        if (sweepStep) SetEntry(rec.m_sweepTo, s < 0 ? -1 : s / 2, value());
        else rec.m_par[kParFinalE] = value();
        // Cyclic voltammetry lists a Final E only when its scan ends there.
        if (t == TECH_CV) rec.m_opt[kOptFinalE] = 1;
        break;
    case To::ScanRate:
        if (sweepStep) SetEntry(rec.m_sweepAux, s < 0 ? -1 : s / 2, value());
        else rec.m_par[7] = value();
        break;
    case To::SegStepE: SetEntry(rec.m_stepE, s < 0 ? -1 : s / 2, value()); break;
    case To::SegStepT: SetEntry(rec.m_stepT, s < 0 ? -1 : s / 2, value()); break;
    case To::SecondE:
        // Where the technique keeps it: its potential list may hold its pulses or steps.
        switch (SecondElectrodeEField(t)) {
        case SecondEField::SubtEOn: rec.m_par[kParSubtEOn] = value(); break;
        case SecondEField::E2: rec.m_par[kParE2] = value(); break;
        case SecondEField::StepE2: rec.m_stepE[1] = value(); break;
        }
        rec.m_opt[kOptSecondChannel] = 1;
        rec.m_textImport.secondE = 1;
        break;
    case To::CenterE:
        rec.m_par[size_t(row.index)] = value();
        rec.m_opt[kOptCenterAtOcp] = 1;
        break;
    case To::Precond:
        rec.m_par[size_t(row.index)] = value();
        rec.m_opt[kOptPrecondition] = 1;
        break;
    case To::Sens2:
        rec.m_par[kParSensitivity2] = value();
        rec.m_opt[kOptSecondChannel] = 1;
        break;
    case To::HighHold: rec.m_stepT[2] = rec.m_par[kParHighHold] = value(); break;
    case To::LowHold: rec.m_stepT[3] = rec.m_par[kParLowHold] = value(); break;
    case To::QcmInit: rec.m_par[kParQcmOffset] = rec.m_par[kParQcmReference] - value(); break;
    case To::Polarity: rec.m_par[kParInitPN] = float(row.index); break;
    case To::SwitchBy: rec.m_hdr[kHdrSwitchBy] = row.index; break;
    case To::ScanDir: rec.m_hdr[kHdrScanDirection] = row.index; break;
    case To::LongMove: rec.m_hdr[kHdrLongMove] = row.index; break;
    case To::AutoSens: rec.m_opt[kOptAutoSens] = 1; break;
    case To::ImpMode: rec.m_hdr[kHdrImpedanceMode] = row.index; break;
    case To::DepositionE:
        rec.m_par[kParDepositionE] = value();
        rec.m_opt[kOptStripping] = rec.m_opt[kOptDepositionE] = 1;
        break;
    case To::DepositionTime:
        rec.m_par[kParDepositionTime] = value();
        rec.m_opt[kOptStripping] = 1;
        break;
    }
}

// The title of a section that FT A.C. voltammetry lists behind its data, worked out of them:
// "Absolute ACV data: E/V, i/A", "DC Voltammetry data: E/V, i/A", "First harmonic ACV data:
// E/V, i/A" and the further harmonics.
bool IsDerivedSectionTitle(std::string_view line)
{
    constexpr std::string_view kEnd = " data: E/V, i/A";
    line = WithoutCr(line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line.size() > kEnd.size() && line.substr(line.size() - kEnd.size()) == kEnd;
}

// A title of the columns of potential data that names a current right behind the potential
// ("Time/sec, Potential/V, Current/A", whatever the separator): the second channel's current.
bool CurrentBehindPotential(std::string_view line)
{
    if (!StartsWith(line, "Time/sec")) return false;
    size_t at = line.find("Potential/V");
    if (at == std::string_view::npos) return false;
    at += std::string_view("Potential/V").size();
    while (at < line.size() && (line[at] == ',' || line[at] == ' ' || line[at] == '\t')) ++at;
    return line.substr(at, 9) == "Current/A";
}

// A title of the columns of sweep-step functions that names the run's time right behind the
// potential ("Potential/V, Time/sec, i/A", whatever the separator): the listing's time column,
// which the data do not keep.
bool TimeBehindPotential(std::string_view line)
{
    if (!StartsWith(line, "Potential/V")) return false;
    size_t at = std::string_view("Potential/V").size();
    while (at < line.size() && (line[at] == ',' || line[at] == ' ' || line[at] == '\t')) ++at;
    return line.substr(at, 8) == "Time/sec";
}

// The most numbers a data row gives: square wave voltammetry of two channels lists the
// potential, both channels' difference currents and channel 1's forward and reverse currents.
constexpr int kMaxRowNumbers = 5;

// Numbers per data row of a technique. Differential pulse amperometry lists one curve, or
// three with their difference first, and square wave voltammetry of two channels the two
// channels' currents, with channel 1's forward and reverse currents behind them in a listing
// that gives them: the first row tells which (`firstRow`: the numbers that row holds). Bulk
// electrolysis lists the charge and the current, a displacement run the distance and the
// voltage it was measured from; electrochemical noise with both signals (`noiseMode` 2) the
// current and the potential. Rows of one curve carry the auxiliary signal (`aux`) behind it.
int NumbersPerRow(int32_t t, bool secondChannel, bool aux, int firstRow, int32_t noiseMode)
{
    // A.C. voltammetry lists channel 1's total, in-phase and out-of-phase currents with or
    // without a second channel: its rows are the same.
    if (secondChannel && IsOneOf(t, {9, 10})) return 4;
    if (secondChannel) return t == TECH_SWV && firstRow >= 5 ? 5 : 3;
    if (t == TECH_ECN && noiseMode == 2) return 3;
    if (t == 18) return firstRow >= 4 ? 4 : 2;
    // Special step functions list the current of each sampled step, one to three.
    if (t == TECH_SSTEP) return std::clamp(firstRow, 2, 4);
    if (IsOneOf(t, {8, 9, 10, 14, 17, 28})) return 4;
    if (t == 12 || t == TECH_LVDT) return 3;
    return aux ? 3 : 2;
}

// How many curve blocks a technique's data fill after reading.
int32_t BlocksAfterReading(int32_t t, bool secondChannel, bool aux, bool fit, int32_t noiseMode)
{
    if (t == TECH_SWV) return secondChannel ? 4 : 3;
    if (IsOneOf(t, {9, 10})) return 3;
    if (t == 18) return 2;
    if (t == TECH_ECN) return noiseMode == 2 ? 2 : 1;
    if (t == 14) return fit ? 4 : 2;
    if (IsOneOf(t, {17, 28, 12, TECH_LVDT})) return 2;
    return secondChannel || aux ? 2 : 1;
}

// The curves per array of the data set the import makes: the blocks its rows fill, or the
// curves its options make a data file keep, whichever is more (square wave and A.C.
// voltammetry of two channels keep six curves, whatever the rows gave). The points of every
// curve must fit the data length.
int32_t CurvesOfImportedSet(CDataFileRec& rec, int32_t blocks)
{
    // The layout clears option 36 of fitted probe data; the import keeps what it read.
    const int32_t secondChannel = rec.m_opt[kOptSecondChannel];
    int32_t perArray = 1;
    DataPointLayout(rec, perArray);
    rec.m_opt[kOptSecondChannel] = secondChannel;
    return std::max(blocks, perArray);
}

// Where the numbers of data row r go: number k (from 1) to y[at[k] + r], for r below `rows`.
struct RowPlaces {
    std::array<int64_t, kMaxRowNumbers> at{};
    int64_t rows = 0;
};

// The places of rows of `want` numbers, in a data length of L: rows of two numbers take the
// whole y array; three, halves of it (number 2 at 0, 3 at L/2), as many rows as a data set of
// two curves holds (two channels); four, thirds (number 2 at 0, 3 at L/3, 4 at 2L/3); five,
// quarters. Whether the data set the rows make holds them is judged on its own curves after
// the reading. The fitted rows of an impedance listing go to the sixths behind the measured
// ones. Kept out of the reading loop's function: called once a listing, it made the loop's
// code slower inlined (the import of a million rows by some 8 %, measured).
[[gnu::noinline]] RowPlaces PlacesOfRows(int want, int64_t L, bool fitSection)
{
    RowPlaces p;
    if (fitSection) {
        p.at = {0, L / 6, L / 2, 5 * L / 6, 0};
        p.rows = L / 6;
    } else if (want == 3) {
        p.at = {0, 0, L / 2, 0, 0};
        p.rows = L / 2;
    } else if (want == 5) {
        p.at = {0, 0, L / 4, L / 2, 3 * L / 4};
        p.rows = L / 4;
    } else {
        p.at = {0, 0, L / 3, 2 * L / 3, 0};
        p.rows = want == 2 ? L : L / 3;
    }
    return p;
}

} // namespace

void CDataFileRec::ParseOwnTextFormat()
{
    // The date line: "Mon. d, yyyy   hh:mm:ss".
    const std::string date = m_strLine;
    int month = 0;
    for (int k = 0; k < 12 && month == 0; ++k)
        if (date.find(kMonths[k]) != std::string::npos) month = k + 1;
    size_t first = std::string::npos;
    for (size_t i = 0; i < std::min<size_t>(10, date.size()); ++i)
        if (date[i] >= '0' && date[i] <= '9') {
            first = i;
            break;
        }
    if (month == 0 || first == std::string::npos) {
        ShowFileError(9);
        return;
    }
    size_t p = first;
    if (p + 1 < date.size() && date[p + 1] >= '0' && date[p + 1] <= '9') ++p;
    m_hdr[kHdrYear + 2] = WindowInt(date, first, p - first + 1);
    m_hdr[kHdrYear + 1] = month;
    m_hdr[kHdrYear] = WindowInt(date, p + 3, 4);
    m_hdr[kHdrYear + 3] = WindowInt(date, p + 10, 2);
    m_hdr[kHdrYear + 4] = WindowInt(date, p + 13, 2);
    m_hdr[kHdrYear + 5] = WindowInt(date, p + 16, 2);

    // The technique title.
    if (!ReadTechniqueTitle(*this, kTitles)) return;
    if (!AcceptTechnique(*this)) return;

    // Header section, to the first blank line.
    while (!m_opt[kOptEndOfFile]) {
        ReadTextLine();
        if (IsBlank(m_strLine)) break;
        ApplyHeaderLine(*this, m_strLine);
    }

    // Parameter section, to the first line without a label; that line belongs to the data.
    int parameterLines = 0;
    while (!m_opt[kOptEndOfFile]) {
        ReadTextLine();
        if (IsBlank(m_strLine)) continue;
        const ParamRow* row = FindParamRow(m_strLine);
        if (!row) {
            m_textImport.pendingLine = 1;
            break;
        }
        ApplyParamLine(*this, *row, m_strLine);
        ++parameterLines;
    }
    ParseOwnTextSection();
    // The parameters of data with a second channel leave the second electrode's potential out
    // for an E2 difference scan, and only then.
    const int32_t t = m_hdr[kHdrTechnique];
    m_textImport.e2DiffScan = m_bTextParsed && parameterLines > 0 && m_opt[kOptSecondChannel] &&
                              !m_textImport.secondE && ListsSecondElectrodeE(t);
}

void CDataFileRec::ParseOwnTextSection()
{
    platform::WaitCursor wait;
    TextImportState& st = m_textImport;
    const int32_t t = m_hdr[kHdrTechnique];
    const int64_t L = m_nDataLength;
    bool second = m_opt[kOptSecondChannel] != 0;
    bool aux = false;      // the rows carry the auxiliary signal behind the current or potential
    int want = 0;          // from the first data row on
    int timeColumn = 0;    // 1: the rows give the run's time second, a column the data do not keep
    bool ddpaFull = false; // double differential pulse amperometry lists its four currents
    RowPlaces places;      // of the rows of `want` numbers
    RowPlaces measured;    // an impedance listing with fitted rows: the places of the measured ones
    int32_t r = 0;
    RowUnits units;            // of each row's X as printed
    bool segmentLines = false; // sweep-step functions: the data name their segments
    int64_t rowsRead = 0;      // data rows of the listing, counted from 1 for the refusal
    int64_t beyondFloat = 0;   // the first row holding a number beyond a float, 0 none
    // One row into its places; false when it lies beyond them or holds a number beyond a float.
    // A time column is left out of the row's numbers.
    const auto takeRow = [&](float* v) {
        ++rowsRead;
        if (HoldsNumberBeyondFloat(v, want + timeColumn)) {
            beyondFloat = rowsRead;
            return false;
        }
        if (timeColumn) std::copy(v + 2, v + want + 1, v + 1);
        if (r >= places.rows) {
            st.refused = 1;
            return false;
        }
        m_pDataX[size_t(r)] = v[0];
        for (int k = 1; k < want; ++k) m_pDataY[size_t(places.at[size_t(k)] + r)] = v[k];
        ++r;
        return true;
    };

    bool haveLine = st.pendingLine != 0;
    for (;;) {
        if (!haveLine) {
            if (m_opt[kOptEndOfFile]) break;
            ReadTextLine();
        }
        haveLine = false;
        const std::string_view line = m_strLine;
        // A row of numbers alone carries no label: it is read at once.
        if (want != 0) {
            float v[kMaxRowNumbers] = {};
            int8_t unit = kNoUnit;
            if (const int got = PlainRowNumbers(line, v, want + timeColumn, &unit); got >= 0) {
                if (got < want + timeColumn) continue; // a row short of numbers is no point
                if (!st.fitSection) units.unit.push_back(unit);
                if (!takeRow(v)) break;
                continue;
            }
        }
        if (line.find("Summary") != std::string_view::npos) break;
        if (line.find("Hold Time/sec, Current/A") != std::string_view::npos) st.holdStart = r;
        if (t == TECH_SSF && line.find("Segment") != std::string_view::npos) {
            segmentLines = true;
            const int32_t k = WholePart(WindowFloat(line, 8));
            if (k >= 1 && k <= 12) {
                if (k >= 2) m_segEnd[size_t(k - 2)] = r;
                st.lastSegment = k;
            }
            continue;
        }
        if (t == TECH_IMP && line.find("Fitting data") != std::string_view::npos) {
            // Measured rows must leave the fitted values' places free.
            if (r > L / 6) {
                st.refused = 1;
                break;
            }
            st.fitSection = 1;
            m_opt[kOptFit] = 1;
            r = 0;
            measured = places;
            places = PlacesOfRows(want, L, true);
            continue;
        }
        // A measured value of the results that the points cannot give back.
        if (StartsWith(line, "Residue i = ")) m_par[kParResidue] = DecimalFloat(line.substr(12));
        // Double differential pulse amperometry names its four currents "i1/A" to "i4/A" where
        // the data keep them all: curves of one channel, with no second channel.
        if (want == 0 && t == TECH_DDPA && !second && line.find("i4/A") != std::string_view::npos) {
            ddpaFull = true;
            m_opt[kOptDdpaFull] = 1;
        }
        // The title of the columns names the second channel's current where the data hold it:
        // "i2/A", or for potential data the current right behind the potential. Special step
        // functions name the currents of their sampled steps "i1/A" to "i3/A".
        if (want == 0 && !second && !ddpaFull && t != TECH_SSTEP &&
            (line.find("i2/A") != std::string_view::npos || CurrentBehindPotential(line))) {
            second = true;
            m_opt[kOptSecondChannel] = 1;
        }
        // Sweep-step functions listed with the "Time" switch give the run's time behind X.
        if (want == 0 && t == TECH_SSF && TimeBehindPotential(line)) timeColumn = 1;
        // The title of the columns names the auxiliary signal's voltage where the rows carry it
        // (electrochemical noise and the displacement transducer name their own signals so).
        if (want == 0 && !second && !aux && !IsOneOf(t, {TECH_ECN, TECH_LVDT}) &&
            line.find("Voltage/V") != std::string_view::npos) {
            aux = true;
            m_opt[kOptAuxSignal] = 1;
        }
        // Electrochemical noise names its signals in the title of the columns: the current,
        // the potential, or both.
        if (want == 0 && t == TECH_ECN && StartsWith(line, "Time/sec")) {
            const bool current = line.find("Current/A") != std::string_view::npos;
            const bool potential = line.find("Voltage/V") != std::string_view::npos;
            m_hdr[kHdrNoiseMode] = potential ? (current ? 2 : 1) : 0;
        }
        // FT A.C. voltammetry lists the periods and harmonics worked out of its data in
        // sections of their own behind the data: they are no points.
        if (want != 0 && t == TECH_FTACV && IsDerivedSectionTitle(line)) break;
        if (!StartsLikeRow(line)) continue;

        float v[kMaxRowNumbers] = {};
        if (want == 0) {
            want =
                ddpaFull ? 5 : NumbersPerRow(t, second, aux, RowNumbers(line, v, kMaxRowNumbers), m_hdr[kHdrNoiseMode]);
            places = PlacesOfRows(want, L, st.fitSection != 0);
        }
        int8_t unit = kNoUnit;
        // A row short of numbers is no point.
        if (RowNumbers(line, v, want + timeColumn, &unit) < want + timeColumn) continue;
        if (!st.fitSection) units.unit.push_back(unit);
        if (!takeRow(v)) break;
    }
    if (beyondFloat) {
        RefuseRowBeyondFloat(*this, beyondFloat);
        return;
    }
    const int32_t n = r;
    const bool fit = m_opt[kOptFit] != 0;
    const int32_t curves = CurvesOfImportedSet(*this, BlocksAfterReading(t, second, aux, fit, m_hdr[kHdrNoiseMode]));
    if (st.refused || int64_t(curves) * n > L) {
        RefuseData(*this);
        return;
    }
    // Special step functions keep a curve for each step the parameters give a sample width
    // ("Smpl Width" lines): rows of another count of currents would lose some of them.
    if (t == TECH_SSTEP && want != 0) {
        const int sampled = (m_sweepAux[1] > 0) + (m_sweepAux[3] > 0) + (m_sweepAux[5] > 0);
        if (sampled != want - 1) {
            RefuseWithReason(*this, "The data rows hold " + std::to_string(want - 1) +
                                        " current(s) of sampled steps, but the parameters give " +
                                        std::to_string(sampled) + " sampled step(s) (\"Smpl Width\" lines).");
            return;
        }
    }
    // Chronopotentiometry keeps its hold currents behind the points of its first curve, where
    // a second curve would go.
    if (t == TECH_CP && (m_stepT[2] > 0.0f || m_stepT[3] > 0.0f) && st.holdStart >= 0 && st.holdStart < n &&
        (second || aux)) {
        RefuseWithReason(*this, "The data hold hold currents and a second curve, which cannot both be kept.");
        return;
    }

    // 1. Points, and the hold points of chronopotentiometry behind them: a listing of data
    //    that kept hold currents lists them under their own title, rows or none; data that
    //    kept none (a run recording the auxiliary signal) have no such section, whatever
    //    hold times the parameters give.
    m_hdr[kHdrPointCount] = n;
    if (t == TECH_CP && (m_stepT[2] > 0.0f || m_stepT[3] > 0.0f) && st.holdStart >= 0) {
        const int32_t points = std::min(st.holdStart, n);
        m_opt[kOptHoldData] = 1;
        m_hdr[kHdrPointCount] = points;
        m_hdr[kHdrHoldPoints] = n - points;
        m_hdr[kHdrDisplayPoints] = points;
        // The hold rows count their time from 0 in the hold currents' own step: the last
        // row's time over the number of rows.
        const int32_t holds = n - points;
        if (holds > 0 && m_pDataX[size_t(n - 1)] > 0.0f) m_par[kParHoldStep] = m_pDataX[size_t(n - 1)] / float(holds);
    }
    const int32_t points = m_hdr[kHdrPointCount];

    // FT A.C. voltammetry lists no interval: its potentials step as the run stepped them.
    if (t == TECH_FTACV && m_par[kParTotalPoints] >= 1.0f)
        m_par[kParSampleInterval] =
            FtacvPotentialStep(m_par[kParInitE], m_par[kParFinalE], m_par[kParSegments], m_par[kParTotalPoints]);

    // 2. Segment range and interval copies.
    CopySegmentsAndInterval(*this);

    // 3. Curve and data forms.
    if (IsOneOf(t, {0, 1, 3})) {
        m_hdr[kHdrCurveMode] = 1;
        m_hdr[kHdrDataForm] = 1;
    } else if (t == 2) {
        m_hdr[kHdrDataForm] = 1;
        m_hdr[kHdrCurveMode] = m_opt[kOptPolarographic] ? 2 : 1;
        m_par[kParSampleInterval] = m_par[kParIncrE];
    } else if (t == 4 || t == 5) {
        PointsPerStep(*this, points);
    } else if (t == 7 || t == 13) {
        m_hdr[kHdrCurveMode] = 2;
    } else {
        m_hdr[kHdrCurveMode] = 0;
    }

    // 4. Pulse and step techniques: the interval between the first two points.
    if (IsOneOf(t, {2, 6, 7, 8, 9, 10, 13, 22}) && m_pDataX.size() >= 2)
        m_par[kParSampleInterval] = m_pDataX[1] - m_pDataX[0];

    // 5. The potential range follows the initial and final potential.
    if (!IsOneOf(t, {0, 4, 15, 16, 21, 32, 43})) PotentialRangeFromEnds(*this);

    // Sweep-step functions close their segment ends, or work them out from the parameters
    // where the data name no segment; the described axis follows them.
    if (t == TECH_SSF) {
        if (segmentLines) m_segEnd[size_t(st.lastSegment - 1)] = points;
        else SweepStepSegmentEnds(*this, points);
    }

    // The points' X as the data set's description gives them, where the rows say so.
    if (!st.fitSection) PlaceRowsOnDescribedAxis(*this, points, units);
    // FT A.C. voltammetry lists the potentials its run applied, which its data store: rows that
    // print as that ramp are its values.
    if (t == TECH_FTACV && !st.fitSection && units.unit.size() >= size_t(points) && points > 0) {
        const float* par = m_par.data();
        const auto ramp = [&](int32_t i) {
            return FtacvRunPotential(par[kParInitE], par[kParFinalE], par[kParSegments], par[kParTotalPoints], i);
        };
        // Within half the row's last digit (a tie printed either way), and the step of single
        // precision the row's decimal was read into.
        const auto printsAs = [&](int32_t i) {
            const double x = m_pDataX[size_t(i)];
            const double h = HalfUnit(units.unit[size_t(i)]) * (1.0 + 1e-6) + 2.0 * std::fabs(x) * 0x1p-23;
            return std::fabs(x - double(ramp(i))) <= h;
        };
        int32_t i = 0;
        while (i < points && printsAs(i)) ++i;
        if (i == points) {
            for (i = 0; i < points; ++i) m_pDataX[size_t(i)] = ramp(i);
            m_opt[24] = 1; // stored: not the axis a data file computes
        }
    }

    // 6. Curves into consecutive blocks of n points; every source is taken before a block is
    //    written, so no block overwrites a source it has not yet read.
    //    A source is the places of number k of the rows (from 1), cleared as it is taken: a
    //    curve that no row fills holds no value of another. The number at the start of the
    //    array is the first curve, in place; a number the rows do not hold fills its curve
    //    with zeros and takes nothing.
    const RowPlaces& rows = st.fitSection ? measured : places;
    auto source = [&](const RowPlaces& from, int k) {
        std::vector<float> values(size_t(points), 0.0f);
        if (k < 1 || k >= want || from.at[size_t(k)] == 0) return values;
        const auto at = m_pDataY.begin() + std::ptrdiff_t(from.at[size_t(k)]);
        std::copy_n(at, points, values.begin());
        std::fill_n(at, points, 0.0f);
        return values;
    };
    if (IsOneOf(t, {8, 9, 10})) {
        // Square wave voltammetry of two channels: channel 2's current, and channel 1's
        // forward and reverse currents where the rows give them (a listing of the two
        // channels alone leaves those curves empty).
        if (t == TECH_SWV && second && want == 5) {
            const std::vector<float> b3 = source(rows, 2), b1 = source(rows, 3), b2 = source(rows, 4);
            FillBlock(*this, 1, points, b1.data());
            FillBlock(*this, 2, points, b2.data());
            FillBlock(*this, 3, points, b3.data());
        } else if (t == TECH_SWV && second) {
            FillBlock(*this, 3, points, source(rows, 2).data());
        } else {
            const std::vector<float> b1 = source(rows, 2), b2 = source(rows, 3);
            FillBlock(*this, 1, points, b1.data());
            FillBlock(*this, 2, points, b2.data());
        }
    } else if (t == TECH_DPA) {
        if (second) {
            // The second channel's current is the second curve, as the run keeps it.
            FillBlock(*this, 1, points, source(rows, 2).data());
            KeepSecondCurrentOfDpa(*this);
        } else if (want == 4) {
            // Difference, first and second sample: the samples are the data's two curves.
            const std::vector<float> first = source(rows, 2), later = source(rows, 3);
            FillBlock(*this, 0, points, first.data());
            FillBlock(*this, 1, points, later.data());
            m_opt[kOptDpaSecondCurve] = 1;
        } else {
            FillBlock(*this, 1, points, source(rows, 2).data());
        }
    } else if (t == TECH_ECN && m_hdr[kHdrNoiseMode] == 2) {
        FillBlock(*this, 1, points, source(rows, 2).data());
    } else if (t == TECH_IMP) {
        const std::vector<float> b1 = source(rows, 2);
        if (fit) {
            // The fitted rows' two parts; none without fitted rows.
            const std::vector<float> b2 = source(places, 1), b3 = source(places, 2);
            FillBlock(*this, 1, points, b1.data());
            FillBlock(*this, 2, points, b2.data());
            FillBlock(*this, 3, points, b3.data());
        } else {
            FillBlock(*this, 1, points, b1.data());
        }
    } else if (t == TECH_DDPA && ddpaFull) {
        const std::vector<float> b1 = source(rows, 2), b2 = source(rows, 3), b3 = source(rows, 4);
        FillBlock(*this, 1, points, b1.data());
        FillBlock(*this, 2, points, b2.data());
        FillBlock(*this, 3, points, b3.data());
    } else if (IsOneOf(t, {17, 28, 12, TECH_LVDT})) {
        FillBlock(*this, 1, points, source(rows, 2).data());
    } else if (t == TECH_SSTEP) {
        // The currents of the second and third sampled steps.
        const std::vector<float> b1 = source(rows, 2), b2 = source(rows, 3);
        if (want >= 3) FillBlock(*this, 1, points, b1.data());
        if (want >= 4) FillBlock(*this, 2, points, b2.data());
    } else if (second || aux) {
        FillBlock(*this, 1, points, source(rows, 2).data());
    }

    // 7. Sensitivities to their decades; 8. done.
    textimport::NormaliseSensitivities(*this);
    m_bTextParsed = 1;
}

} // namespace qrx
