// The fit object of the mouse analysis modes: the view fills it with the displayed data and
// the marked points, runs one fit or one baseline correction, and reads the results back.
// The peak measures are those of the automatic search (height, area and half-height points
// against a baseline) with the baseline given by the marks.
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
    int m_nPeakPolarity = 0;       // time-based data: 0 reduction, 1 oxidation
    float m_fDirection = 0.0f;     // scan direction of the data: 1 positive-going, 0 negative-going
    float m_fIncrE = 0.0f;
    float m_fInitPolarity = 0.0f;
    float m_fTimeInterval = 0.001f;
    float m_fMarkX[4] = {}, m_fMarkY[4] = {};
    std::vector<float> m_x, m_y;

    // --- results ---
    int m_nPeakDir = 0;  // 0 maximum, 1 minimum
    int m_iMark[4] = {}; // indexes of the marks
    float m_fSlope = 0.0f, m_fIntercept = 0.0f, m_fCorrelation = 0.0f;
    int m_nStart = 0, m_nEnd = 0; // ends of the fitted range (both used)
    int m_nNearest = 0;           // the point nearest to the fourth marked X
    int m_nPeak = 0, m_nHalf1 = 0, m_nHalf2 = 0;
    float m_fHeight = 0.0f, m_fArea = 0.0f, m_fWaveBase = 0.0f;

    // The fit of the marked region: 1 when results were stored (or the peak shape is none
    // of the three and nothing was done), 0 when refused. Tafel (3), chronoamperometry (4)
    // and chronocoulometry (5) fit a least-squares line from the point nearest the lower of
    // the first two marked X up to the upper one, which is left out (within the chosen step
    // for 4 and 5; marks more than 2 points apart, else "At least 3 points for curve
    // fitting."). Other techniques measure a peak between marks 1 and 2 by m_nPeakShape:
    // Gaussian (marks more than 9 points apart, else "At least 10 points to define a
    // Gaussian peak."), Diffusive (more than 4, else "At least 5 points to define a
    // diffusive peak.") or a sigmoidal wave between the tangents through marks 1-2 and 3-4
    // (mark 4 at least 10 points after mark 1, else a beep only). Refusals beep and show
    // their text in a warning box captioned "Error".
    int FitMarkedRegion();
    // The least-squares line over [start, end) with single-precision sums into m_fSlope,
    // m_fIntercept, m_fCorrelation; zeros under 3 points.
    void LinearFit(int start, int end);
    // The peak between m_iMark[0] and m_iMark[1] against the line through the two marks: its
    // direction from the summed deviation, the largest deviation as height (m_nPeak,
    // m_fHeight), the area on the peak's side and the half-height points m_nHalf1 and
    // m_nHalf2. DiffusiveFit sums the area up to the peak and has no right half point.
    void GaussianFit();
    void DiffusiveFit();
    // The wave between the tangent T1 through marks 1 and 2 and T2 through marks 3 and 4:
    // the point between the marked y1 and y4 nearest (in magnitude) to the line halfway
    // between them (m_nPeak), the height T2 - T1 there and m_fWaveBase = T1 there.
    void TwoTangentFit();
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

private:
    // Amperometric i-t and the pulsed detections (and the triple pulse without a potential
    // increment): data against time.
    bool IsTimeBased() const;
    // The line through marks 1 and 2 at x (level at the first mark's y when both x agree).
    float MarkLine(float x) const;
    // The peak measure of GaussianFit and DiffusiveFit: area over the whole marked range or
    // up to the peak; with or without the right half-height point.
    void MarkedPeak(bool wholeArea, bool rightHalf);
};

} // namespace qrx
