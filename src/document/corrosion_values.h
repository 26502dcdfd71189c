// What Analysis > Special Analysis (the corrosion rate calculation) keeps in the document
// between uses: its settings and the results as its fields last showed them.
#pragma once

#include <cstdint>

namespace qrx {

struct CorrosionValues {
    int32_t segment = 0;                                                  // 0 first, 1 second segment
    float eeq = 0;                                                        // equilibrium potential (V)
    float cathodicFrom = 0, cathodicTo = 0, anodicFrom = 0, anodicTo = 0; // windows (V)
    float tafelRange = 0.06f;                                             // width of the automatic windows (V)
    int32_t fixAnodic = 0, fixCathodic = 0;
    float density = 0, formulaWeight = 0, electrons = 0;
    float cathodicSlope = 0, anodicSlope = 0;         // decades per volt, as shown
    float cathodicIntercept = 0, anodicIntercept = 0; // log10 of the line's current at Eeq
    float cathodicLogSlope = 0, anodicLogSlope = 0;   // signed slopes of the last fits
    float rp = 0;                                     // polarization resistance (ohm)
    float icorr = 0;                                  // corrosion current (A)
    float rateMilPerYear = 0, rateAngsPerMin = 0, rateGramPerHour = 0;
};

} // namespace qrx
