// The data-processing engine: a command builds one on the stack, copies its data into the
// work arrays, sets the options it relies on, calls one or more operations and reads the
// results back out of the arrays or members. The member names, defaults and array roles are
// shared by every caller (processing and analysis commands, the document's display
// preparation and its results engine for the text listing, the plot view, the repetitive and
// impedance runs).
//
// Ranges are half-open index ranges [start, end) into m_pY. Operations report nothing: a
// range that is too short, lies outside the arrays or does not fit the transform leaves the
// data unchanged. An engine whose arrays could not be allocated (IsReady() false) leaves
// everything unchanged; the caller reports the shortage of memory.
//
// The Savitzky-Golay, derivative, integration and semi-integration operations live in
// proc_engine_sg.cpp; the baseline fits, peak searches and regression of the analysis
// commands add their own source files to this class and use the members below.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/zeroed_array.h"

namespace qrx {

class CProcEngine {
public:
    static constexpr int kMaxHalfWindow = 24;                  // windows up to 49 points
    static constexpr int kWeightSide = 2 * kMaxHalfWindow + 1; // 49
    static constexpr int kMaxPeaks = 30;
    static constexpr int kPeakColumns = 17;
    static constexpr int kMaxCoef = 31;
    // The spectrum keeps the real and imaginary parts behind the magnitude up to this length.
    static constexpr int kSpectrumPartsLimit = 32768;

    // Allocates the five work arrays of dataLength floats (zeroed; the three transform arrays
    // rounded up to a power of two) and the 49 x 49 weight table (all 1.0). On failure the engine holds no arrays and IsReady() is false.
    explicit CProcEngine(int dataLength);
    ~CProcEngine();
    CProcEngine(const CProcEngine&) = delete;
    CProcEngine& operator=(const CProcEngine&) = delete;

    bool IsReady() const { return m_pY != nullptr; }
    int DataLength() const { return m_nDataLength; }
    // Length of m_pRe, m_pIm and m_pAux: the data length rounded up to a power of two.
    int TransformLength() const { return m_nTransformLength; }

    // Frees the work arrays; the engine does nothing more afterwards. Also run on destruction.
    void FreeArrays();

    // --- FFT and the operations built on it ---
    // Smallest power of two that is at least n and at least 2 (0 when it would overflow).
    static int PaddedLength(int n);
    // Time step of the data: interval / scan rate for sweep data (CV, LSV, TAFEL), else the
    // interval itself. The operations use its absolute value.
    double TimeStep() const;

    // Unscaled forward transform X[k] = sum x[j] e^(-2 pi i jk/L) of m_pRe/m_pIm[0..L) in
    // place; L must be a power of two within the arrays.
    void Fft(int L);
    // The same transform of real data m_pRe[0..L) (m_pIm is not read): the full spectrum in
    // m_pRe/m_pIm[0..L), from a complex transform of half the length.
    void RealFft(int L);
    // The inverse as every FFT operation does it: divide the real part by L and the
    // imaginary part by -L, transform forward again; the result is the real part m_pRe[0..L).
    void InverseFft(int L);
    void FftSmooth(int start, int end);
    void FftNotchFilter(int start, int end);
    // Keeps bins bin-20 .. bin+19 and their mirror in m_pY[0..count); count must be a power
    // of two of at least 2 within the arrays.
    void FftBandFilter(int count, int bin);
    // Raises the point density of the range by factor; the result occupies
    // m_pY[start .. start + n * factor). CanInterpolate tells whether that fits.
    bool CanInterpolate(int start, int end, int factor) const;
    void FftInterpolate(int start, int end, int factor);
    void FourierSpectrum(int start, int end);
    // Semi-derivative (m_nSemiMode 0) or semi-integral (1) by deconvolution or convolution
    // with the kernel 1/sqrt(k+1) in the frequency domain; needs more than 13 points and
    // twice the padded length within the arrays.
    void FftSemiDerivative(int start, int end);

    // One of nine arithmetic operations on m_pY[0..m_nCount) with m_fMathConstant.
    void MathOperation(int operation);

    // --- least-squares convolution, derivatives, integration, semi-integration ---
    void Smooth(int start, int end);
    void Derivative(int start, int end);
    void Integrate(int start, int end);
    void SemiIntegral(int start, int end);
    void SemiIntegralConvolution(int start, int end);
    void SgConvolve(int start, int end);
    void SmoothTail(int start, int end);
    void SmoothEnds(int start, int end);

    // s-th derivative of the Gram polynomial of order k over 2m + 1 points, at i.
    static double GramPolynomial(int i, int m, int k, int s);
    // a (a-1) ... (a-b+1); 1 when b = 0.
    static double FallingFactorial(int a, int b);
    // Weight of point i for the value (s = 0) or s-th derivative at offset t, polynomial
    // order p, window 2m + 1.
    static double GramWeight(int i, int t, int m, int p, int s);
    // Fills rows and columns -m..m of the weight table.
    void BuildWeightTable(int m, int p, int s);
    // Table entry (t, i), both -24..24.
    float Weight(int t, int i) const { return m_pWeights[(t + kMaxHalfWindow) * kWeightSide + i + kMaxHalfWindow]; }

    // --- peak searches and the straight line (proc_engine_peaks.cpp) ---
    // Peaks or waves of data against potential over [start, end) by the zero crossings of a
    // smoothed derivative (m_nPeakMethod 0 Gaussian, 1 Diffusive, 2 Sigmoidal), each
    // measured against its baseline and stored in rows 0 .. m_nPeakCount - 1 of m_peakTable
    // (at most 30). The caller sets m_pX, m_pY, m_nTechnique, m_fInterval, m_nPolarity,
    // m_nPeakMethod, m_fScanDirection and m_fMinPeakWidth (the search range in V). Leaves the
    // first derivative in m_pRe (the second in m_pIm for waves), m_nSgOrder 1 and m_nSgPoints
    // the window used. Potentiometric stripping (16) takes its interval from the data and
    // finds maxima only. An interval of 0 (or not finite), a short range or flat data give
    // no rows; nothing is reported.
    void PeakSearch(int start, int end);
    // Peaks of data against time over [start, end): half widths between m_fMinPeakWidth and
    // m_fMaxPeakWidth seconds, heights of at least m_fMinPeakHeight, direction by
    // m_nPeakPolarity with m_nPolarity; stored by the Gaussian layout, at most 28 rows.
    void PeakSearchTimeBased(int start, int end);
    // The spans of the potential-scan search in points: half-span b = |trunc(range /
    // interval) div 2| (at least 1), by which an accepted peak moves the scan on (b + 1),
    // and the derivative window of about 0.04 V, odd, 5 to 49 points. Single precision and
    // truncation throughout.
    struct PeakSpans {
        int halfSpan = 1;
        int window = 5;
    };
    static PeakSpans PeakSearchSpans(float interval, float range);
    // The time-based search's base widths in points, trunc(half width / interval x 2.5),
    // each at least 1.
    struct BaseWidths {
        int min = 1;
        int max = 1;
    };
    static BaseWidths TimeBasedBaseWidths(float interval, float minHalfWidth, float maxHalfWidth);
    // The least-squares line through (m_pX, m_pY) over [start, end) into m_fSlope,
    // m_fIntercept, m_fCorrelation (LinearRegression of line_fit.h: zeros under 3 points;
    // all x equal: slope 0, intercept the mean y, correlation 0).
    void LinearRegression(int start, int end);
    // The boundary scans over the first derivative m_pRe: from `from` towards `limit` (left:
    // down to limit inclusive; right: up to limit - 1), the point after the first reversal of
    // the derivative's sign, else the flattest point seen (ties keep the one nearest `from`).
    // `rising`: the flank rises towards the peak.
    int FindLeftBound(int from, int limit, bool rising) const;
    int FindRightBound(int from, int limit, bool rising) const;
    // The measurements of the candidate between m_iBaseLeft and m_iBaseRight against the
    // baseline (m_fBaseX1, m_fBaseY1)-(m_fBaseX2, m_fBaseY2): peak index, half points,
    // height, area. PeakToTangent measures against the tangent at the left boundary (area
    // up to the peak, no right half point); WaveBetweenTangents finds the wave midpoint
    // between that tangent and the second one (m_fBase2*), its height and quarter point.
    void PeakToLine();
    void PeakToTangent();
    void WaveBetweenTangents();
    // --- polynomial baseline fits (proc_engine_baseline.cpp) ---
    // The baseline points are m_pRe (x) / m_pIm (y); the curve is m_pX[0..m_nCount). Every
    // fit leaves the coefficients c0..c(degree) in m_dCoef (the rest 0) and the baseline of
    // every curve point in m_pAux. Degrees outside 0..kMaxBaselineDegree or point counts
    // outside the arrays change nothing.
    static constexpr int kMaxBaselineDegree = 9;
    // Least squares over the first `points` baseline points by orthogonal polynomials, built
    // up in monomial coefficients; m_nSgOrder becomes `degree`.
    void OrthoPolyFit(int points, int degree);
    // The polynomial of degree m_nSgOrder through one of the evenly spaced subsets of the
    // m_nFitPoints baseline points (every step-th point from offset s) with the least
    // relative error. When no subset gives a finite error the orthogonal fit is used.
    void BestSubsetPolyFit();
    // Coefficients c[0..degree] of the least-squares polynomial through the points x/y
    // [0..degree], by the normal equations (exact through degree + 1 distinct points).
    static void SolvePolyThroughPoints(int degree, const double* x, const double* y, double* c);
    // Inverts the n x n row-major matrix in place by Gauss-Jordan elimination with full
    // pivoting; a zero pivot is taken as 1e-40 (a singular matrix gives large values).
    static void GaussJordan(double* a, int n);
    // Sum over the baseline points with y != 0 of ((p(x) - y) / y)^2 for the polynomial of
    // degree m_nSgOrder.
    double PolyFitError(const double* c) const;
    // m_pAux[i] = c0 + c1 x + ... + c(m_nSgOrder) x^m_nSgOrder, x = m_pX[i], i < m_nCount.
    void EvaluateBaseline(const double* c);

    // --- members, with their construction defaults ---
    int m_nPolarity = 1;
    int m_bNotchLine = 0;
    int m_bNotch2nd = 0;
    int m_bNotch3rd = 0;
    int m_nTechnique = 0;
    int m_nLineFreq = 60;
    int m_nCount = 0;
    int m_nFitPoints = 0; // set by the caller before a best-subset baseline fit
    int m_nSgOrder = 0;
    int m_nSgPoints = 5;
    int m_nSmoothMode = 0;
    int m_nSmoothPoints = 7;
    int m_nDerivPoints = 7;
    int m_nDerivOrder = 1;
    int m_nSemiMode = 0;
    int m_nSpectrumAxis = 0;
    int m_bSpectrumLog = 0;
    int m_nSpectrumPart = 0;
    int m_nPeakMethod = 0;
    int m_nPeakPolarity = 1;
    int m_nPeakDir = 0;
    int m_nPeakCount = 0;
    int m_iPeak = 0;
    int m_iHalfLeft = 0;
    int m_iHalfRight = 0;
    int m_iBaseLeft = 0;
    int m_iBaseRight = 0;
    int m_iTangentLeft = 0;
    int m_iTangentRight = 0;
    int m_iPeakTangentLeft[kMaxPeaks] = {};
    int m_iPeakTangentRight[kMaxPeaks] = {};
    float m_fScanDirection = 0.0f;
    float m_fScanRate = 0.1f;
    float m_fInterval = 0.001f;
    float m_fStepPeriod = 0.1f;
    float m_fMinPeakHeight = 1e-9f;
    float m_fMinPeakWidth = 0.5f;
    float m_fMaxPeakWidth = 100.0f;
    float m_fMathConstant = 0.0f;
    float m_fCutoffFreq = 30.0f;
    float m_fNotchWidth = 10.0f;
    float m_fSlope = 0.0f;
    float m_fIntercept = 0.0f;
    float m_fCorrelation = 0.0f;
    float m_fPeakHeight = 0.0f;
    float m_fHalfValue = 0.0f;
    float m_fPeakArea = 0.0f;
    float m_fBaseAtPeak = 0.0f;
    float m_fBaseX1 = 0.0f;
    float m_fBaseX2 = 0.0f;
    float m_fBase2X1 = 0.0f;
    float m_fBase2X2 = 0.0f;
    float m_fBaseY1 = 0.0f;
    float m_fBaseY2 = 0.0f;
    float m_fBase2Y1 = 0.0f;
    float m_fBase2Y2 = 0.0f;
    float m_peakTable[kPeakColumns][kMaxPeaks] = {};
    double m_dCoef[kMaxCoef] = {};

    // Work arrays: storage and the pointers every caller indexes.
    // Zero pages: an engine made for the data length costs what a command writes into it.
    ZeroedFloatArray m_hX, m_hY, m_hRe, m_hIm, m_hAux;
    std::vector<float> m_hWeights;
    float* m_pX = nullptr;       // x values; the spectrum's frequency axis
    float* m_pY = nullptr;       // the data being processed, input and result
    float* m_pRe = nullptr;      // transform real part; convolution output; weights
    float* m_pIm = nullptr;      // transform imaginary part; semi-integral result
    float* m_pAux = nullptr;     // baseline evaluation; saved spectrum
    float* m_pWeights = nullptr; // 49 x 49 weight table

private:
    // True when [start, end) lies within the arrays (start <= end).
    bool RangeOk(int start, int end) const;

    // The straight line through the means of the first and last (up to) eight points.
    struct Trend {
        double a = 0.0; // value at the first point of the range
        double s = 0.0; // slope per point
    };
    // Copies the range minus its trend into m_pRe (m_pIm zero), zero-padded to L.
    Trend Detrend(int start, int end, int L);
    // m_pY[start + j] = a + m_pRe[j] + j * slope for j < count.
    void Retrend(const Trend& t, int start, int count, double slope);

    void SetWeight(int t, int i, float w) { m_pWeights[(t + kMaxHalfWindow) * kWeightSide + i + kMaxHalfWindow] = w; }
    // Half width of a convolution pass over n points with the given window.
    static int HalfWidth(int n, int window);

    // Working memory of the transforms (L floats), kept for the engine's life; nullptr when
    // it cannot be had.
    float* FftScratch(int L);

    int m_nDataLength = 0;
    int m_nTransformLength = 0;
    std::vector<float> m_hFftScratch;
};

} // namespace qrx
