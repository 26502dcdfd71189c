// The display forms shared by the present-data preparation and its overlay twin: which
// arrays a form reads and writes, the counts and choices of the data set, and the range it
// shows. The present preparation reads the raw arrays and writes the display arrays; the
// overlay preparation reads a snapshot of the file's display arrays and writes them back,
// so that both run the same code. Every loop is bounded by the length of the arrays.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "document/param_set.h"
#include "platform/memory/zeroed_array.h"
#include "techniques/technique_id.h"

namespace qrx::display {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

struct FormContext {
    // source (present: raw arrays; overlay: snapshot of the display arrays)
    const float* xr = nullptr;
    const float* yr = nullptr;
    const float* y2r = nullptr;
    // destination: the display arrays
    float* x = nullptr;
    float* y = nullptr;
    float* y2 = nullptr;
    int64_t cap = 0; // elements every one of the six arrays holds

    const ParamSet* p = nullptr; // describes the data (present set; overlay: displayed)
    ParamSet* d = nullptr;       // the displayed set
    bool overlay = false;

    int64_t n = 0;  // points per part
    int64_t ns = 0; // points of the first step (CA, CC)
    int64_t ne = 0; // points of the extra part
    int32_t mode = 0;
    int32_t sel = 0;
    float area = 1.0f;
    bool cd = false; // current density
    float dt = 0.0f;
    float kQ = 0.0f; // QCM mass per frequency change

    int64_t first = 0; // the shown range [first, last)
    int64_t last = 0;
    int32_t* plotMode = nullptr;
    int32_t plotKind2 = 0;
    const ZeroedIntArray* state = nullptr; // per-point states (technique 43)
    int32_t cathodicPositive = 1;

    // How many of `count` elements starting at `base` lie within the arrays.
    int64_t Count(int64_t base, int64_t count) const
    {
        if (base < 0 || count <= 0 || base >= cap) return 0;
        return std::min(count, cap - base);
    }
    // Whether the first `parts` parts of n points lie within the arrays. A form whose parts
    // do not is not applied: the data show as they are.
    bool Fits(int64_t parts) const { return parts * n <= cap; }
    // The end of [a, b) clipped to the arrays (for loops over a shown range).
    int64_t End(int64_t b) const { return std::min(b, cap); }
    void Show(int64_t a, int64_t b)
    {
        first = a;
        last = b;
    }
    void TwoPanel() { *plotMode = 3; }
    float Area(float v) const { return cd ? v / area : v; }
    int32_t StateAt(int64_t i) const { return state && i >= 0 && i < int64_t(state->size()) ? (*state)[size_t(i)] : 0; }
    // Copies X and Y of [a, b) from the source (both arrays bounded).
    void CopyXY(int64_t a, int64_t b)
    {
        for (int64_t i = std::max<int64_t>(a, 0); i < End(b); ++i) {
            x[i] = xr[i];
            y[i] = yr[i];
        }
    }
};

// The QCM mass factor of a crystal of frequency f0 (Hz): mass change per frequency change.
float QcmMassFactor(float f0);

// The forms of the impedance, chronopotentiometric and transform techniques.
void ImpedanceForms(FormContext& c);                                      // IMP (14)
void ImpedanceTimeForms(FormContext& c, bool potential, bool probeCurve); // IMPT, IMPE, PSC
void DerivativeAndBatteryForms(FormContext& c);                           // CP, PSA, CPCR, ISTEP, OCPT, 43
void NoiseForms(FormContext& c, int dataLength);                          // ECN (37)
void FtacvForms(FormContext& c, int dataLength);                          // FTACV (41)

} // namespace qrx::display
