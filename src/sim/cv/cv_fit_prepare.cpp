// Before the simplex: the regenerated waveform, the capacitance estimate, the check whether the
// mechanism already fits, the automatic window, the peaks and the start guesses.
#include "sim/cv/cv_fit_engine.h"

namespace qrx {

// Stand-ins until the preparation is written.
void CCvFitEngine::PrepareFit() {}
void CCvFitEngine::BuildWaveform() {}
void CCvFitEngine::FindPeaks() {}
void CCvFitEngine::GuessFromPeaks() {}
void CCvFitEngine::InitialGuesses() {}

} // namespace qrx
