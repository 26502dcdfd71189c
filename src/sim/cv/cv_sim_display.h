// What the CV simulator draws while it runs: the plot frame, one point per step with its
// readout, the concentration profiles now and then, and a full redraw after a repaint request.
// The plot view supplies an implementation; a headless run passes none and draws nothing.
#pragma once

namespace qrx {

class CCvSimulator;

class CvSimDisplay {
public:
    virtual ~CvSimDisplay() = default;
    // Before the first step: frame, axes, titles, pens.
    virtual void Begin(const CCvSimulator& sim) = 0;
    // After the model step of one point: `point` is the slot it was stored in (or the last
    // counted slot once the data arrays are full), `segment` the segment under way, `e` and `i`
    // the step's potential and current. `profiles` is set about every 10 mV.
    virtual void Step(const CCvSimulator& sim, int point, int segment, double e, double i, bool profiles) = 0;
    // A repaint was requested during the run: redraw everything so far.
    virtual void Redraw(const CCvSimulator& sim) = 0;
    // After the last step: release what Begin took.
    virtual void End(const CCvSimulator& sim) = 0;
};

} // namespace qrx
