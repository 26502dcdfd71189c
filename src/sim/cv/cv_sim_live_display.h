// The live display of a CV simulation in the plot view: the voltammogram point by point with
// a readout line of segment, potential and current, and, when profiles are on, a second pane
// with the concentration profiles of every species next to the electrode and a "Species:"
// legend. The current axis grows in 2-5-10 steps as the current grows; points beyond the
// axis are wrapped into it. A repaint request during the run redraws everything at the end
// of that step.
#pragma once

#include <functional>
#include <vector>

#include "platform/gfx/device_context.h"
#include "sim/cv/cv_sim_display.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {

// The display options the document and the program settings give.
struct CvSimDisplaySettings {
    int potentialAxisLeft = 1;
    int currentAxisUp = 1;
    int invertX = 0;
    int invertY = 0;
    int gridX = 1;
    int gridY = 1;
    int gridStyle = 0;
    int axisWidth = 10;
    int xLabelMode = 0;
    int yLabelMode = 0;
    COLORREF curve[10] = {};
    COLORREF background = platform::RGB(255, 255, 255);
    COLORREF grid = platform::RGB(150, 150, 50);
    COLORREF axis = platform::RGB(150, 0, 105);
    COLORREF label = platform::RGB(150, 0, 105);
    COLORREF title = platform::RGB(0, 95, 0);
    COLORREF readout = platform::RGB(0, 0, 0);
    platform::LogFont labelFont;
    platform::LogFont titleFont;
    platform::LogFont liveFont; // also the readout font
    float concRange = 1.0f;     // Y maximum of the profile pane
    float distRange = 1.0f;     // X maximum of the profile pane
};

class CvSimLiveDisplay : public CvSimDisplay {
public:
    // `plotSize` gives the view's size in pixels; it is asked at the start and at every full
    // redraw. `show` puts what was drawn on screen (may be empty).
    CvSimLiveDisplay(DeviceContext& dc, const CvSimDisplaySettings& settings, std::function<platform::Size()> plotSize,
                     std::function<void()> show = {});

    void Begin(const CCvSimulator& sim) override;
    void Step(const CCvSimulator& sim, int point, int segment, double e, double i, bool profiles) override;
    void Redraw(const CCvSimulator& sim) override;
    void End(const CCvSimulator& sim) override;

    // Maps one pane and loads its ranges into the renderer.
    void SetupCurrentPane();
    void SetupProfilePane();
    // Rescales the current axis when |i| reaches 1.00001 times the full scale, then draws
    // the current pane again with the first `count` stored points.
    void AutoScaleCurrent(const CCvSimulator& sim, double i, int count);
    int IsXReversed() const;
    int IsYReversed() const;
    // Y wrapped into the renderer's present Y range.
    float Wrap(float y) const;

    // The readout text of one step.
    static std::string ReadoutText(int surface, int segment, double e, double i);

    CGraphRenderer m_renderer;
    float m_fFullScale = 1e-15f;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nTextLine = 0;
    int m_nAveCharWidth = 0;
    int m_nLegendCharWidth = 0; // average character width in the legend's mapping
    int m_nProfileInterval = 1;
    int m_nProfileCountdown = 1;
    int m_bShowProfiles = 0;
    int m_nTechnique = 0;
    float m_fCurXMin = 0, m_fCurXMax = 1, m_fCurYMin = -1e-15f, m_fCurYMax = 1e-15f;
    float m_fProfXMin = 0, m_fProfXMax = 1, m_fProfYMin = 0, m_fProfYMax = 1;
    int m_nFullRedraws = 0;  // full redraws after repaint requests
    int m_nRescales = 0;     // current axis rescales
    int m_nProfileDraws = 0; // profile pane redraws

private:
    void MapWhole();
    void DrawCurrentAxes();
    void DrawProfileAxes();
    void DrawLegend(const CCvSimulator& sim);
    void DrawProfiles(const CCvSimulator& sim);
    void ReplotPoints(const CCvSimulator& sim, int count);
    void UseCurrentPen();
    void ShowNow(bool force);

    DeviceContext& dc_;
    CvSimDisplaySettings s_;
    std::function<platform::Size()> plotSize_;
    std::function<void()> show_;
    platform::Font readoutFont_;
    platform::Font oldFont_;
    uint32_t lastShow_ = 0;
};

} // namespace qrx
