// The operations on a typed reaction mechanism: the parser (shape rules and messages), the
// reaction table, the equilibrium constants and dependent reactions, the kinetic checks and
// the equilibrium concentrations. The "Digital Simulation" dialog, the document and the fitter
// build one of these around a copy of the mechanism and the scan settings.
#pragma once

#include <string>

#include "sim/cv/sim_mechanism.h"
#include "sim/cv/small_matrix.h"

namespace qrx {

// Error codes of ShowEditError; 17 is this program's refusal of a fourteenth reaction.
enum MechanismError {
    kErrSyntax = 1,
    kErrOneLetter = 2,
    kErrOrder = 3,
    kErrEmptyLine = 4,
    kErrIncomplete = 5,
    kErrNoElectron = 6,
    kErrBothSides = 8,
    kErrTooManySpecies = 9,
    kErrNotSimFile = 10,
    kErrFileExists = 11,
    kErrSimExtension = 12,
    kErrSamePair = 13,
    kErrNegativeRate = 14,
    kErrPotentialRange = 15,
    kErrZeroTotal = 16,
    kErrTooManyReactions = 17,
};

// The caption of every mechanism message box.
inline constexpr const char* kEditErrorCaption = "Edit Error";

// Checks the kept characters of one line (letters and "+", "-", "=" only) against the shape
// rules. Returns 0 for a valid line, else the error code. `lineNo` is 1-based (an empty first
// line is "empty", an empty later line a syntax error).
int ClassifyKeptLine(const std::string& kept, int lineNo);

class CSimMechanismEditor {
public:
    CSimMechanism m_mech;
    float m_fInitE = 0.0f;        // initial potential of the scan, V
    float m_fTemperature = 25.0f; // degrees Celsius
    // Set: errors are only noted in m_mech.m_nErrorLine, no message is shown (a text read
    // from a file is checked without the user at hand).
    bool m_bQuiet = false;
    // Set: a message already shown by this editor is not shown again (one command runs
    // several steps that each check the same totals).
    bool m_bShowEachOnce = false;
    // The code of the last error met (shown or, when quiet, only noted); 0 none.
    int m_nLastError = 0;

    // Parses m_mech.m_strText; 1 when valid, else 0 after showing the first error.
    int ParseMechanism();
    // Checks the current line and stores its reaction text; 1 or 0 after the message.
    int ParseEquation();
    void BuildReactionTable();
    // Beeps and shows the code's message (caption "Edit Error", warning icon).
    void ShowEditError(int code);
    // The text of a code with the present error line and line filled in.
    std::string EditErrorText(int code) const;

    void ComputeEquilibria();
    int CheckKinetics();
    int ComputeEquilibriumConcentrations();
    int SolveEquilibriumConcentrations();

    // Order at most 9, 1-based, 10 x 10 storage.
    static void InvertMatrix(int order, const Mat10& matrix, Mat10& inverse)
    {
        qrx::InvertMatrix(order, matrix, inverse);
    }
    static void GaussJordan(int order, Mat10& matrix) { qrx::GaussJordan(order, matrix); }
    static void MultiplyMatrixVector(int order, const Mat10& m, const Vec10& v, Vec10& r)
    {
        qrx::MultiplyMatrixVector(order, m, v, r);
    }

    // Equilibrium constant of reaction r at the initial potential, from the present values.
    double ReactionConstant(int r) const;
    bool IsDependent(int r) const;

private:
    unsigned m_nShownCodes = 0; // bit n: code n was shown (m_bShowEachOnce)
    std::string m_strLine;      // the current line as typed
    int m_nLine = 0;            // the line counter
};

} // namespace qrx
