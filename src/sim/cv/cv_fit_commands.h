// Sim > CV Fitting for a cyclic voltammogram, the document's side of the fit: the fitting
// engine each document owns for its life, the fit that the plot view's paint runs after the
// command's request (CLbDoc::RunCvFit), the CV Fitting Parameter dialog on the engine's
// parameter hook, the stop by Stop Run, Esc or closing the fitted window, and what the
// document keeps of a fit.
//
// The hand-shake: CLbDoc::OnCvFitting (lb_doc_cv_fitting.cpp) raises m_cvFit.m_bRequest; the
// plot view's paint takes it up, leaves the plot's mapping in m_cvFit and queues the fit
// right after the paint. The engine's flags have document mirrors that the view and the
// Control menu see: m_cvFit.m_bRequest (the engine's m_bFitRequested), m_cvFit.m_bStopRequest
// (its m_bStop; Esc and Stop Run set it) and m_bCvFitRunning (its m_bFitting). The engine's
// event pump copies a stop request into the engine, which ends the fit after the evaluation
// under way; the best vector found is stored like a finished fit.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "document/lb_doc.h"
#include "platform/gfx/device_context.h"
#include "sim/cv/cv_fit_engine.h"

namespace qrx {

// The fitting engine of one document and what the fit keeps beside it.
struct CvFitSession {
    CCvFitEngine engine;
    // The data-file path of the curve last loaded into the engine.
    std::string loadedPath;
    // The whole fit: engine.RunFit(dc) unless a test puts another in. 1: a result is in the
    // engine; 0: nothing to store.
    std::function<int(CCvFitEngine&, platform::DeviceContext&)> runFit;
};

// Messages of fits that cannot be made.
inline constexpr const char* kCvFitCaption = "CV Fitting";
inline constexpr const char* kCvFitLsvText =
    "CV Fitting fits cyclic voltammograms only.\nLinear sweep data can not be fitted.";
inline constexpr const char* kCvFitDependentText =
    "The mechanism has 13 or more reactions whose constants follow from the others.\n"
    "Please simplify the mechanism. No fit was made.";
inline constexpr const char* kCvFitSecondCurveText =
    "These data keep a second curve (a second channel, an auxiliary signal or a QCM curve) "
    "where the fitted curve would be kept.\nCV Fitting would overwrite it: no fit is made.";
inline constexpr const char* kCvFitTooLongText =
    "The data are too long to be fitted: the fitted curve would not fit in the data arrays.";

// Makes the document's engine and puts it behind the paint's fit (m_paintOps.runCvFit) and
// the plot's fit drawing hooks. Installing again replaces the engine. Returns the session,
// which the installed functions keep alive for the document's life.
std::shared_ptr<CvFitSession> InstallCvFitting(CLbDoc& doc);

// The fit run: the curve (reloaded when the data changed), the plot mapping (every run), the
// mechanism dialog, the engine's fit with its progress in `dc`, then the result stored.
// Returns at once while another fit runs.
void RunCvFit(CLbDoc& doc, CvFitSession& session, platform::DeviceContext& dc);

// The CV Fitting Parameter dialog on the values: 1 for OK (the edited values taken back),
// 0 for Cancel (nothing changed).
int AskCvFitParameters(CvFitParameterValues& values);

// The measured curve in the plot's logical units, with the mapping the view left in
// doc.m_cvFit: m_pPlotX, m_pPlotYMeasured and the engine's mapping members.
void MapMeasuredCurve(const CLbDoc& doc, CCvFitEngine& engine);

// What the document keeps of a fit with a result: the fitted constants in the mechanism and
// in the fit result record (rate constants and k_b as fitted, an E0 below 1e-5 V in
// magnitude as 0, a dependent reaction's E0 or k_b as 1e-8), the capacitance, the error,
// the window, and the fitted curve in points n..2n-1 of m_pYRaw, m_pXDisp and m_pYDisp.
void StoreCvFitResult(CLbDoc& doc, const CCvFitEngine& engine);

} // namespace qrx
