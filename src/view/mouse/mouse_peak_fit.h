// The fit object of the mouse analysis modes: the view fills it with the displayed data and
// the marked points, runs one fit or one baseline correction, and reads the results back.
// The work arrays are indexed like the displayed arrays (0..data length); only the points
// from m_nFirst to m_nLast - 1 are filled and used.
#pragma once

#include <vector>

namespace qrx {

class CMousePeakFit {
public:
    // Allocates and zeroes the two work arrays of `length` points (none for a length < 1).
    explicit CMousePeakFit(int length);

    // --- filled by the view ---
    int m_bCathodicPositive = 1;
    int m_nTechnique = 0;
    int m_nPointCount = 0;
    int m_nStepPoints = 0;
    int m_nFirst = 0, m_nLast = 0; // [first, last)
    int m_nPeakShape = 0;          // 0 Gaussian, 1 diffusive, 2 sigmoidal
    int m_nStep = 1;               // chronoamperometry and chronocoulometry: 1 or 2
    int m_nPeakPolarity = 0;
    float m_fDirection = 0.0f; // fit direction, 0 or 1
    float m_fIncrE = 0.0f;
    float m_fInitPolarity = 0.0f;
    float m_fTimeInterval = 0.001f;
    float m_fMarkX[4] = {}, m_fMarkY[4] = {};
    std::vector<float> m_x, m_y;

    // --- results ---
    float m_fSlope = 0.0f, m_fIntercept = 0.0f, m_fCorrelation = 0.0f;
    int m_nStart = 0, m_nEnd = 0; // ends of the fitted range (both used)
    int m_nNearest = 0;           // the point nearest to the fourth marked X
    int m_nPeak = 0, m_nHalf1 = 0, m_nHalf2 = 0;
    float m_fHeight = 0.0f, m_fArea = 0.0f, m_fWaveBase = 0.0f;

    // The fit of the marked region: 1 when results were stored, 0 when refused (with its
    // message). Tafel (3), chronoamperometry (4) and chronocoulometry (5) fit a least-squares
    // line between the points nearest the first two marked X (within the chosen step for 4
    // and 5; at least 3 points, else "At least 3 points for curve fitting."). The peak and
    // wave fits of the other techniques come with the processing subsystem, which connects
    // them through the view; here they refuse.
    int FitMarkedRegion();
    // Releases the two work arrays.
    void FreeArrays();
    // Every Y from first to last - 1 loses the first marked Y.
    void SubtractConstantBaseline();
    // Every Y between the points nearest the first two marked X loses the line's rise from
    // the first mark; beyond the second mark the rise at the second mark. The points on the
    // far side of the first mark keep their values.
    void SubtractLineBaseline();
    // The index in [lo, hi) whose X lies nearest to v (the first of equals); lo when empty.
    int NearestIndex(float v, int lo, int hi) const;
};

} // namespace qrx
