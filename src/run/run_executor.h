// The document's side of a run: the Control commands that start and steer a run, the run
// executor that the plot view's paint calls through the document's hook, and Open Circuit
// Potential. The document library does not link the run engine, so the executor is
// installed into CLbDoc::m_paintOps by InstallRunExecutor.
#pragma once

#include <string>

#include <cmath>

#include "document/lb_doc.h"
#include "platform/gfx/device_context.h"
#include "platform/ui/command.h"

namespace qrx {

// Current limit in A of CP, PSA, CPCR and ISTEP without the current booster.
inline constexpr float kCurrentLimitWithoutBooster = 0.25f;

// A potential taken to the nearest multiple of 1 mV, halves away from zero.
inline float RoundToMillivolt(float volts)
{
    return static_cast<float>(std::round(static_cast<double>(volts) * 1000.0) / 1000.0);
}

// Runs one experiment on the present parameter set, drawing its live plot into `dc` (may be
// null), and carries a finished run into the document. A run that lost its link is carried in
// with the points it measured itself, and marked failed (m_bRunFailed); one that lost it before
// it measured anything of its own is treated as a failed run. Returns the run entry's result,
// or 0 for such a run.
int ExecuteRun(CLbDoc& doc, platform::DeviceContext* dc);

// The instrument's information text as the data carry it (the serial number): up to its first
// NUL, each byte one character (Latin-1, written as UTF-8), control bytes left out, without
// trailing blanks.
std::string InstrumentText(const std::string& raw);

class CRunEngine;
// The engine as a run fills it from the document before its entry: the present set, the
// program options and what is computed from them.
void FillEngineFromDocument(CLbDoc& doc, CRunEngine& e);

// Chooses the current-converter stages the present set runs with; when the automatic iR
// compensation test was made at another stage, the test and its results are dropped.
void DropIrTestOnOtherStage(CLbDoc& doc);

// Puts ExecuteRun behind the document's experiment hook.
void InstallRunExecutor(CLbDoc& doc);

// Control > Run Experiment and the run controls.
void OnRunExperiment(CLbDoc& doc);
void OnPauseResume(CLbDoc& doc);
void OnStopRun(CLbDoc& doc);
void OnReverseScan(CLbDoc& doc);
void OnZeroCurrent(CLbDoc& doc);
void OnZeroTime(CLbDoc& doc);
void OnOpenCircuitPotential(CLbDoc& doc);

// The Control commands on the document's command target, the executor hook and the run
// prompt of Setup > Parameters.
void RegisterRunControlCommands(platform::CommandTarget& target, CLbDoc& doc);

} // namespace qrx
