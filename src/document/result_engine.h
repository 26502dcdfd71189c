// The engine of listed results: the processing engine's peak searches, straight line and
// band filter for the libraries above the document that list results (the text listing), so
// that they reach the processing library through the document alone.
//
// One object per evaluation. Its work arrays and options persist from one call to the next,
// as the processing engine's do: the passes of a listing write their ranges into the same
// arrays and change one option between searches.
#pragma once

#include <memory>

namespace qrx {

class CProcEngine;

class CResultEngine {
public:
    // The most peaks a search keeps.
    static constexpr int kMaxPeaks = 30;
    // A Fourier spectrum keeps its real and imaginary parts behind the magnitude up to this
    // length.
    static constexpr int kSpectrumPartsLimit = 32768;

    // Work arrays of dataLength floats, zeroed. When they cannot be had (or dataLength is not
    // positive) IsReady() is false, X() and Y() are nullptr and every operation does nothing.
    explicit CResultEngine(int dataLength);
    ~CResultEngine();
    CResultEngine(const CResultEngine&) = delete;
    CResultEngine& operator=(const CResultEngine&) = delete;

    bool IsReady() const;
    // Cells of X() and Y(); 0 when not ready.
    int DataLength() const;
    // The x and y work arrays that the operations read (and the band filter rewrites).
    float* X();
    float* Y();

    // The options of the searches, with the processing engine's defaults.
    struct PeakOptions {
        int technique = 0;
        int polarity = 1;       // current polarity convention: 1 cathodic currents positive
        int method = 0;         // 0 Gaussian, 1 diffusive, 2 sigmoidal
        int peakPolarity = 1;   // time-based search: 0 reduction, 1 oxidation
        float minWidth = 0.5f;  // search range (V), or minimum half width (s)
        float maxWidth = 100.0f; // maximum half width (s)
        float minHeight = 1e-9f; // current threshold (A)
        float scanDirection = 0.0f;
        float interval = 0.001f;
    };
    // Sets every option at once; the two setters below change one between searches.
    void SetPeakOptions(const PeakOptions& options);
    void SetScanDirection(float direction);
    void SetPeakMethod(int method);

    // The peaks over [start, end) of Y() against X(): against potential, or against time when
    // `timeBased`. A range outside the arrays, too short, or flat data find none.
    void PeakSearch(int start, int end, bool timeBased);
    // Peaks found by the last search, 0 .. kMaxPeaks.
    int PeakCount() const;
    // Row k (< PeakCount()) of the peak table: position, height, half-peak position, half
    // width and area.
    struct Peak {
        float x = 0, height = 0, halfX = 0, width = 0, area = 0;
    };
    Peak PeakAt(int k) const;

    // The least-squares line through (X(), Y()) over [start, end): zeros under 3 points; all
    // x equal: slope 0, intercept the mean y, correlation 0.
    struct Line {
        float slope = 0, intercept = 0, correlation = 0;
    };
    Line LinearRegression(int start, int end);

    // Hands back the pages of the work arrays over [start, end) (clipped to the arrays): they
    // read as zeros again and take no memory, so that the passes of a long listing take the
    // memory of one.
    void Release(int start, int end);

    // Keeps the transform bins bin-20 .. bin+19 and their mirror in Y()[0..count); count must
    // be a power of two of at least 2 within the arrays, else Y() is unchanged.
    void BandFilter(int count, int bin);

private:
    std::unique_ptr<CProcEngine> m_engine;
};

} // namespace qrx
